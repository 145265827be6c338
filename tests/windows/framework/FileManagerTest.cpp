// "Show presets folder" on Windows: the shell opens exactly the folder, whatever its path holds.
#include "framework/ui/FileManager.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace
{
/** Top-level windows whose title holds `text`. */
std::vector<HWND> windowsTitled (const juce::String& text)
{
    struct Search
    {
        juce::String text;
        std::vector<HWND> found;
    } search { text, {} };

    EnumWindows (
        [] (HWND window, LPARAM context) -> BOOL
        {
        auto& s = *reinterpret_cast<Search*> (context);
        wchar_t title[512] = {};
        GetWindowTextW (window, title, 511);
        if (juce::String (title).contains (s.text))
            s.found.push_back (window);
        return TRUE;
        },
        reinterpret_cast<LPARAM> (&search));
    return search.found;
}
void closeWindowsTitled (const juce::String& text)
{
    for (auto window : windowsTitled (text))
        PostMessageW (window, WM_CLOSE, 0, 0);
}
} // namespace

TEST (FileManagerOnWindows, OpensExactlyTheFolderWhosePathReadsLikeACommand)
{
    const auto base = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("halvex show folder");
    base.deleteRecursively();
    // Spaces, an ampersand, a caret, separators and a percent sign: a command line would split,
    // chain or escape on them.
    const auto folder = base.getChildFile ("Presets & x ^y; z, 100%");
    const auto decoy = base.getChildFile ("Presets");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    ASSERT_TRUE (decoy.createDirectory().wasOk());

    EXPECT_FALSE (varnel::showFolderInFileManager (base.getChildFile ("missing")));
    ASSERT_TRUE (varnel::showFolderInFileManager (folder));

    // The file manager shows the folder under its own name; nothing shows the decoy.
    EXPECT_TRUE (halvex::test::pumpMessagesUntil ([&] { return ! windowsTitled (folder.getFileName()).empty(); }));
    for (auto window : windowsTitled (decoy.getFileName()))
    {
        wchar_t title[512] = {};
        GetWindowTextW (window, title, 511);
        EXPECT_EQ (juce::String (title), folder.getFileName());
    }
    closeWindowsTitled (folder.getFileName());
    base.deleteRecursively();
}

// Wine expands environment variables in what it hands its file manager (Windows does not): a
// folder named with one then cannot be found and nothing opens. Either way no other folder does.
TEST (FileManagerOnWindows, AFolderNamedLikeAnEnvironmentVariableOpensItselfOrNothing)
{
    const auto base = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("halvex show folder");
    base.deleteRecursively();
    const auto folder = base.getChildFile ("%TEMP%");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto expanded = juce::File::getSpecialLocation (juce::File::tempDirectory).getFileName();
    const auto before = windowsTitled (expanded).size();

    if (varnel::showFolderInFileManager (folder))
    {
        EXPECT_TRUE (halvex::test::pumpMessagesUntil ([&] { return ! windowsTitled ("%TEMP%").empty(); }));
        closeWindowsTitled ("%TEMP%");
    }
    halvex::test::pumpMessages (200);
    EXPECT_EQ (windowsTitled (expanded).size(), before);
    base.deleteRecursively();
}
