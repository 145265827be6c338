// A deleted preset goes to the Windows Recycle Bin, through the shell, and comes back from it.
#include "framework/processor/Trash.h"
#include "product/engine/TarvoProcessor.h"
#include "tests/support/UserFolders.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>
#include <shellapi.h>
#include <shlwapi.h>

namespace
{
using halvex::test::presetsFolder;

/** One item of the Recycle Bin as the shell lists it. */
struct BinItem
{
    juce::String name;           // the deleted item's name
    juce::String originalFolder; // where it was deleted from
};

// Returns an empty string when the shell can't name the item. A STRRET may hold a pointer, an
// offset into the item id or an inline buffer, and StrRetToStrW turns each form into one allocated
// string.
juce::String displayName (IShellFolder& folder, PCUITEMID_CHILD item, SHGDNF flags)
{
    STRRET text {};
    if (FAILED (folder.GetDisplayNameOf (item, flags, &text)))
        return {};
    wchar_t* wide = nullptr;
    if (FAILED (StrRetToStrW (&text, item, &wide)))
        return {};
    // juce::String makes its own copy, so the shell's buffer can be freed straight away.
    juce::String result (wide);
    CoTaskMemFree (wide);
    return result;
}

/** Runs `visit` on every Recycle Bin item with its shell folder and id; stops when it returns true. */
template <typename Visit>
void forEachBinItem (Visit&& visit)
{
    IShellFolder* desktop = nullptr;
    PIDLIST_ABSOLUTE binId = nullptr;
    IShellFolder* bin = nullptr;
    IEnumIDList* items = nullptr;

    // Each call needs the result of the one before, and && stops at the first failure. EnumObjects
    // is compared with S_OK because it can also succeed with S_FALSE and hand back no enumerator.
    if (SUCCEEDED (SHGetDesktopFolder (&desktop))
        && SUCCEEDED (SHGetSpecialFolderLocation (nullptr, CSIDL_BITBUCKET, &binId))
        && SUCCEEDED (desktop->BindToObject (binId, nullptr, IID_IShellFolder, (void**) &bin))
        && bin->EnumObjects (nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN, &items) == S_OK)
    {
        PITEMID_CHILD item = nullptr;
        bool done = false;
        while (! done && items->Next (1, &item, nullptr) == S_OK)
        {
            done = visit (*bin, item);
            // The id belongs to this loop and is gone once the visit returns, so a visitor must
            // copy what it wants to keep.
            CoTaskMemFree (item);
        }
    }

    // The chain may have stopped at any stage; a pointer still null was not obtained and has
    // nothing to release.
    if (items != nullptr)
        items->Release();
    if (bin != nullptr)
        bin->Release();
    if (binId != nullptr)
        CoTaskMemFree (binId);
    if (desktop != nullptr)
        desktop->Release();
}

std::vector<BinItem> recycleBinItems()
{
    std::vector<BinItem> result;
    forEachBinItem (
        [&] (IShellFolder& bin, PCUITEMID_CHILD item)
        {
        // The Recycle Bin's second column is the item's original location.
        BinItem entry { displayName (bin, item, SHGDN_INFOLDER), {} };
        // An item whose location can't be read is still listed, with an empty originalFolder.
        IShellFolder2* details = nullptr;
        if (SUCCEEDED (bin.QueryInterface (IID_IShellFolder2, (void**) &details)))
        {
            SHELLDETAILS column {};
            wchar_t* wide = nullptr;
            if (SUCCEEDED (details->GetDetailsOf (item, 1, &column))
                && SUCCEEDED (StrRetToStrW (&column.str, item, &wide)))
            {
                entry.originalFolder = juce::String (wide);
                CoTaskMemFree (wide);
            }
            details->Release();
        }
        result.push_back (entry);
        // False keeps the enumeration going, so the whole bin is collected.
        return false;
    });
    return result;
}

/** The offset of the item's Restore command in its shell context menu: the command whose verb is
    "undelete" (Windows), else the one labelled Restore (Wine names no verbs); -1 when none. */
int restoreCommandOf (IContextMenu& menu)
{
    // Ids start at 1, so an item with id 0, such as a separator, isn't taken for a command.
    constexpr UINT firstId = 1, lastId = 0x7fff;
    HMENU popup = CreatePopupMenu();
    int found = -1;

    if (SUCCEEDED (menu.QueryContextMenu (popup, 0, firstId, lastId, CMF_NORMAL)))
    {
        for (int i = 0, n = GetMenuItemCount (popup); i < n && found < 0; ++i)
        {
            const auto id = GetMenuItemID (popup, i);
            // GetMenuItemID gives -1 for an item that opens a submenu.
            if (id == (UINT) -1 || id < firstId)
                continue;

            char verb[64] = {};
            wchar_t label[128] = {};
            GetMenuStringW (popup, (UINT) i, label, 127, MF_BYPOSITION);
            // The shell counts verbs from the start of the id range, hence the subtraction. A
            // failing call only means that the label has to decide.
            const bool isUndelete =
                SUCCEEDED (menu.GetCommandString (id - firstId, GCS_VERBA, nullptr, verb, sizeof (verb)))
                && juce::String (verb) == "undelete";
            // The ampersand marking the shortcut letter is dropped, so "&Restore" matches. The
            // result is an offset: id 5 gives 4, which is the form InvokeCommand takes.
            if (isUndelete || juce::String (label).removeCharacters ("&").equalsIgnoreCase ("Restore"))
                found = (int) (id - firstId);
        }
    }

    DestroyMenu (popup);
    return found;
}

/** Restores the named Recycle Bin item through its context menu, as a user choosing Restore does. */
bool restoreFromBin (const juce::String& name)
{
    bool restored = false;
    forEachBinItem (
        [&] (IShellFolder& bin, PCUITEMID_CHILD item)
        {
        // A prefix is compared because the shell may show the name with or without its extension.
        // The first match is taken, so the name should not also begin another item's name.
        if (! displayName (bin, item, SHGDN_INFOLDER).startsWith (name))
            return false;

        IContextMenu* menu = nullptr;
        if (SUCCEEDED (bin.GetUIObjectOf (nullptr, 1, &item, IID_IContextMenu, nullptr, (void**) &menu)))
        {
            if (const auto command = restoreCommandOf (*menu); command >= 0)
            {
                CMINVOKECOMMANDINFO invoke {};
                invoke.cbSize = sizeof (invoke);
                // A verb given by number travels in the low word of the pointer, in place of a
                // string.
                invoke.lpVerb = MAKEINTRESOURCEA (command);
                invoke.nShow = SW_HIDE;
                // Together with SW_HIDE this keeps a shell dialog from holding up the test run.
                invoke.fMask = CMIC_MASK_FLAG_NO_UI;
                // Success here means the shell accepted the command; the test checks for the file
                // itself.
                restored = SUCCEEDED (menu->InvokeCommand (&invoke));
            }
            menu->Release();
        }
        // Ends the enumeration at the matching item, whether or not the restore worked.
        return true;
    });
    return restored;
}

// Explorer's settings decide whether extensions show, so "Bin Me Please.varnelpreset" is also
// found as "Bin Me Please". The original folder must match too, which rules out an item of the
// same name deleted from elsewhere.
bool binHolds (const juce::String& fileName, const juce::File& originalFolder)
{
    for (const auto& item : recycleBinItems())
        if ((item.name == fileName || item.name == juce::File (fileName).getFileNameWithoutExtension())
            && juce::File (item.originalFolder) == originalFolder)
            return true;
    return false;
}

struct RecycleBinTest : ::testing::Test
{
    RecycleBinTest()
    {
        // The shell interfaces need COM on this thread. The fixture outlives the test body, so the
        // processor and the shell objects used there are gone before CoUninitialize runs.
        CoInitializeEx (nullptr, COINIT_APARTMENTTHREADED);
        halvex::test::clearUserFolders();
    }
    ~RecycleBinTest() override { CoUninitialize(); }
};
} // namespace

TEST_F (RecycleBinTest, ADeletedUserPresetLandsInTheRecycleBinAndCanBeRestored)
{
    tarvo::TarvoProcessor processor;
    auto& presets = processor.presetManager;
    ASSERT_TRUE (presets.saveUserPreset ("Bin Me Please", {}));
    const auto file = presetsFolder().getChildFile ("Bin Me Please.varnelpreset");
    ASSERT_TRUE (file.existsAsFile());
    // Kept to show that the restored file has the same contents, not just the same name.
    const auto saved = file.loadFileAsString();

    // Deletion goes by position in the entries, so the preset is looked up by name; -1 means it
    // was not listed, and the assertion stops the test before the index is used.
    int index = -1;
    for (int i = 0; i < (int) presets.entries.size(); ++i)
        if (presets.entries[(size_t) i].name == "Bin Me Please")
            index = i;
    ASSERT_GE (index, 0);

    ASSERT_TRUE (presets.deleteUserPreset (index));
    EXPECT_FALSE (file.exists());
    EXPECT_TRUE (binHolds (file.getFileName(), presetsFolder())) << "not in the Recycle Bin";

    ASSERT_TRUE (restoreFromBin ("Bin Me Please"));
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.loadFileAsString(), saved);
    EXPECT_FALSE (binHolds (file.getFileName(), presetsFolder()));

    // The shell put the file back without the preset manager taking part, so the list is rebuilt
    // before the entry is looked for.
    presets.refreshPresetList();
    EXPECT_TRUE (std::any_of (presets.entries.begin(), presets.entries.end(),
                              [] (const auto& e) { return e.name == "Bin Me Please"; }));
}

TEST_F (RecycleBinTest, ClearingTheDefaultPresetMovesItToTheRecycleBin)
{
    tarvo::TarvoProcessor processor;
    auto& presets = processor.presetManager;
    ASSERT_TRUE (presets.saveDefaultPreset());
    // The default preset sits in the presets root, so its origin in the bin is checked against its
    // own parent folder.
    const auto file = presets.getPresetsRoot().getChildFile ("Default.varnelpreset");
    ASSERT_TRUE (file.existsAsFile());

    EXPECT_TRUE (presets.clearDefaultPreset());
    EXPECT_FALSE (file.exists());
    EXPECT_TRUE (binHolds (file.getFileName(), file.getParentDirectory()));

    // Nothing left to clear still counts as cleared.
    EXPECT_TRUE (presets.clearDefaultPreset());
}

TEST_F (RecycleBinTest, AFolderWhoseNameReadsLikeACommandIsBinnedWholeAndAlone)
{
    const auto odd = presetsFolder().getChildFile ("odd & name; del x");
    // Named after the argument in "del x": if the odd name were run as a command line, this folder
    // would be the one at risk.
    const auto sibling = presetsFolder().getChildFile ("x");
    ASSERT_TRUE (odd.createDirectory().wasOk());
    ASSERT_TRUE (sibling.createDirectory().wasOk());
    odd.getChildFile ("inside.varnelpreset").replaceWithText ("<x/>");

    EXPECT_TRUE (varnel::moveToTrash (odd));
    EXPECT_FALSE (odd.exists());
    EXPECT_TRUE (sibling.isDirectory());
    EXPECT_TRUE (binHolds (odd.getFileName(), presetsFolder()));
}
