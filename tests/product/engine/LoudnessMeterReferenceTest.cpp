// Cross-checks the loudness meter against libebur128, an implementation we did not write,
// on seeded noise and music-like signals. Built only where the library is installed.
#include "product/engine/LoudnessMeter.h"

#include <gtest/gtest.h>

#if HALVEX_HAVE_LIBEBUR128
#include <ebur128.h>
#endif

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;

float gainOf (double db) { return (float) std::pow (10.0, db / 20.0); }

/** Stereo white noise, independent channels, stepping through levels every 10 s. */
juce::AudioBuffer<float> steppedNoise (double sampleRate)
{
    constexpr double levelsDb[] = { -18.0, -28.0, -22.0, -40.0, -15.0, -25.0 };
    const auto segment = (int) (10.0 * sampleRate);
    juce::AudioBuffer<float> out (2, segment * (int) std::size (levelsDb));
    juce::Random random (20261217);

    for (int i = 0; i < out.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            out.setSample (c, i, gainOf (levelsDb[i / segment]) * (2.0f * random.nextFloat() - 1.0f));
    return out;
}

/** Low-passed noise that glides (over 1 s) between random levels held for 6 s each. The levels
    stay within 9 dB so that no level sits at a relative gate, where the meter's 0.1 LU gating
    bins and the reference's exact gate would legitimately part; the reference also forms its
    short-term values only once a second, so levels that hold for a while keep the two range
    estimates comparable. */
juce::AudioBuffer<float> glidingDarkNoise (double sampleRate)
{
    const auto hold = (int) (6.0 * sampleRate);
    juce::AudioBuffer<float> out (2, hold * 8);
    juce::Random random (7);
    const auto smoothing = 1.0 - std::exp (-2.0 * pi * 800.0 / sampleRate);
    const auto glide = 1.0 - std::exp (-1.0 / (0.3 * sampleRate));
    double state[2] {};
    double targetDb = -20.0, levelDb = -20.0;

    for (int i = 0; i < out.getNumSamples(); ++i)
    {
        if (i % hold == 0)
            targetDb = -24.0 + 9.0 * random.nextDouble();
        levelDb += glide * (targetDb - levelDb);

        for (int c = 0; c < 2; ++c)
        {
            state[c] += smoothing * ((2.0 * random.nextDouble() - 1.0) - state[c]);
            out.setSample (c, i, gainOf (levelDb) * (float) (3.0 * state[c]));
        }
    }
    return out;
}

/** Plucked harmonic notes on a random scale, a noise drum on every beat, and quiet verses
    between loud choruses: a spread of levels like programme material. */
juce::AudioBuffer<float> musicLike (double sampleRate)
{
    constexpr double scaleHz[] = { 110.0, 130.8, 146.8, 164.8, 196.0, 220.0, 261.6, 293.7, 329.6, 392.0 };
    const auto noteLength = (int) (0.25 * sampleRate);
    const auto beatLength = (int) (0.5 * sampleRate);
    juce::AudioBuffer<float> out (2, (int) (60.0 * sampleRate));
    juce::Random random (1234);
    double frequency = scaleHz[0];
    double noteAge = 0.0;
    double drumEnvelope = 0.0;
    const auto noteDecay = std::exp (-1.0 / (0.3 * sampleRate));
    const auto drumDecay = std::exp (-1.0 / (0.05 * sampleRate));
    double noteEnvelope = 0.0;

    for (int i = 0; i < out.getNumSamples(); ++i)
    {
        if (i % noteLength == 0)
        {
            frequency = scaleHz[random.nextInt ((int) std::size (scaleHz))];
            noteEnvelope = 0.5 + 0.5 * random.nextDouble();
            noteAge = 0.0;
        }
        if (i % beatLength == 0)
            drumEnvelope = 1.0;

        double tone = 0.0;
        for (int k = 1; k <= 6; ++k)
            tone += std::sin (2.0 * pi * frequency * k * noteAge / sampleRate) / k;
        noteAge += 1.0;
        noteEnvelope *= noteDecay;
        drumEnvelope *= drumDecay;

        const auto section = (int) (i / (10.0 * sampleRate)); // verse, chorus, ...
        const auto sectionGain = gainOf ((section % 2) == 0 ? -12.0 : -3.0);
        const auto drum = drumEnvelope * (2.0 * random.nextDouble() - 1.0);

        out.setSample (0, i, sectionGain * (float) (0.3 * tone * noteEnvelope + 0.4 * drum));
        out.setSample (1, i, sectionGain * (float) (0.25 * tone * noteEnvelope + 0.45 * drum));
    }
    return out;
}

struct ReferenceCase
{
    const char* name;
    double sampleRate;
    std::function<juce::AudioBuffer<float> (double)> make;
};

class LoudnessMeterReference : public ::testing::TestWithParam<ReferenceCase>
{};
} // namespace

TEST_P (LoudnessMeterReference, AgreesWithLibebur128)
{
#if HALVEX_HAVE_LIBEBUR128
    const auto& c = GetParam();
    const auto signal = c.make (c.sampleRate);
    const auto numSamples = signal.getNumSamples();

    auto meter = std::make_unique<tarvo::LoudnessMeter>();
    meter->prepare (c.sampleRate);
    constexpr int chunk = 1000;
    for (int start = 0; start < numSamples; start += chunk)
    {
        const float* channels[] = { signal.getReadPointer (0, start), signal.getReadPointer (1, start) };
        const juce::AudioBuffer<float> view (const_cast<float* const*> (channels), 2,
                                             std::min (chunk, numSamples - start));
        meter->process (view);
    }

    auto* reference = ebur128_init (2, (unsigned long) c.sampleRate, EBUR128_MODE_I | EBUR128_MODE_LRA);
    ASSERT_NE (reference, nullptr);
    std::vector<float> interleaved ((size_t) numSamples * 2);
    for (int i = 0; i < numSamples; ++i)
        for (int ch = 0; ch < 2; ++ch)
            interleaved[(size_t) (2 * i + ch)] = signal.getSample (ch, i);
    ASSERT_EQ (ebur128_add_frames_float (reference, interleaved.data(), (size_t) numSamples), EBUR128_SUCCESS);

    double referenceIntegrated = 0.0, referenceRange = 0.0;
    ASSERT_EQ (ebur128_loudness_global (reference, &referenceIntegrated), EBUR128_SUCCESS);
    ASSERT_EQ (ebur128_loudness_range (reference, &referenceRange), EBUR128_SUCCESS);
    ebur128_destroy (&reference);

    EXPECT_NEAR (meter->integratedLufs.load(), referenceIntegrated, 0.05);
    EXPECT_NEAR (meter->loudnessRangeLu.load(), referenceRange, 0.5);
#else
    GTEST_SKIP() << "libebur128 is not installed";
#endif
}

INSTANTIATE_TEST_SUITE_P (LoudnessMeter, LoudnessMeterReference,
                          ::testing::Values (ReferenceCase { "SteppedNoise48k", 48000.0, steppedNoise },
                                             ReferenceCase { "GlidingDarkNoise44k", 44100.0, glidingDarkNoise },
                                             ReferenceCase { "MusicLike48k", 48000.0, musicLike },
                                             ReferenceCase { "MusicLike96k", 96000.0, musicLike }),
                          [] (const auto& info) { return std::string (info.param.name); });
