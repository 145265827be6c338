// The built bundle's editor under Windows: opened by a host in a real window, grabbed from the
// screen and looked at, then closed.
#include "tests/host/HostedBundle.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/Pictures.h"
#include "tests/support/WordMark.h"
#include "tests/windows/host/ScreenGrab.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
constexpr int designWidth = 820, designHeight = 600, headerHeight = 52;

/** A host's top-level window around the plug-in's view, opaque as hosts make them: a see-through
    JUCE window is a layered window on Windows, which never shows the plug-in's child window. */
class OpaqueHostWindow : public juce::Component
{
public:
    explicit OpaqueHostWindow (juce::Component& view)
    {
        setOpaque (true);
        setBounds (40, 40, view.getWidth(), view.getHeight());
        addAndMakeVisible (view);
        addToDesktop (0);
        setVisible (true);
    }

    ~OpaqueHostWindow() override
    {
        removeAllChildren();
        removeFromDesktop();
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::white); }
};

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
        OpaqueHostWindow window (*editor);
        ASSERT_EQ (editor->getWidth(), designWidth);
        ASSERT_EQ (editor->getHeight(), designHeight);

        // The plug-in paints in its own time: look again until its header has drawn.
        juce::Image picture;
        juce::Rectangle<int> ink;
        halvex::test::pumpMessagesUntil (
            [&]
            {
            picture = halvex::test::grabWindow (window.getWindowHandle());
            ink = halvex::test::wordMarkInk (picture.getClippedImage ({ 0, 0, designWidth, headerHeight }));
            return halvex::test::matchesDesignedWordMark (ink)
                   && coloursIn (picture, { 0, 300, designWidth, 250 }) > 50;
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
