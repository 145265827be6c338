/*
 * Feeds noise and a scaled copy of it through the level matcher and checks the gain it arrives at.
 * makePair builds the two signals, prepared sets the sample rate, and run passes them on in blocks
 * of up to 512 samples, with the processed side changed in place. The tests then read the
 * matcher's own fields: the target taken from closed 100 ms blocks, the smoothed gain that follows
 * it, and the published gain in dB. State carries over between run calls on one matcher, so the
 * order of calls within a test matters.
 */
#include "framework/processor/LevelMatcher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
// After 23999 samples the fifth block still lacks one sample, so the target has not moved; the
// sample with index 23999 is the one that closes it.
constexpr int firstTargetSample = 5 * 4800 - 1; // the fifth 100 ms block closes here

struct Pair
{
    juce::AudioBuffer<float> dry, wet;
};

// Noise on the dry side and the same noise times wetScale on the processed side.
Pair makePair (int numChannels, int numSamples, float wetScale, unsigned seed = 5)
{
    // The generator restarts from the seed on each call, so equal arguments give identical
    // signals; a test that needs an untouched reference builds the pair twice.
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-0.3f, 0.3f);
    Pair pair { juce::AudioBuffer<float> (numChannels, numSamples),
                juce::AudioBuffer<float> (numChannels, numSamples) };
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = dist (rng);
            pair.dry.setSample (ch, i, x);
            pair.wet.setSample (ch, i, x * wetScale);
        }
    return pair;
}

// Runs the matcher over whole signals in blocks; the processed side is scaled in place.
void run (varnel::LevelMatcher& matcher, Pair& pair, int numChannels, bool on, int numSamples = -1)
{
    const int total = numSamples < 0 ? pair.dry.getNumSamples() : numSamples;
    for (int start = 0; start < total; start += blockSize)
    {
        const int n = juce::jmin (blockSize, total - start);
        // These buffers refer to the pair's memory from start on and copy nothing, which is how
        // the matcher's scaling ends up in pair.wet.
        juce::AudioBuffer<float> dry (pair.dry.getArrayOfWritePointers(), pair.dry.getNumChannels(), start, n);
        juce::AudioBuffer<float> wet (pair.wet.getArrayOfWritePointers(), pair.wet.getNumChannels(), start, n);
        matcher.process (dry, wet, numChannels, n, on);
    }
}

varnel::LevelMatcher& prepared (varnel::LevelMatcher& matcher, double sampleRate = rate)
{
    matcher.prepare (sampleRate);
    return matcher;
}
} // namespace

TEST (LevelMatcher, APairTwiceAsLoudGetsItsTargetAfterHalfASecondAndFollowsWithTheTimeConstant)
{
    varnel::LevelMatcher matcher;
    prepared (matcher);
    auto pair = makePair (2, 96000, 2.0f);

    run (matcher, pair, 2, true, firstTargetSample);
    EXPECT_EQ (matcher.targetGain, 1.0);
    EXPECT_EQ (matcher.gain, 1.0);
    EXPECT_EQ (matcher.gainDb.load(), 0.0f);

    // Continue from the same point of the signal.
    juce::AudioBuffer<float> dry (pair.dry.getArrayOfWritePointers(), 2, firstTargetSample, 96000 - firstTargetSample);
    juce::AudioBuffer<float> wet (pair.wet.getArrayOfWritePointers(), 2, firstTargetSample, 96000 - firstTargetSample);
    matcher.process (dry, wet, 2, 96000 - firstTargetSample, true);

    EXPECT_NEAR (20.0 * std::log10 (matcher.targetGain), -6.0206, 1.0e-4);
    // The first of the 72001 remaining samples closes the block and already takes a smoothing
    // step, so the distance to the target 0.5 has shrunk 72001 times. That is about one time
    // constant of 1.5 s (72000 samples), leaving a gain near 0.5 + 0.5 * 0.368 = 0.684.
    const double expected = 0.5 + 0.5 * std::pow (1.0 - matcher.smoothing, 96000 - firstTargetSample);
    EXPECT_NEAR (matcher.gain, expected, 1.0e-6);
    EXPECT_NEAR (matcher.gain, 0.5 + 0.5 * std::exp (-(96000.0 - firstTargetSample) / (1.5 * rate)), 1.0e-5);
    EXPECT_NEAR (matcher.gainDb.load(), 20.0 * std::log10 (expected), 1.0e-4);
    // The gain left after the call is the one the last sample was multiplied by, so the gain is
    // stepped before it is applied.
    EXPECT_FLOAT_EQ (pair.wet.getSample (1, 95999), pair.dry.getSample (1, 95999) * 2.0f * (float) matcher.gain);
}

TEST (LevelMatcher, TheCorrectionIsClampedTo24dBEitherWay)
{
    struct Case
    {
        float wetScaleDb;
        double targetDb;
    };
    // A processed side 30 dB too quiet asks for +30 dB and gets +24; at 12 dB too quiet the
    // correction is inside the limits and stays +12.
    for (const auto c : { Case { -30.0f, 24.0 }, Case { 30.0f, -24.0 }, Case { -12.0f, 12.0 } })
    {
        varnel::LevelMatcher matcher;
        prepared (matcher);
        auto pair = makePair (2, 48000, juce::Decibels::decibelsToGain (c.wetScaleDb));
        run (matcher, pair, 2, true);
        EXPECT_NEAR (20.0 * std::log10 (matcher.targetGain), c.targetDb, 1.0e-3) << c.wetScaleDb;
    }
}

TEST (LevelMatcher, SilenceKeepsTheTarget)
{
    // Input and processed signal fall silent: the window empties of loud blocks and is then gated.
    struct Case
    {
        float quietLevel;
    };
    for (const auto c : { Case { 0.0f }, Case { 1.0e-4f } })
    {
        varnel::LevelMatcher matcher;
        prepared (matcher);
        auto loud = makePair (2, 48000, 2.0f);
        run (matcher, loud, 2, true);
        const auto target = matcher.targetGain;
        ASSERT_NEAR (target, 0.5, 1.0e-6);

        auto quiet = makePair (2, 4 * 48000, 0.25f); // processed 12 dB below the input: would pull to +12 dB
        quiet.dry.applyGain (c.quietLevel);
        quiet.wet.applyGain (c.quietLevel);
        run (matcher, quiet, 2, true);
        EXPECT_NEAR (matcher.targetGain, target, 1.0e-6) << c.quietLevel;
    }
}

TEST (LevelMatcher, SwitchedOffTheGainGlidesBackAndThenLeavesTheSignalAlone)
{
    constexpr double slowRate = 8000.0; // the same glide, with fewer samples to compute
    varnel::LevelMatcher matcher;
    prepared (matcher, slowRate);
    auto loud = makePair (2, 8000, 2.0f);
    run (matcher, loud, 2, true);
    ASSERT_NEAR (matcher.targetGain, 0.5, 1.0e-6);
    const double gainWhenOff = matcher.gain;

    auto glide = makePair (2, 4000, 1.0f);
    run (matcher, glide, 2, false);
    EXPECT_FALSE (matcher.active);
    EXPECT_EQ (matcher.targetGain, 1.0);
    // 4000 samples are a third of the 12000-sample time constant, so the distance to 1 shrinks by
    // exp (-1/3) = 0.717: from a gain of about 0.858 to about 0.898.
    EXPECT_NEAR (matcher.gain, 1.0 - (1.0 - gainWhenOff) * std::exp (-4000.0 / (1.5 * slowRate)), 1.0e-5);

    // 20 s are 13.3 time constants, after which a pure exponential would still be about 1.6e-7
    // short of 1. The exact comparisons below therefore need the matcher to settle on 1 itself.
    auto settle = makePair (2, 20 * 8000, 1.0f);
    run (matcher, settle, 2, false);
    EXPECT_EQ (matcher.gain, 1.0);
    EXPECT_EQ (matcher.gainDb.load(), 0.0f);

    auto untouched = makePair (2, 256, 1.0f, 9);
    const auto before = untouched.wet.getSample (0, 100);
    run (matcher, untouched, 2, false);
    EXPECT_EQ (untouched.wet.getSample (0, 100), before);
}

TEST (LevelMatcher, MeasuresAndScalesOnlyTheFirstTwoChannelsItIsGiven)
{
    struct Case
    {
        int numChannels;
        int scaledChannels;
    };
    for (const auto c : { Case { 1, 1 }, Case { 3, 2 } })
    {
        varnel::LevelMatcher matcher;
        prepared (matcher);
        auto pair = makePair (3, 48000, 2.0f);
        const auto original = makePair (3, 48000, 2.0f);
        run (matcher, pair, c.numChannels, true);

        // With a gain still at 1, scaled and untouched channels would look alike and the
        // comparison below would prove nothing.
        ASSERT_LT (matcher.gain, 0.99);
        for (int ch = 0; ch < 3; ++ch)
        {
            const bool scaled = ch < c.scaledChannels;
            EXPECT_EQ (pair.wet.getSample (ch, 47999) == original.wet.getSample (ch, 47999), ! scaled)
                << "channels " << c.numChannels << " ch " << ch;
        }
    }
}

TEST (LevelMatcher, SwitchingOnRestartsTheAnalysisButKeepsTheGain)
{
    varnel::LevelMatcher matcher;
    prepared (matcher);
    auto loud = makePair (2, 48000, 2.0f);
    run (matcher, loud, 2, true);
    auto off = makePair (2, 512, 2.0f);
    run (matcher, off, 2, false);
    const auto gain = matcher.gain;
    ASSERT_LT (gain, 0.99);

    auto again = makePair (2, 100, 2.0f);
    run (matcher, again, 2, true);
    EXPECT_TRUE (matcher.active);
    EXPECT_EQ (matcher.ringFilled, 0);
    // 100 samples are too few to close a 4800-sample block, so the counter holds just these
    // samples only if the part measured before the switch was dropped.
    EXPECT_EQ (matcher.blockCount, 100);
    EXPECT_NEAR (matcher.gain, gain, 1.0e-3);

    // A prepare sets the gain back to 1 and publishes 0, but keeps the analysis switched on.
    matcher.prepare (44100.0);
    EXPECT_TRUE (matcher.active);
    EXPECT_EQ (matcher.gain, 1.0);
    EXPECT_EQ (matcher.gainDb.load(), 0.0f);
    EXPECT_EQ (matcher.blockLength, 4410);
}

TEST (LevelMatcher, AnEmptyBlockOnlySwitchesAndPublishes)
{
    varnel::LevelMatcher matcher;
    prepared (matcher);
    juce::AudioBuffer<float> empty (2, 0);
    matcher.process (empty, empty, 2, 0, true);
    EXPECT_TRUE (matcher.active);
    EXPECT_EQ (matcher.blockCount, 0);
    EXPECT_EQ (matcher.gain, 1.0);
    EXPECT_EQ (matcher.gainDb.load(), 0.0f);
}

TEST (LevelMatcher, ANonFiniteProcessedSignalLeavesTheTargetFinite)
{
    varnel::LevelMatcher matcher;
    prepared (matcher);
    auto pair = makePair (2, 48000, 2.0f);
    // Sample 1000 lies in the first 4800-sample block, so the infinity arrives before the first
    // target is computed.
    pair.wet.setSample (0, 1000, std::numeric_limits<float>::infinity());
    run (matcher, pair, 2, true);
    EXPECT_TRUE (std::isfinite (matcher.targetGain));
    EXPECT_TRUE (std::isfinite (matcher.gain));
}
