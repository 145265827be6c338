// The meter screen on a real window over a real processor: music-like audio through the limiter,
// display frames at 60 Hz of audio time, and what the screen then shows. Leaves pictures in
// build/<preset>/tests/pictures.

#include "product/editor/ScreenText.h"
#include "tests/product/editor/ScreenFixture.h"
#include "tests/support/DesktopHost.h"
#include "tests/support/Pictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
using halvex::test::ScreenFixture;
using tarvo::TarvoScreen;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 400;       // two host blocks per display frame
constexpr int samplesPerFrame = 800; // 1/60 s
constexpr double twoPi = 6.283185307179586;

/** A deterministic band at 120 bpm: kick, snare, hi-hats, a bass line and a pad, with a quieter
    verse and a louder chorus, so the limiter works in bursts and the loudness steps. */
class Band
{
public:
    float sample (int channel) { return channel == 0 ? left : right; }

    void next()
    {
        const auto t = (double) n / sampleRate;
        const auto beat = t / 0.5;
        const auto beatIndex = (int) beat;
        const auto inBeat = (beat - beatIndex) * 0.5; // seconds since the beat
        const auto eighth = std::fmod (t, 0.25);
        const auto chorus = t >= 4.0;
        const auto level = chorus ? 0.6 : 0.35;

        const auto kickFrequency = 45.0 + 80.0 * std::exp (-inBeat * 30.0);
        kickPhase += twoPi * kickFrequency / sampleRate;
        const auto kick = 0.9 * std::sin (kickPhase) * std::exp (-inBeat * 9.0);

        const auto noiseValue = (double) noise (rng);
        const auto snareOn = beatIndex % 2 == 1;
        const auto snare =
            snareOn ? (0.45 * noiseValue + 0.2 * std::sin (twoPi * 190.0 * t)) * std::exp (-inBeat * 18.0) : 0.0;
        const auto hat = 0.12 * (noiseValue - previousNoise) * std::exp (-eighth * 60.0);
        previousNoise = noiseValue;

        static constexpr double roots[] = { 55.0, 43.65, 49.0, 41.2 }; // A, F, G, E
        const auto root = roots[(int) (t / 2.0) % 4];
        const auto bass = 0.35 * std::sin (twoPi * root * t) * (0.6 + 0.4 * std::exp (-inBeat * 4.0));
        const auto pad = 0.06
                         * (std::sin (twoPi * root * 4.0 * t) + std::sin (twoPi * root * 5.04 * t)
                            + std::sin (twoPi * root * 6.0 * t));

        const auto mid = level * (kick + bass + snare);
        left = (float) (mid + level * (hat + pad));
        right = (float) (mid + level * (0.8 * hat + 1.1 * pad));
        ++n;
    }

private:
    long n = 0;
    double kickPhase = 0.0;
    double previousNoise = 0.0;
    float left = 0.0f, right = 0.0f;
    std::mt19937 rng { 12345 };
    std::uniform_real_distribution<float> noise { -1.0f, 1.0f };
};

struct ScreenWithMusic : ::testing::Test, ScreenFixture
{
    ScreenWithMusic()
    {
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
        auto* gain = processor.gain;
        gain->setValueNotifyingHost (gain->convertTo0to1 (6.0f));
    }

    /** Plays the band for `frameCount` display frames, one frame after every 1/60 s of audio. */
    void play (int frameCount)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int f = 0; f < frameCount; ++f)
        {
            for (int b = 0; b < samplesPerFrame / blockSize; ++b)
            {
                for (int i = 0; i < blockSize; ++i)
                {
                    band.next();
                    buffer.setSample (0, i, band.sample (0));
                    buffer.setSample (1, i, band.sample (1));
                }
                processor.processBlock (buffer, midi);
            }
            frame();
        }
    }

    float highestShownOutputPeak() const
    {
        auto highest = -120.0f;
        for (int k = 0; k < TarvoScreen::visiblePoints; ++k)
            highest = juce::jmax (highest, screen->pointBehind (k).outputPeakDb);
        return highest;
    }

    Band band;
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
    screen->mouseMove (halvex::test::mouseAt (*screen, { 420.0f, 330.0f }));
    frame();
    EXPECT_TRUE (halvex::test::writePicture (snapshot (2.0f), "tarvo-screen-music-hover"));

    // Dragging the ceiling down to -6 dBTP, with the lane at 6 dB.
    screen->mouseExit (halvex::test::mouseAt (*screen, {}));
    screen->setGrRange (6.0f);
    const juce::Point<float> bead ((float) width - 16.0f, TarvoScreen::peakY (-1.0f, (float) height));
    screen->mouseDown (halvex::test::mouseAt (*screen, bead, juce::ModifierKeys::leftButtonModifier));
    screen->mouseDrag (halvex::test::mouseAt (*screen, bead.translated (0.0f, 250.0f / 33.0f * 5.0f),
                                              juce::ModifierKeys::leftButtonModifier, 1, bead));
    play (60 * 2);
    EXPECT_TRUE (halvex::test::writePicture (snapshot (2.0f), "tarvo-screen-music-drag"));
    screen->mouseUp (halvex::test::mouseAt (*screen, bead));
    EXPECT_NEAR (processor.ceiling->get(), -6.0f, 1.0e-3f);
}
