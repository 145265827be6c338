/*
 * Tests the gain envelope, which turns a run of levels into gains that bring each level down to a
 * target by the time it leaves a delay line, and the box filter that averages samples. Most
 * envelope tests build one with makeEnvelope, set its target, feed levels through step and compare
 * each gain with the level written a delay earlier. Others change the timing in mid-run, copy the
 * state, or compare the block versions with single steps. The cached release coefficient and the
 * filter's mean are held to exact float equality, since both are shortcuts for a costlier formula.
 */
#include "product/engine/GainEnvelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr double rate = 48000.0;

// Attack window and delay in samples. Their difference is the lag, the time a computed gain waits
// before the window needs it: window 10 and delay 200 give a lag of 190.
struct Timing
{
    int window;
    int delay;
};

tarvo::GainEnvelope makeEnvelope (Timing timing, int maxWindow = 600)
{
    // The order matters: prepare sets the largest window, resize picks the timing within it, and
    // reset then starts from a clean state. A depth factor of 0 keeps the release at a fixed 50
    // ms, and the depth coefficient smooths over one second. The target is left for each test to
    // set.
    tarvo::GainEnvelope envelope;
    envelope.prepare (rate, maxWindow, 1);
    envelope.resize (timing.window, timing.delay);
    envelope.reset();
    envelope.releaseMs = 50.0f;
    envelope.depthFactor = 0.0f;
    envelope.depthCoefficient = (float) std::exp (-1.0 / rate);
    return envelope;
}

// Gains returned for a run of levels.
std::vector<float> run (tarvo::GainEnvelope& envelope, const std::vector<float>& levels)
{
    // gains[i] is returned at the step that writes levels[i], so it applies to the level written a
    // delay earlier, levels[i - delay].
    std::vector<float> gains;
    for (auto level : levels)
        gains.push_back (envelope.step (level));
    return gains;
}
} // namespace

TEST (GainEnvelope, FreshlyResetReturnsUnityUpToItsTarget)
{
    // The last level equals the target exactly, which must not cause any reduction yet.
    auto envelope = makeEnvelope ({ 32, 48 });
    envelope.target = 0.8f;
    for (auto level : { 0.0f, 0.1f, 0.5f, 0.8f })
        EXPECT_EQ (envelope.step (level), 1.0f) << level;
}

class GainEnvelopeTiming : public ::testing::TestWithParam<Timing>
{};

TEST_P (GainEnvelopeTiming, ASinglePeakIsFullyReducedWhenItLeavesTheDelayAndFallsSmoothlyBefore)
{
    const auto timing = GetParam();
    auto envelope = makeEnvelope (timing);
    envelope.target = 0.5f;

    // With window 31 and delay 64, the peak written at step 10 leaves at step 74, and the attack
    // may start at step 43. The 200 further samples leave room to see the release.
    const int t0 = 10;
    std::vector<float> levels (t0 + timing.delay + 200, 0.1f);
    levels[t0] = 1.0f; // twice the target
    const auto gains = run (envelope, levels);

    // The sample written at t0 leaves the delay line at step t0 + delay.
    EXPECT_FLOAT_EQ (gains[(size_t) (t0 + timing.delay)], 0.5f);

    // Unity before the attack window, then a monotonic fall over the window.
    for (int i = 0; i < t0 + timing.delay - timing.window; ++i)
        ASSERT_EQ (gains[(size_t) i], 1.0f) << i;
    // Neighbouring gains may be equal but must not rise. The last comparison pairs the step before
    // the peak leaves with the step at which it does.
    for (int i = t0 + timing.delay - timing.window; i < t0 + timing.delay; ++i)
        ASSERT_LE (gains[(size_t) (i + 1)], gains[(size_t) i]) << i;

    // Afterwards it recovers with the release and stays inside (0, 1].
    EXPECT_GT (gains.back(), gains[(size_t) (t0 + timing.delay + 1)]);
    for (auto g : gains)
        ASSERT_TRUE (g > 0.0f && g <= 1.0f);
}

INSTANTIATE_TEST_SUITE_P (WindowsAndDelays, GainEnvelopeTiming,
                          ::testing::Values (Timing { 2, 2 }, Timing { 8, 8 }, Timing { 31, 64 }, Timing { 72, 107 },
                                             Timing { 288, 435 }));

TEST (GainEnvelope, NoDelayedSampleExceedsTheTargetOnNoise)
{
    // Levels reach almost 4 against a target of 1, so gains near 0.25 are needed while new peaks
    // keep arriving inside the window. The seed is fixed, which makes a failure repeatable.
    const Timing timing { 40, 60 };
    auto envelope = makeEnvelope (timing);
    envelope.target = 1.0f;

    juce::Random random (1234);
    std::vector<float> levels (4000);
    for (auto& level : levels)
        level = random.nextFloat() * 4.0f;

    const auto gains = run (envelope, levels);
    for (size_t i = (size_t) timing.delay; i < levels.size(); ++i)
        ASSERT_LE (levels[i - (size_t) timing.delay] * gains[i], 1.0f + 1e-6f) << i;
}

TEST (GainEnvelope, ShrinkingTheWindowMidReductionKeepsEveryPendingPeakCovered)
{
    // Window 60 / delay 100 shrinks to window 20 / delay 100 while peaks are in flight: every
    // delayed sample must still come out at or below the target.
    auto envelope = makeEnvelope ({ 60, 100 });
    envelope.target = 1.0f;

    juce::Random random (99);
    std::vector<float> written;
    std::vector<float> gains;
    for (int i = 0; i < 1500; ++i)
    {
        // Peaks fall on multiples of 37, so those written at 629 and 666 are still inside the
        // 100-sample delay at this step. The lag grows from 40 to 80 samples, and both peaks must
        // still meet a gain of at most 1/3 at steps 729 and 766.
        if (i == 700)
            envelope.resize (20, 100);
        const auto level = (i % 37 == 0) ? 3.0f : random.nextFloat();
        written.push_back (level);
        gains.push_back (envelope.step (level));
    }

    for (size_t i = 100; i < written.size(); ++i)
        ASSERT_LE (written[i - 100] * gains[i], 1.0f + 1e-6f) << i;
}

TEST (GainEnvelope, ShorteningTheLagCarriesTheSkippedGainsForward)
{
    // A peak written just before the lag shrinks would be skipped without heldMinimum.
    auto envelope = makeEnvelope ({ 10, 200 });
    envelope.target = 1.0f;
    for (int i = 0; i < 50; ++i)
        envelope.step (0.5f);
    envelope.step (4.0f);     // gain 0.25, lag 190: would be read 190 steps later
    envelope.resize (10, 20); // lag 10 now
    // Forty steps are twice the new delay, time enough for the carried gain to take full effect.
    // If the skipped gains were dropped, the later levels of 0.5 would leave the gain at 1.
    auto lowest = 1.0f;
    for (int i = 0; i < 40; ++i)
        lowest = std::min (lowest, envelope.step (0.5f));
    EXPECT_FLOAT_EQ (lowest, 0.25f);
}

TEST (GainEnvelope, ReleaseTimeStretchesWithSmoothedDepthOnlyWhenItHasADepthFactor)
{
    // Expected stretch of the release time at 20 dB of reduction: a factor of 0 leaves 10 ms as it
    // is, a factor of 1 makes it 40 ms.
    struct Row
    {
        float depthFactor;
        float expectedStretch;
    };
    for (auto row : { Row { 0.0f, 1.0f }, Row { 1.0f, 4.0f } })
    {
        auto envelope = makeEnvelope ({ 8, 8 });
        envelope.target = 1.0f;
        envelope.releaseMs = 10.0f;
        envelope.depthFactor = row.depthFactor;
        envelope.depthCoefficient = 0.0f; // the smoothed depth follows the current depth at once

        // A level of 10 against a target of 1 needs a gain of 0.1, which is 20 dB. 200 steps are
        // far more than the window of 8, so the reduction has settled before the release begins.
        for (int i = 0; i < 200; ++i)
            envelope.step (10.0f); // 20 dB of reduction
        envelope.step (0.1f);
        envelope.step (0.1f); // releasing now, from about 20 dB deep

        EXPECT_NEAR (envelope.cachedReleaseMs, 10.0f * row.expectedStretch, 1e-4f) << row.depthFactor;
        // For the stretched row this is exp(-1 / 1920), because 40 ms at 48 kHz are 1920 samples.
        EXPECT_NEAR (envelope.releaseCoefficient, std::exp (-1.0 / (rate * 0.001 * 10.0 * row.expectedStretch)), 1e-6);
    }
}

namespace
{
// The release coefficient as the release step defines it.
float releaseCoefficientFor (double envelopeRate, float releaseMs)
{
    // The exponential is taken in double and rounded to float only at the end; the test below
    // compares for exact equality, so the order of the roundings counts. A release time of zero or
    // less gives 0 and also avoids a division by zero.
    return releaseMs <= 0.0f ? 0.0f : (float) std::exp (-1.0 / (envelopeRate * releaseMs / 1000.0));
}
} // namespace

// The coefficient is cached for the range of release times that round to it; a release time
// anywhere in that range must give exactly the cached coefficient, at every rate the engine uses.
TEST (GainEnvelope, EveryReleasingStepUsesExactlyTheCoefficientOfItsReleaseTime)
{
    for (auto envelopeRate : { 44100.0, 48000.0, 88200.0, 192000.0, 705600.0, 768000.0, 3072000.0 })
        for (auto releaseMs : { 0.4f, 1.0f, 25.0f, 80.0f, 1000.0f, 2000.0f })
        {
            tarvo::GainEnvelope envelope;
            envelope.prepare (envelopeRate, 64, 1);
            envelope.resize (16, 16);
            envelope.reset();
            envelope.releaseMs = releaseMs;
            envelope.depthFactor = 1.0f;
            // A 5 ms depth smoothing sweeps the release time over its whole stretch quickly.
            envelope.depthCoefficient = (float) std::exp (-1.0 / (envelopeRate * 0.005));

            juce::Random random (3);
            auto widest = 0.0;
            // About one level in fifty is a peak of up to 20 and the rest are 0.5, so the depth
            // and with it the release time keep moving.
            for (int i = 0; i < 20000; ++i)
            {
                const auto before = envelope.cachedReleaseMs;
                envelope.step (random.nextFloat() < 0.02f ? 20.0f * random.nextFloat() : 0.5f);
                const auto t = envelope.cachedReleaseMs;
                // Only steps that changed the release time are checked. NaN compares unequal to
                // everything, itself included, so it needs its own test to be skipped.
                if (std::isnan (t) || t == before)
                    continue;

                ASSERT_EQ (envelope.releaseCoefficient, releaseCoefficientFor (envelopeRate, t))
                    << envelopeRate << " Hz, " << t << " ms";

                // The coefficient grows with the release time, so if both ends of the range round
                // to the same float, everything between them does too.
                const auto low = envelope.releaseRangeLowMs, high = envelope.releaseRangeHighMs;
                ASSERT_TRUE (low <= t && t <= high);
                for (auto inside : { low, high, 0.5f * (low + high) })
                    ASSERT_EQ (releaseCoefficientFor (envelopeRate, inside), envelope.releaseCoefficient)
                        << envelopeRate << " Hz, " << inside << " ms in [" << low << ", " << high << "]";
                // Widest range seen, relative to the release time. Ranges that shrank to a single
                // value would still be correct but would save no exponentials.
                widest = std::max (widest, (double) (high - low) / t);
            }

            // The range is wide enough to spare most exponentials.
            EXPECT_GT (widest, 1e-6) << envelopeRate << " Hz, " << releaseMs << " ms";
        }
}

TEST (GainEnvelope, RunsOfSamplesAndTheRunWithoutTheDepthGiveTheSameGainsAsSingleSteps)
{
    // Three envelopes with the same settings take the same levels by step, process and
    // processWithoutDepth. All keep the depth factor of 0 from makeEnvelope, so the depth cannot
    // influence the gains and the lean run may leave it out.
    auto single = makeEnvelope ({ 56, 56 });
    auto full = makeEnvelope ({ 56, 56 });
    auto lean = makeEnvelope ({ 56, 56 });
    for (auto* envelope : { &single, &full, &lean })
    {
        envelope->target = 0.98f;
        envelope->releaseMs = 25.0f;
    }

    juce::Random random (9);
    std::vector<float> levels (20000);
    for (auto& level : levels)
        level = random.nextFloat() < 0.05f ? 3.0f * random.nextFloat() : 0.5f * random.nextFloat();

    std::vector<float> fullGains (levels.size()), leanGains (levels.size());
    // The 20000 levels make 25 runs of 777 and a last one of 575, so state has to carry over
    // between runs of uneven length.
    for (size_t start = 0; start < levels.size(); start += 777)
    {
        const auto n = (int) std::min ((size_t) 777, levels.size() - start);
        full.process (levels.data() + start, fullGains.data() + start, n);
        lean.processWithoutDepth (levels.data() + start, leanGains.data() + start, n);
    }

    for (size_t i = 0; i < levels.size(); ++i)
    {
        // Exact equality, not a tolerance: the block versions must perform the same float
        // arithmetic as single steps.
        const auto gain = single.step (levels[i]);
        ASSERT_EQ (fullGains[i], gain) << i;
        ASSERT_EQ (leanGains[i], gain) << i;
    }
    EXPECT_EQ (full.depthDb, single.depthDb);
    EXPECT_GT (full.depthDb, 0.0f); // the full run tracks a depth that the lean one never needs
    EXPECT_EQ (lean.depthDb, 0.0f);
}

TEST (GainEnvelope, CopiedStateContinuesExactlyLikeTheOriginal)
{
    auto linked = makeEnvelope ({ 24, 40 });
    auto copy = makeEnvelope ({ 24, 40 });
    linked.target = copy.target = 1.0f;
    juce::Random random (5);
    for (int i = 0; i < 300; ++i)
        linked.step (random.nextFloat() * 3.0f);

    // Both envelopes have the same window and delay, and 300 steps have filled the 40-sample
    // delay, so the copy has to take over pending gains as well as the current one.
    copy.copyStateFrom (linked);
    for (int i = 0; i < 300; ++i)
    {
        // Drawn once into a variable, because a second call to the generator would feed the two
        // envelopes different levels.
        const auto level = random.nextFloat() * 3.0f;
        ASSERT_EQ (linked.step (level), copy.step (level)) << i;
    }
}

TEST (GainEnvelope, OversizedRequestsAreClampedToTheRings)
{
    tarvo::GainEnvelope envelope;
    envelope.prepare (rate, 64, 2);
    envelope.resize (100000, 100000);
    // The window is held to the prepared maximum. The delay must stay strictly below the ring's
    // length, since a ring cannot reach back over its whole length. The steps that follow check
    // that the clamped sizes also run properly.
    EXPECT_LE (envelope.window, 64);
    EXPECT_LT (envelope.delayLine.delay, envelope.delayLine.length);
    envelope.target = 1.0f;
    for (int i = 0; i < 500; ++i)
    {
        const auto g = envelope.step (i % 3 == 0 ? 5.0f : 0.2f);
        ASSERT_TRUE (g > 0.0f && g <= 1.0f);
    }
}

TEST (BoxFilter, AveragesTheLastLengthSamples)
{
    tarvo::BoxFilter box;
    box.prepare (8);
    box.setLength (3);
    // The filter starts out full of ones, so the first zero gives (1 + 1 + 0) / 3. After three
    // zeros the mean is 0, and an input of 0.3 then gives 0.1.
    EXPECT_FLOAT_EQ (box.process (0.0f), 2.0f / 3.0f);
    EXPECT_FLOAT_EQ (box.process (0.0f), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ (box.process (0.0f), 0.0f);
    EXPECT_FLOAT_EQ (box.process (0.3f), 0.1f);
    box.setLength (100);
    // A filter prepared for 8 accepts a length of at most 7; longer requests are shortened to
    // that.
    EXPECT_EQ (box.length, 7);
}

TEST (BoxFilter, TheMeanByReciprocalIsTheRoundedQuotientEvenBesideRoundingBoundaries)
{
    std::mt19937 rng (17);
    std::uniform_int_distribution<int> lengths (1, 6000);
    std::uniform_real_distribution<double> fractions (1.0e-9, 1.0);

    // An ASSERT leaves only the function it stands in, here the lambda, so the loops go on after a
    // failed check.
    auto check = [] (double sum, int length) {
        ASSERT_EQ (tarvo::BoxFilter::meanOf (sum, length, 1.0 / length), (float) (sum / length))
            << sum << " / " << length;
    };

    for (int i = 0; i < 200000; ++i)
    {
        const auto length = lengths (rng);
        check (fractions (rng) * length, length);

        // Right at, and a few units of the last place around, a point halfway between two floats.
        const auto below = (float) fractions (rng);
        // At the midpoint of two neighbouring floats the smallest error in the double result
        // decides which way it rounds. Multiplying by the reciprocal can differ from the division
        // there, which random sums would hardly ever show.
        const auto halfway = 0.5 * ((double) below + (double) std::nextafter (below, 2.0f));
        auto sum = halfway * length;
        // Six steps down, then twelve checks going up, cover the doubles from six below the
        // halfway sum to five above it.
        for (int step = 0; step < 6; ++step)
            sum = std::nextafter (sum, 0.0);
        for (int step = 0; step < 12; ++step, sum = std::nextafter (sum, 1.0e9))
            check (sum, length);
    }
}
