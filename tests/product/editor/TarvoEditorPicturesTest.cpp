// Pictures of the finished limiter editor for a developer to look at (build/<preset>/tests/pictures):
// music through the limiter at the base size, the other finish, the smallest and a large size, the
// open preset browser and the open settings menu. Display frames are driven with synthetic times,
// one per 1/60 s of audio, so every run draws the same history.
#include "product/editor/TarvoEditor.h"

#include "framework/processor/StateKeys.h"
#include "product/engine/TarvoProcessor.h"
#include "tests/framework/ui/InterfaceDriver.h"
#include "tests/product/editor/BandPlayer.h"
#include "tests/support/DesktopHost.h"
#include "tests/support/Pictures.h"
#include "tests/support/ScopedPalette.h"

#include <gtest/gtest.h>

namespace
{
using Rect = juce::Rectangle<int>;

constexpr double frameSeconds = 1.0 / 60.0;

struct TarvoEditorPictures : ::testing::Test
{
    TarvoEditorPictures()
    {
        // A factory preset that drives the limiter: +6 dB into the Loud style.
        auto& presets = processor.presetManager;
        for (size_t i = 0; i < presets.entries.size(); ++i)
            if (presets.entries[i].name == "Loud Master")
                presets.loadPresetAt ((int) i);
        editor.reset (dynamic_cast<tarvo::TarvoEditor*> (processor.createEditor()));
    }

    ~TarvoEditorPictures() override
    {
        editor.reset();
        processor.releaseResources();
    }

    /** One display frame for everything that animates, at the synthetic clock. */
    void frame()
    {
        now += frameSeconds;
        editor->getScreen().onVBlank (now);
        editor->getStrip().update (now);
        auto& plate = editor->getPlate();
        for (auto* knob : { &plate.getGainKnob(), &plate.getCeilingKnob(), &plate.getReleaseKnob(),
                            &plate.getLookaheadKnob(), &plate.getLinkKnob() })
            knob->advanceFrame (now);
        for (auto* chip : { &editor->bypassChip, &editor->deltaChip, &editor->matchChip, &editor->header.chipA,
                            &editor->header.chipB })
            chip->advanceFrame (now);
    }

    /** Plays the band through the limiter for `frameCount` display frames. */
    void play (int frameCount)
    {
        music.play (frameCount, [this] { frame(); });
    }

    /** Seven seconds of music (verse and chorus), then a quarter second for the readouts. */
    void playTheSong()
    {
        play (60 * 7);
        for (int f = 0; f < 15; ++f)
            frame();
    }

    juce::Image snapshot (float scale = 1.0f)
    {
        return editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);
    }

    /** The editor and the open menu windows as they lie on the screen, on a grey canvas that holds them all. */
    juce::Image snapshotWithMenus (const std::vector<juce::Component*>& menus)
    {
        auto area = editor->getScreenBounds();
        for (auto* menu : menus)
            area = area.getUnion (menu->getScreenBounds());

        juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xFF808080));
        std::vector<juce::Component*> layers { editor.get() };
        layers.insert (layers.end(), menus.begin(), menus.end());
        for (auto* layer : layers)
            g.drawImageAt (layer->createComponentSnapshot (layer->getLocalBounds(), true, 1.0f),
                           layer->getScreenX() - area.getX(), layer->getScreenY() - area.getY());
        return image;
    }

    halvex::test::ScopedPalette palette;
    tarvo::TarvoProcessor processor;
    halvex::test::BandPlayer music { processor };
    std::unique_ptr<tarvo::TarvoEditor> editor;
    double now = 1.0e9; // later than any real frame's time stamp
};
} // namespace

TEST_F (TarvoEditorPictures, MusicThroughTheLimiterAtTheBaseSize)
{
    playTheSong();
    EXPECT_EQ (processor.presetManager.getLoadedPresetName(), "Loud Master");
    EXPECT_GT (editor->getScreen().getShownGainReduction(), 1.0f) << "the limiter is working";
    EXPECT_GT (editor->getStrip().getShownMax(), -3.0f) << "the held true peak shows";

    const auto picture = snapshot();
    EXPECT_EQ (picture.getBounds(), Rect (0, 0, 820, 600));
    EXPECT_TRUE (halvex::test::writePicture (picture, "editor-music-820x600"));
}

TEST_F (TarvoEditorPictures, BothFinishesAndTheSmallestAndALargeSize)
{
    playTheSong();
    EXPECT_TRUE (halvex::test::writePicture (snapshot(), "editor-music-purple"));

    processor.parameters.state.setProperty (varnel::keys::tesselFinish, 0, nullptr);
    EXPECT_TRUE (halvex::test::writePicture (snapshot(), "editor-music-black"));
    processor.parameters.state.setProperty (varnel::keys::tesselFinish, 1, nullptr);

    editor->setInterfaceScale (0.75f);
    frame();
    const auto small = snapshot();
    EXPECT_EQ (small.getBounds(), Rect (0, 0, 615, 450));
    EXPECT_TRUE (halvex::test::writePicture (small, "editor-music-0.75x"));

    editor->setInterfaceScale (2.0f);
    frame();
    const auto large = snapshot();
    EXPECT_EQ (large.getBounds(), Rect (0, 0, 1640, 1200));
    EXPECT_TRUE (halvex::test::writePicture (large, "editor-music-2x"));
}

TEST_F (TarvoEditorPictures, TheOpenPresetBrowserAndSettingsMenu)
{
    playTheSong();

    halvex::test::DesktopHost host ({ 60, 60, 820, 600 });
    host.addAndMakeVisible (*editor);
    editor->setTopLeftPosition (0, 0);
    ASSERT_TRUE (halvex::test::pumpUntil ([&host] { return host.isReady(); }));

    auto& header = editor->header;
    halvex::test::clickOn (host, *header.presetField);
    ASSERT_NE (header.browser, nullptr);
    halvex::test::settle();
    EXPECT_TRUE (halvex::test::writePicture (snapshot(), "editor-preset-browser"));
    halvex::test::clickOn (host, *header.presetField);
    ASSERT_EQ (header.browser, nullptr);

    halvex::test::clickOn (host, header.settingsButton);
    auto* menu = halvex::test::waitForMenu();
    ASSERT_NE (menu, nullptr);
    EXPECT_TRUE (halvex::test::writePicture (snapshotWithMenus ({ menu }), "editor-settings-menu"));

    ASSERT_TRUE (halvex::test::invokeMenuItem (*menu, "Colour", juce::AccessibilityActionType::showMenu));
    juce::Component* colours = nullptr;
    ASSERT_TRUE (halvex::test::pumpUntil (
        [&] { return (colours = halvex::test::findMenuWindow()) != nullptr && colours != menu; }));
    halvex::test::settle();
    EXPECT_TRUE (halvex::test::writePicture (snapshotWithMenus ({ menu, colours }), "editor-settings-colour"));

    halvex::test::dismissMenus();
    host.removeChildComponent (editor.get());
}
