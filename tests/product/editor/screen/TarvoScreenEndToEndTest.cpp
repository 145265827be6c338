// The meter screen on a real window over a real processor: music-like audio through the limiter,
// display frames at 60 Hz of audio time, and what the screen then shows. Leaves pictures in
// build/<preset>/tests/pictures.

#include "product/editor/screen/ScreenText.h"
#include "tests/product/editor/BandPlayer.h"
#include "tests/product/editor/screen/ScreenFixture.h"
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

    // Output peaks: read between samples (at 4x, as the input), they agree with the loudness
    // meter's true peak (4x by its own filter) within hundredths of a dB, under the -1 dBTP ceiling.
    const auto truePeak = meter.truePeakMaxDb.load();
    const auto shownPeak = highestShownOutputPeak();
    EXPECT_NEAR (shownPeak, truePeak, 0.05f);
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

namespace
{
/** A 12 kHz tone at 48 kHz whose samples fall halfway between its crests: sample peak -6 dBFS,
    true peak -3 dBTP, which a -1 dBTP ceiling leaves untouched. */
struct ScreenWithTone : ::testing::Test, ScreenFixture
{
    ScreenWithTone()
    {
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
        halvex::test::holdClockStill (processor);
    }

    void play (int frameCount)
    {
        const auto amplitude = std::pow (10.0, -3.0 / 20.0);
        for (int f = 0; f < frameCount; ++f)
        {
            for (int b = 0; b < samplesPerFrame / blockSize; ++b, position += blockSize)
            {
                for (int i = 0; i < blockSize; ++i)
                {
                    const auto phase = juce::MathConstants<double>::halfPi * (double) ((position + i) % 4)
                                       + juce::MathConstants<double>::pi / 4.0;
                    for (int ch = 0; ch < 2; ++ch)
                        buffer.setSample (ch, i, (float) (amplitude * std::sin (phase)));
                }
                processor.processBlock (buffer, midi);
            }
            frame();
        }
    }

    /** The shown points' largest gap between the input and the output trace (dB). */
    float widestCut (int points) const
    {
        auto widest = 0.0f;
        for (int k = 0; k < points; ++k)
            widest = juce::jmax (widest, screen->pointBehind (k).inputPeakDb - screen->pointBehind (k).outputPeakDb);
        return widest;
    }

    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 400;
    static constexpr int samplesPerFrame = 800;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
    juce::int64 position = 0;
};

/** Lit pixels of the cut band in a column of the plot: bright, greyish-white pixels between the
    input trace and 20 px below it. */
int litBelowInputTrace (const juce::Image& picture, int x, float inputY)
{
    int lit = 0;
    for (int y = (int) inputY + 3; y < (int) inputY + 20 && y < picture.getHeight(); ++y)
        lit += picture.getPixelAt (x, y).getBrightness() > 0.35f ? 1 : 0;
    return lit;
}
} // namespace

TEST_F (ScreenWithTone, ASignalThatPassesUntouchedShowsNoCutBand)
{
    for (const auto truePeak : { 0, 2 }) // Off (sample peaks), 4x (between samples)
    {
        SCOPED_TRACE (juce::String ("True Peak index ") + juce::String (truePeak));
        auto& oversampling = *processor.parameters.getParameter (tarvo::ids::oversampling);
        oversampling.setValueNotifyingHost (oversampling.convertTo0to1 ((float) truePeak));
        play (60 * 3);

        // Nothing was cut: the gain reduction stayed at 0, and both traces read the same peak.
        const auto shown = 120;
        const auto newest = screen->pointBehind (0);
        EXPECT_EQ (newest.gainReductionDb, 0.0f);
        EXPECT_LT (widestCut (shown), 0.05f);
        if (truePeak > 0)
        {
            EXPECT_NEAR (newest.inputPeakDb, -3.0f, 0.1f) << "between the samples";
            EXPECT_NEAR (newest.outputPeakDb, -3.0f, 0.1f);
        }
    }

    // The picture: no lit band under the input trace.
    const auto picture = snapshot (1.0f);
    EXPECT_TRUE (halvex::test::writePicture (picture, "tarvo-screen-12khz-tone-untouched"));
    const auto inputY = TarvoScreen::peakY (screen->pointBehind (0).inputPeakDb, (float) height);
    for (const auto x : { 200, 400, 600 })
        EXPECT_LE (litBelowInputTrace (picture, x, inputY), 1) << "column " << x;
}

TEST_F (ScreenWithMusic, LimitedMusicShowsItsCutWhereTheLimiterWorked)
{
    play (60 * 7);
    frames (15);

    // Where the limiter reduced the gain by more than 2 dB, the input stood that far above the
    // output; the band is lit there.
    int deep = 0;
    for (int k = 0; k < TarvoScreen::visiblePoints; ++k)
    {
        const auto point = screen->pointBehind (k);
        if (point.gainReductionDb < -2.0f)
        {
            ++deep;
            EXPECT_GT (point.inputPeakDb - point.outputPeakDb, 1.0f) << "point " << k;
        }
    }
    EXPECT_GT (deep, 100);

    const auto picture = snapshot (1.0f);
    EXPECT_TRUE (halvex::test::writePicture (picture, "tarvo-screen-music-cut-where-limited"));
    int litColumns = 0;
    for (int x = 60; x < width - 60; x += 10)
    {
        const auto k = (int) ((float) (width - 4 - x) / ((float) (width - 48) / (TarvoScreen::visiblePoints - 1)));
        litColumns +=
            litBelowInputTrace (picture, x, TarvoScreen::peakY (screen->pointBehind (k).inputPeakDb, (float) height))
                    > 3
                ? 1
                : 0;
    }
    EXPECT_GT (litColumns, 10);
}
