// The built bundle's editor driven as a user drives it. The editor lives in the plug-in's own JUCE
// copy, out of the host's reach, so the test sends X input (XTEST) on its display to the plug-in's
// window and reads the results where a host reads them: its parameters, its state block and the
// preset files in the temporary home. Every wait is for a condition, never for a time.
#include "tests/host/HostedBundle.h"
#include "tests/support/XInput.h"
#include "tests/support/DesktopHost.h"
#include "tests/support/HostWindow.h"
#include "tests/support/Pictures.h"
#include "tests/support/TestDisplay.h"
#include "tests/support/UserFolders.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using halvex::test::HostWindow;
namespace xin = halvex::test::xinput;
using halvex::test::pumpMessagesUntil;

constexpr int editorWidth = 820;
constexpr int editorHeight = 600;

// Places in the editor at its base size (the header, plate, screen and footer layouts).
const juce::Point<int> presetField { 398, 24 };
const juce::Point<int> saveButton { 561, 24 };
const juce::Point<int> previousButton { 259, 24 };
const juce::Point<int> punchyDrumsRow { 300, 364 }; // in the browser's grouped list, no favourites
const juce::Point<int> bypassChip { 764, 585 };
const juce::Point<int> gainKnob { 233, 475 };
const juce::Point<int> dither16 { 603, 512 };
const juce::Point<int> ceilingBead { 716, 252 };
const juce::Rectangle<int> promptArea { 240, 220, 340, 160 };  // the save prompt, centred
const juce::Rectangle<int> browserList { 215, 100, 390, 320 }; // the browser's rows

/** A loaded plug-in with its editor open in a host window. */
struct OpenEditor
{
    explicit OpenEditor (juce::AudioPluginInstance& instance, juce::Point<int> at = { 50, 50 })
        : plugin (instance), origin (at), editor (instance.createEditorIfNeeded())
    {
        if (editor != nullptr)
            window = std::make_unique<HostWindow> (*editor, origin);
    }

    ~OpenEditor()
    {
        window.reset();
        if (editor != nullptr)
            plugin.editorBeingDeleted (editor.get());
        editor.reset();
    }

    /** The screen's pixels over the editor. */
    juce::Image grab() const
    {
        const auto pixels = xin::grabScreen (origin.x, origin.y, editorWidth, editorHeight);
        juce::Image image (juce::Image::RGB, editorWidth, editorHeight, true);
        if (pixels.size() == (size_t) (editorWidth * editorHeight))
            for (int y = 0; y < editorHeight; ++y)
                for (int x = 0; x < editorWidth; ++x)
                    image.setPixelAt (x, y, juce::Colour (pixels[(size_t) (y * editorWidth + x)]));
        return image;
    }

    /** True once the plug-in has drawn its editor into the window: a blank or single-colour
        window has a handful of colours, the editor hundreds. */
    bool shows() const
    {
        const auto pixels = xin::grabScreen (origin.x, origin.y, editorWidth, editorHeight);
        std::set<std::uint32_t> colours;
        for (size_t i = 0; i < pixels.size() && colours.size() < 500; i += 7)
            colours.insert (pixels[i]);
        return colours.size() >= 500;
    }

    juce::Point<int> onScreen (juce::Point<int> inEditor) const { return origin + inEditor; }

    /** A click into the plug-in's view: the host gives the view the keyboard focus first. */
    void clickAt (juce::Point<int> inEditor) const
    {
        const auto p = onScreen (inEditor);
        xin::focusWindowAt (p.x, p.y);
        xin::clickAt (p.x, p.y);
    }

    /** Pixels of an area of the editor on the screen. */
    std::vector<std::uint32_t> grabArea (juce::Rectangle<int> area) const
    {
        return xin::grabScreen (origin.x + area.getX(), origin.y + area.getY(), area.getWidth(), area.getHeight());
    }

    /** Clicks, then waits until the plug-in has drawn what the click opens over `area` (a third of
        its pixels changed): only then has it handled the click, and keys typed next reach what opened. */
    void clickAndWaitForChange (juce::Point<int> inEditor, juce::Rectangle<int> area) const
    {
        const auto before = grabArea (area);
        clickAt (inEditor);
        EXPECT_TRUE (pumpMessagesUntil (
            [&]
            {
            const auto now = grabArea (area);
            size_t changed = 0;
            for (size_t i = 0; i < now.size() && i < before.size(); ++i)
                changed += now[i] != before[i] ? 1 : 0;
            return changed * 3 > before.size();
        }));
    }

    void dragFrom (juce::Point<int> inEditor, juce::Point<int> by) const
    {
        const auto p = onScreen (inEditor);
        xin::focusWindowAt (p.x, p.y);
        xin::dragFrom (p.x, p.y, p.x + by.x, p.y + by.y, 12);
    }

    juce::AudioPluginInstance& plugin;
    juce::Point<int> origin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<HostWindow> window;
};

/** The host's parameter named `name`; the test fails when there is none. */
juce::AudioProcessorParameter& parameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    auto* p = halvex::test::findHostedParameter (plugin, name);
    EXPECT_NE (p, nullptr) << name;
    static juce::AudioParameterFloat missing ("missing", "missing", 0.0f, 1.0f, 0.0f);
    return p != nullptr ? *p : missing;
}

juce::String textOf (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    return parameter (plugin, name).getCurrentValueAsText();
}

/** Waits until the host's parameter shows `text`. */
bool waitForText (juce::AudioPluginInstance& plugin, const juce::String& name, const juce::String& text)
{
    return pumpMessagesUntil ([&] { return textOf (plugin, name) == text; });
}

struct HostedEditorInput : ::testing::Test
{
    void SetUp() override
    {
        // Synthetic input moves the display's one pointer: only on a display of this process's own.
        if (! halvex::test::usesPrivateDisplay())
            GTEST_SKIP() << "needs the test's private display (run with DISPLAY unset)";
        ASSERT_TRUE (xin::isAvailable()) << "the display offers no XTEST";
        halvex::test::clearUserFolders();
    }

    void TearDown() override { halvex::test::clearUserFolders(); }

    static std::unique_ptr<juce::AudioPluginInstance> loadPlugin()
    {
        auto plugin = halvex::test::loadBuiltPlugin();
        if (plugin != nullptr)
            plugin->prepareToPlay (48000.0, 512);
        return plugin;
    }
};
} // namespace

TEST_F (HostedEditorInput, TheControlsWriteTheParametersTheHostSees)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    OpenEditor view (*plugin);
    ASSERT_NE (view.editor, nullptr);
    ASSERT_TRUE (pumpMessagesUntil ([&view] { return view.shows(); }));

    // The footer's Bypass chip, on and off again.
    view.clickAt (bypassChip);
    EXPECT_TRUE (waitForText (*plugin, "Bypass", "On"));
    view.clickAt (bypassChip);
    EXPECT_TRUE (waitForText (*plugin, "Bypass", "Off"));

    // Dragging the Gain knob up raises Gain.
    auto& gain = parameter (*plugin, "Gain");
    const auto gainBefore = gain.getValue();
    view.dragFrom (gainKnob, { 0, -60 });
    EXPECT_TRUE (pumpMessagesUntil ([&] { return gain.getValue() > gainBefore + 0.05f; })) << textOf (*plugin, "Gain");

    // The Dither segments: 16-bit.
    view.clickAt (dither16);
    EXPECT_TRUE (waitForText (*plugin, "Dither", "16-bit"));

    // Dragging the screen's ceiling line down lowers Ceiling.
    auto& ceiling = parameter (*plugin, "Ceiling");
    const auto ceilingBefore = ceiling.getValue();
    view.dragFrom (ceilingBead, { 0, 40 });
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ceiling.getValue() < ceilingBefore - 0.01f; }))
        << textOf (*plugin, "Ceiling");

    // The preset browser: a click on a row loads that preset.
    view.clickAndWaitForChange (presetField, browserList);
    view.clickAt (punchyDrumsRow);
    EXPECT_TRUE (waitForText (*plugin, "Style", "Punchy"));
    EXPECT_TRUE (waitForText (*plugin, "Gain", "+5.0 dB"));
    EXPECT_TRUE (waitForText (*plugin, "Release", "30.0 ms"));
    EXPECT_EQ (textOf (*plugin, "Dither"), "Off") << "a preset load starts from the defaults";
}

TEST_F (HostedEditorInput, APresetSavedInOneInstanceShowsInAnothersRescanAndLoadsThere)
{
    auto saver = loadPlugin();
    auto loader = loadPlugin(); // its catalogue was built before the preset existed
    ASSERT_NE (saver, nullptr);
    ASSERT_NE (loader, nullptr);

    // Settings that differ from every default, set as host automation.
    auto& gain = parameter (*saver, "Gain");
    auto& style = parameter (*saver, "Style");
    gain.setValueNotifyingHost (0.8f);
    style.setValueNotifyingHost (1.0f); // Safe
    const auto savedGain = textOf (*saver, "Gain");
    ASSERT_EQ (textOf (*saver, "Style"), "Safe");

    const auto presetFile = halvex::test::presetsFolder().getChildFile ("xtest keep.varnelpreset");
    {
        OpenEditor view (*saver);
        ASSERT_TRUE (pumpMessagesUntil ([&view] { return view.shows(); }));
        view.clickAndWaitForChange (saveButton, promptArea);
        xin::typeText ("xtest keep");
        xin::tapKey ("Return");
        ASSERT_TRUE (pumpMessagesUntil ([&presetFile] { return presetFile.existsAsFile(); }))
            << "the save prompt wrote " << presetFile.getFullPathName();
    }
    const auto saved = juce::XmlDocument::parse (presetFile);
    ASSERT_NE (saved, nullptr) << presetFile.loadFileAsString();

    ASSERT_EQ (textOf (*loader, "Style"), "Transparent");
    {
        OpenEditor view (*loader, { 70, 70 });
        ASSERT_TRUE (pumpMessagesUntil ([&view] { return view.shows(); }));
        // Opening the browser rescans the folders; then the previous-preset button, from "Default",
        // loads the catalogue's last entry: the new user preset (a factory preset without the rescan).
        view.clickAndWaitForChange (presetField, browserList);
        view.clickAt (previousButton);
        EXPECT_TRUE (waitForText (*loader, "Style", "Safe"));
        EXPECT_TRUE (waitForText (*loader, "Gain", savedGain));
    }

    // The loaded state, carried to a new instance by the host, under a freshly opened editor.
    juce::MemoryBlock state;
    loader->getStateInformation (state);
    auto restored = loadPlugin();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (textOf (*restored, "Style"), "Safe");
    EXPECT_EQ (textOf (*restored, "Gain"), savedGain);

    OpenEditor view (*restored);
    ASSERT_NE (view.editor, nullptr);
    ASSERT_TRUE (pumpMessagesUntil ([&view] { return view.shows(); }));
    EXPECT_TRUE (halvex::test::writePicture (view.grab(), "hosted-editor-restored-preset"));
}
