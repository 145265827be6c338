// The built bundle's editor under Windows: opened by a host in a real window, grabbed from the
// screen and looked at, then closed.
#include "tests/host/HostedBundle.h"
#include "tests/support/HostWindow.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/Pictures.h"
#include "tests/support/WordMark.h"
#include "tests/windows/host/ScreenGrab.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
constexpr int designWidth = 820, designHeight = 600, headerHeight = 52;

/** Distinct colours in a band of rows: a blank or half-drawn area has only a few. */
size_t coloursIn (const juce::Image& image, juce::Rectangle<int> area)
{
    std::set<juce::uint32> colours;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            colours.insert (image.getPixelAt (x, y).getARGB());
    return colours.size();
}
} // namespace

TEST (HostedEditorOnWindows, DrawsInARealWindowWithTheWordMarkAsDesignedAndCloses)
{
    auto plugin = halvex::test::loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    {
        halvex::test::HostWindow window (*editor, { 40, 40 });
        ASSERT_EQ (editor->getWidth(), designWidth);
        ASSERT_EQ (editor->getHeight(), designHeight);

        // The plug-in paints in its own time: look again until its header has drawn.
        juce::Image picture;
        juce::Rectangle<int> ink;
        halvex::test::pumpMessagesUntil ([&]
        {
            picture = halvex::test::grabScreenArea (window.getScreenBounds());
            ink = halvex::test::wordMarkInk (picture.getClippedImage ({ 0, 0, designWidth, headerHeight }));
            return halvex::test::matchesDesignedWordMark (ink) && coloursIn (picture, { 0, 300, designWidth, 250 }) > 50;
        });
        EXPECT_TRUE (halvex::test::writePicture (picture, "windows-hosted-editor"));

        EXPECT_TRUE (halvex::test::matchesDesignedWordMark (ink))
            << "word mark ink " << ink.toString() << ", designed " << halvex::test::designedWordMarkInk().toString();
        // The plate and the meter screen drew too, not only the header.
        EXPECT_GT (coloursIn (picture, { 0, headerHeight, designWidth, 250 }), 50u);
        EXPECT_GT (coloursIn (picture, { 0, 300, designWidth, 250 }), 50u);
    }

    plugin->editorBeingDeleted (editor.get());
    editor.reset();
    halvex::test::runPostedMessages();
    plugin->releaseResources();
}
