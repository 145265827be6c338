// The meter screen on a real window over a real processor: music-like audio through the limiter,
// display frames at 60 Hz of audio time, and what the screen then shows. Leaves pictures in
// build/<preset>/tests/pictures.

#include "product/editor/ScreenText.h"
#include "tests/product/editor/BandPlayer.h"
#include "tests/product/editor/ScreenFixture.h"
#include "tests/support/MouseEvents.h"
#include "tests/support/DesktopHost.h"
#include "tests/support/Pictures.h"

#include <gtest/gtest.h>

namespace
{
using halvex::test::ScreenFixture;
using tarvo::TarvoScreen;

struct ScreenWithMusic : ::testing::Test, ScreenFixture
{
    ScreenWithMusic()
    {
        auto* gain = processor.gain;
        gain->setValueNotifyingHost (gain->convertTo0to1 (6.0f));
    }

    /** Plays the band for `frameCount` display frames, one frame after every 1/60 s of audio. */
    void play (int frameCount)
    {
        music.play (frameCount, [this] { frame(); });
    }

    float highestShownOutputPeak() const
    {
        auto highest = -120.0f;
        for (int k = 0; k < TarvoScreen::visiblePoints; ++k)
            highest = juce::jmax (highest, screen->pointBehind (k).outputPeakDb);
        return highest;
    }

    halvex::test::BandPlayer music { processor };
};
} // namespace

TEST_F (ScreenWithMusic, ShowsTheHistoryMovingAndTheProcessorsOwnFigures)
{
    halvex::test::DesktopHost host ({ 50, 50, width, height });
    host.addAndMakeVisible (*screen);
    ASSERT_TRUE (screen->isShowing());

    play (60 * 7);
    EXPECT_EQ (screen->getPointsReceived(), 120.0 * 7.0) << "48000 / 120 = 400 samples per point";
    EXPECT_GE (screen->getDisplayPosition(), screen->getPointsReceived() - TarvoScreen::lag);
    EXPECT_LE (screen->getDisplayPosition(), screen->getPointsReceived());

    const auto before = snapshot();
    const auto positionBefore = screen->getDisplayPosition();
    play (30);
    EXPECT_NEAR (screen->getDisplayPosition() - positionBefore, 60.0, 2.0) << "half a second: 60 points";
    const auto after = snapshot();
    int changed = 0;
    for (int y = 0; y < height; y += 2)
        for (int x = 44; x < width - 4; x += 2)
            changed += before.getPixelAt (x, y) != after.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (changed, 1000) << "the traces scrolled";

    // Readouts: after the next readout refresh (no more audio) they are the meter's own figures.
    frames (15);
    auto& meter = processor.loudnessMeter;
    EXPECT_EQ (screen->getIntegratedText(), tarvo::formatLoudness (meter.integratedLufs.load()));
    EXPECT_EQ (screen->getMomentaryText(), tarvo::formatLoudness (meter.momentaryLufs.load()));
    EXPECT_EQ (screen->getShortTermText(), tarvo::formatLoudness (meter.shortTermLufs.load()));
    EXPECT_EQ (screen->getRangeText(), juce::String (meter.loudnessRangeLu.load(), 1));
    EXPECT_GT (meter.integratedLufs.load(), -20.0f);
    EXPECT_GT (meter.loudnessRangeLu.load(), 0.5f) << "verse and chorus differ";

    // Output peaks: sample peaks never above the measured true peak, and close below it, under
    // the -1 dBTP ceiling.
    const auto truePeak = meter.truePeakMaxDb.load();
    const auto shownPeak = highestShownOutputPeak();
    EXPECT_LE (shownPeak, truePeak + 0.01f);
    EXPECT_GT (shownPeak, truePeak - 1.0f);
    EXPECT_LE (truePeak, -1.0f + 0.05f);

    // The limiter was working: gain reduction shown and the short-term loudness in the history.
    EXPECT_GT (screen->getShownGainReduction(), 1.0f);
    EXPECT_GT (screen->pointBehind (0).shortTermLufs, -30.0f);

    host.removeChildComponent (screen.get());
}

TEST_F (ScreenWithMusic, Pictures)
{
    play (60 * 7);
    frames (15);

    EXPECT_TRUE (halvex::test::writePicture (snapshot (1.0f), "tarvo-screen-music-1x"));
    EXPECT_TRUE (halvex::test::writePicture (snapshot (2.0f), "tarvo-screen-music-2x"));

    // Hovering the plot: the readout line and the LUFS scale.
    screen->mouseMove (halvex::test::mouseEventAt (*screen, { 420.0f, 330.0f }));
    frame();
    EXPECT_TRUE (halvex::test::writePicture (snapshot (2.0f), "tarvo-screen-music-hover"));

    // Dragging the ceiling down to -6 dBTP, with the lane at 6 dB.
    screen->mouseExit (halvex::test::mouseEventAt (*screen, {}));
    screen->setGrRange (6.0f);
    const juce::Point<float> bead ((float) width - 16.0f, TarvoScreen::peakY (-1.0f, (float) height));
    screen->mouseDown (halvex::test::mouseEventAt (*screen, bead, juce::ModifierKeys::leftButtonModifier));
    screen->mouseDrag (halvex::test::mouseEventAt (*screen, bead.translated (0.0f, 250.0f / 33.0f * 5.0f),
                                                   juce::ModifierKeys::leftButtonModifier, bead));
    play (60 * 2);
    EXPECT_TRUE (halvex::test::writePicture (snapshot (2.0f), "tarvo-screen-music-drag"));
    screen->mouseUp (halvex::test::mouseEventAt (*screen, bead));
    EXPECT_NEAR (processor.ceiling->get(), -6.0f, 1.0e-3f);
}
