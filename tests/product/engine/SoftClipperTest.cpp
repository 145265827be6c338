/*
 * Checks a soft clipper against known values in two modes: a memoryless curve that leaves samples
 * inside the knee alone and levels off above it, and an antiderivative-based mode that adds an
 * averaged residual to the input of one sample earlier. The residual is the curve minus its input,
 * so it is zero inside the knee. Tests of the second mode run a short signal through runAdaa,
 * where output i belongs to input i - 1. Each channel's previous input is state of its own: reset
 * sets the level the averaging starts from but leaves that input in place.
 */
#include "product/engine/SoftClipper.h"
#include "tests/support/AllocationCounter.h"

#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
// In decibels this is 20 * log10 (1.2589254) = 2, the level that large inputs approach.
constexpr float curveLimit = 1.2589254f; // 10^(1/10)

std::vector<float> runAdaa (tarvo::SoftClipper& clipper, const std::vector<float>& input, int channel = 0)
{
    std::vector<float> output;
    for (auto x : input)
        output.push_back (clipper.processAdaa (channel, x));
    return output;
}

double curve (double v) { return v + tarvo::clipResidual (v); }
} // namespace

TEST (SoftClipper, InputsWithinTheKneePassUnchangedInBothModes)
{
    // Random values can miss the ends of the range, so the first two samples are set to them; they
    // too must come back bit for bit.
    auto input = halvex::test::seededNoise (500, 17, -0.8812f, 0.8812f);
    input[0] = 0.8812f;
    input[1] = -0.8812f;

    for (auto x : input)
        ASSERT_EQ (tarvo::SoftClipper::processKnee (x), x);

    tarvo::SoftClipper clipper;
    clipper.reset (0.0f);
    const auto output = runAdaa (clipper, input);

    // A new clipper has zero as its previous input, so the one-sample delay starts with 0.
    EXPECT_EQ (output[0], 0.0f);
    for (size_t i = 1; i < input.size(); ++i)
        ASSERT_EQ (output[i], input[i - 1]) << i;
}

TEST (SoftClipper, KneeModeFollowsTheCurveTowardsTwoDecibelsOver)
{
    struct Case
    {
        float input, expected, tolerance;
    };
    const Case cases[] = { { 2.0f, 1.25691f, 1e-5f },
                           { -2.0f, -1.25691f, 1e-5f },
                           { 1.5f, 1.23144f, 1e-5f },
                           { 100.0f, curveLimit, 1e-6f },
                           { -1.0e6f, -curveLimit, 1e-6f } };

    for (const auto& c : cases)
        EXPECT_NEAR (tarvo::SoftClipper::processKnee (c.input), c.expected, c.tolerance) << c.input;

    // Continuous with slope 1 at the knee.
    const auto knee = (float) tarvo::SoftClipper::knee;
    // An input 0.001 past the knee may come out at most 0.00001 away from itself, so a jump at the
    // knee or a slope more than about 1% off fails here.
    EXPECT_NEAR (tarvo::SoftClipper::processKnee (knee + 1e-3f), knee + 1e-3f, 1e-5f);
}

TEST (SoftClipper, AntiderivativesDifferentiateToTheLowerOrder)
{
    constexpr double h = 1e-5;

    for (double v : { -40.0, -3.0, -1.2, -0.9, 0.5, 0.9, 1.0, 1.2, 2.0, 5.0, 40.0 })
    {
        const auto dR1 = (tarvo::clipResidualAd1 (v + h) - tarvo::clipResidualAd1 (v - h)) / (2.0 * h);
        const auto dR2 = (tarvo::clipResidualAd2 (v + h) - tarvo::clipResidualAd2 (v - h)) / (2.0 * h);
        // The residual grows like |v| and its first antiderivative like v * v, so the allowed
        // error grows with them: at v = 40 it is 4e-5 here and 1.6e-3 in the next check.
        EXPECT_NEAR (dR1, tarvo::clipResidual (v), 1e-6 * std::max (1.0, std::abs (v))) << v;
        EXPECT_NEAR (dR2, tarvo::clipResidualAd1 (v), 1e-6 * std::max (1.0, v * v)) << v;
    }

    EXPECT_EQ (tarvo::clipResidualAd1 (0.8), 0.0);
    EXPECT_EQ (tarvo::clipResidualAd2 (-0.8), 0.0);
    // The residual is odd, so its first antiderivative is even and the second odd again.
    EXPECT_EQ (tarvo::clipResidualAd1 (-2.0), tarvo::clipResidualAd1 (2.0)) << "R1 is even";
    EXPECT_EQ (tarvo::clipResidualAd2 (-2.0), -tarvo::clipResidualAd2 (2.0)) << "R2 is odd";
}

TEST (SoftClipper, AdaaStepFromRestSettlesOnTheCurve)
{
    tarvo::SoftClipper clipper;
    clipper.reset (0.0f);
    const auto output = runAdaa (clipper, std::vector<float> (8, 2.0f));

    // The residual at 2 is 1.25691 - 2 = -0.7431, but it arrives in steps as the zeros leave the
    // averaging: output 0 is 0 - 0.0428, output 1 is 2 - 0.2590, and from output 2 on the full
    // value applies.
    EXPECT_NEAR (output[0], -0.0428f, 1e-4f);
    EXPECT_NEAR (output[1], 1.7410f, 1e-4f);
    for (size_t i = 2; i < output.size(); ++i)
        EXPECT_NEAR (output[i], 1.25691f, 1e-5f) << i;
}

TEST (SoftClipper, AdaaConstantAboveTheKneeGivesExactlyTheCurveValue)
{
    for (float level : { 0.95f, 1.5f, 2.0f, -3.0f, 10.0f })
    {
        tarvo::SoftClipper clipper;
        // Starting the averaging at the level itself removes the settling seen after a step. The
        // previous input is still 0, which is why the comparison below begins at output 1.
        clipper.reset (level);
        const auto output = runAdaa (clipper, std::vector<float> (6, level));

        // The residual is rounded to float before the level is added; the exact comparison depends
        // on this order of rounding.
        const auto expected = (float) tarvo::clipResidual ((double) level) + level;
        for (size_t i = 1; i < output.size(); ++i)
            EXPECT_EQ (output[i], expected) << level << " sample " << i;
        EXPECT_NEAR (expected, curve (level), 1e-6) << level;
    }
}

TEST (SoftClipper, AdaaAveragesTheResidualOverAHalfRateSwing)
{
    tarvo::SoftClipper clipper;
    clipper.reset (0.0f);
    std::vector<float> input;
    for (int i = 0; i < 16; ++i)
        input.push_back (i % 2 == 0 ? 1.5f : -1.5f);

    // The curve alone would give 1.2314 for 1.5. Here 1.5 stands between two samples of -1.5,
    // where the residual is positive, so the average comes out at about +0.031 and the output
    // slightly above the input.
    const auto output = runAdaa (clipper, input);

    // Output i belongs to input i - 1.
    for (size_t i = 3; i < output.size(); ++i)
        EXPECT_NEAR (output[i], input[i - 1] > 0 ? 1.531f : -1.531f, 1e-3f) << i;
}

TEST (SoftClipper, ResetToZeroThenSilenceGivesExactZeros)
{
    tarvo::SoftClipper clipper;
    runAdaa (clipper, { 3.0f, -2.0f, 1.7f });
    // Without this call the first output would still carry 1.7, the last input, because reset does
    // not clear it.
    clipper.clearPreviousInputs();
    clipper.reset (0.0f);

    for (auto y : runAdaa (clipper, std::vector<float> (10, 0.0f)))
        EXPECT_EQ (y, 0.0f);
}

TEST (SoftClipper, ResetKeepsThePreviousInputAndChannelsAreIndependent)
{
    tarvo::SoftClipper clipper;
    clipper.processAdaa (1, 0.25f);
    clipper.reset (0.0f);
    EXPECT_EQ (clipper.channels[1].previousInput, 0.25f);
    EXPECT_EQ (clipper.channels[0].previousInput, 0.0f);
    EXPECT_EQ (clipper.processAdaa (1, 0.0f), 0.25f);

    clipper.clear();
    EXPECT_EQ (clipper.channels[1].previousInput, 0.0f);
}

// The sanitised signal reaches at most 1e6; jumps of that size must not overflow or divide by zero.
// (The values themselves follow the residual form: only the residual is averaged over the swing.)
TEST (SoftClipper, ExtremeInputsStayFinite)
{
    // The signals hold equal neighbours, values that return after two samples, swings across the
    // whole range, and small differences between large values, the cases that strain quotients of
    // differences.
    const std::vector<std::vector<float>> signals = {
        { 0.0f, 1.0e6f, 1.0e6f, 1.0e6f, 1.0e6f },
        { 1.0e6f, -1.0e6f, 1.0e6f, -1.0e6f, 1.0e6f },
        { -1.0e6f, 0.0f, 1.0e6f, 0.9f, 1.0e6f },
        { 1.0e6f, 1.0e6f + 64.0f, 1.0e6f, 1.0e6f - 64.0f, 1.0e6f },
    };

    for (size_t s = 0; s < signals.size(); ++s)
    {
        tarvo::SoftClipper clipper;
        clipper.reset (0.0f);

        for (auto y : runAdaa (clipper, signals[s]))
            EXPECT_TRUE (std::isfinite (y)) << s;

        for (auto x : signals[s])
            EXPECT_TRUE (std::isfinite (tarvo::SoftClipper::processKnee (x)));
    }
}

TEST (SoftClipper, ProcessingNeverAllocates)
{
    tarvo::SoftClipper clipper;
    // Armed only after the clipper is built, so that construction is not counted.
    halvex::test::AllocationCounter allocations;
    float sink = 0.0f;

    clipper.reset (0.0f);
    for (int i = 0; i < 64; ++i)
    {
        const auto x = 3.0f * std::sin (0.3f * (float) i);
        sink += clipper.processAdaa (i % 2, x) + tarvo::SoftClipper::processKnee (x);
    }
    clipper.clearPreviousInputs();
    clipper.clear();

    EXPECT_EQ (allocations.allocations(), 0);
    EXPECT_TRUE (std::isfinite (sink));
}
