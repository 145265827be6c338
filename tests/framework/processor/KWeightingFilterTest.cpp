/*
 * Checks the K-weighting filter through its coefficients, its state and its measured response.
 * Each test builds its own filter and normally calls designKWeighting for a sample rate before
 * feeding samples; the pass-through test leaves the design out on purpose. The response cases
 * drive steady sines through the designed filter and compare the power ratio in dB with an
 * expected value and tolerance.
 */
#include "framework/processor/KWeightingFilter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;

/** Gain in dB of a steady sine through the filter on one channel, after the filter settled. */
double measuredGainDb (varnel::KWeightingFilter& filter, int channel, double sampleRate, double frequency)
{
    const auto settle = (int) sampleRate;                             // 1 s
    // Whole periods keep the mean of the squared sine free of a part-cycle error. At 10 Hz the
    // count is ceil (5) = 5 periods, which at 48 kHz makes 24000 samples, or 0.5 s.
    const auto periods = std::max (1.0, std::ceil (0.5 * frequency)); // >= 0.5 s
    const auto measure = (int) std::lround (periods * sampleRate / frequency);
    double inPower = 0.0, outPower = 0.0;

    for (int i = 0; i < settle + measure; ++i)
    {
        const auto x = std::sin (2.0 * pi * frequency * i / sampleRate);
        const auto y = filter.processSample (channel, x);
        // Samples of the first second still run through the filter but are not summed, so the
        // start-up transient stays out of the ratio.
        if (i >= settle)
        {
            inPower += x * x;
            outPower += y * y;
        }
    }
    // Both sums cover the same samples, so the sample count cancels and no mean is needed. Powers
    // take a factor of 10, not 20.
    return 10.0 * std::log10 (outPower / inPower);
}

struct ResponseCase
{
    double sampleRate;
    double frequency;
    double expectedDb;
    double toleranceDb;
};

class KWeightingResponse : public ::testing::TestWithParam<ResponseCase>
{};
} // namespace

TEST (KWeightingFilter, MatchesTheTabulated48kHzCoefficients)
{
    varnel::KWeightingFilter filter;
    varnel::designKWeighting (filter, 48000.0);

    constexpr double tolerance = 1e-10;
    EXPECT_NEAR (filter.stage1.b0, 1.53512485958697, tolerance);
    EXPECT_NEAR (filter.stage1.b1, -2.69169618940638, tolerance);
    EXPECT_NEAR (filter.stage1.b2, 1.19839281085285, tolerance);
    EXPECT_NEAR (filter.stage1.a1, -1.69065929318241, tolerance);
    EXPECT_NEAR (filter.stage1.a2, 0.73248077421585, tolerance);
    // The second stage's numerator is compared exactly, without the tolerance used for the other
    // coefficients.
    EXPECT_EQ (filter.stage2.b0, 1.0);
    EXPECT_EQ (filter.stage2.b1, -2.0);
    EXPECT_EQ (filter.stage2.b2, 1.0);
    EXPECT_NEAR (filter.stage2.a1, -1.99004745483398, tolerance);
    EXPECT_NEAR (filter.stage2.a2, 0.99007225036621, tolerance);
}

TEST (KWeightingFilter, PassesTheSignalThroughUntilDesigned)
{
    varnel::KWeightingFilter filter;
    juce::Random random (17);

    for (int i = 0; i < 1000; ++i)
    {
        // Maps [0, 1) to [-1, 1) in double; the exact comparison below allows no rounding in the
        // pass-through, on either channel.
        const auto x = (double) random.nextFloat() * 2.0 - 1.0;
        ASSERT_EQ (filter.processSample (i % 2, x), x);
    }
}

TEST (KWeightingFilter, DesignClearsTheStateAndChannelsStayIndependent)
{
    varnel::KWeightingFilter filter;
    varnel::designKWeighting (filter, 48000.0);

    for (int i = 0; i < 100; ++i)
        filter.processSample (0, 1.0);
    EXPECT_EQ (filter.processSample (1, 0.0), 0.0) << "channel 1 must not see channel 0's signal";

    // Channel 0 still holds state from its 100 ones; a zero input returns exactly zero only if the
    // design cleared it.
    varnel::designKWeighting (filter, 44100.0);
    EXPECT_EQ (filter.processSample (0, 0.0), 0.0) << "a new design starts from rest";

    for (int i = 0; i < 100; ++i)
        filter.processSample (1, 1.0);
    filter.reset();
    EXPECT_EQ (filter.processSample (1, 0.0), 0.0);
}

TEST_P (KWeightingResponse, FollowsTheAnalogueDesignAtEveryRate)
{
    const auto& c = GetParam();
    varnel::KWeightingFilter filter;
    varnel::designKWeighting (filter, c.sampleRate);

    EXPECT_NEAR (measuredGainDb (filter, 0, c.sampleRate, c.frequency), c.expectedDb, c.toleranceDb);
    EXPECT_NEAR (measuredGainDb (filter, 1, c.sampleRate, c.frequency), c.expectedDb, c.toleranceDb);
}

// 1 kHz: the +0.69 dB that the -0.691 loudness offset removes; 10 kHz: the +4 dB shelf;
// 20 Hz and 10 Hz: the RLB high-pass.
INSTANTIATE_TEST_SUITE_P (
    KWeightingFilter, KWeightingResponse,
    ::testing::Values (ResponseCase { 48000.0, 1000.0, 0.69, 0.03 }, ResponseCase { 44100.0, 1000.0, 0.69, 0.03 },
                       ResponseCase { 96000.0, 1000.0, 0.69, 0.03 }, ResponseCase { 192000.0, 1000.0, 0.69, 0.03 },
                       ResponseCase { 48000.0, 10000.0, 4.04, 0.05 }, ResponseCase { 44100.0, 10000.0, 4.04, 0.05 },
                       ResponseCase { 96000.0, 10000.0, 4.04, 0.05 }, ResponseCase { 48000.0, 20.0, -13.3, 0.1 },
                       ResponseCase { 44100.0, 20.0, -13.3, 0.1 }, ResponseCase { 96000.0, 20.0, -13.3, 0.1 },
                       ResponseCase { 48000.0, 10.0, -23.8, 0.1 }));
