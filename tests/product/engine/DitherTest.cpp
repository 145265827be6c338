/*
 * Renders silence, sines and noise through Dither and judges the output by its statistics, its
 * place on the 16-bit grid and its spectrum. Render bundles the arrays for one channel; input is
 * relative to the ceiling, so the undithered output is input times ceiling. Dither carries its
 * noise from one call to the next, which is why tests reset it before the first render. A table of
 * cases at the end pins when noise shaping applies.
 */
#include "product/engine/Dither.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;
constexpr float ceilingGain = 0.891251f; // -1 dB
constexpr float lsb24 = 1.0f / 8388608.0f;
constexpr float lsb16 = 1.0f / 32768.0f;

/** One channel's input, ceiling and fade arrays and the output of a render. */
struct Render
{
    // Starts as silence under a constant ceiling with a fade of 1, so a test only fills in the
    // input it needs.
    explicit Render (int n)
        : input ((size_t) n, 0.0f), ceiling ((size_t) n, ceilingGain), fade ((size_t) n, 1.0f),
          output ((size_t) n, 0.0f)
    {}

    // Handles one channel as a single block. It does not reset the dither, so repeated runs on one
    // object continue its noise.
    void run (tarvo::Dither& dither, int channel, int ditherIndex, float noiseShaping, double sampleRate)
    {
        dither.process (channel, input.data(), ceiling.data(), fade.data(), output.data(), (int) input.size(),
                        ditherIndex, noiseShaping, sampleRate);
    }

    /** A ceiling-normalised sine (1.0 is the ceiling) at the given peak. */
    void sine (double frequency, double sampleRate, double peak)
    {
        for (size_t i = 0; i < input.size(); ++i)
            input[i] = (float) (peak * std::sin (2.0 * pi * frequency * (double) i / sampleRate));
    }

    std::vector<float> input, ceiling, fade, output;
};

/** Power of x at one frequency (Goertzel), normalised per sample. */
double powerAt (const std::vector<double>& x, double frequency, double sampleRate)
{
    // Each step keeps only the last two values of a resonator tuned to w; the closing formula
    // turns them into the squared magnitude. Dividing by the length makes white noise of variance
    // v read about v at any frequency, so results compare directly with a variance.
    const auto w = 2.0 * pi * frequency / sampleRate;
    const auto coeff = 2.0 * std::cos (w);
    double s1 = 0.0, s2 = 0.0;
    for (auto v : x)
    {
        const auto s = v + coeff * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return (s1 * s1 + s2 * s2 - coeff * s1 * s2) / (double) x.size();
}

/** Mean noise power (output minus the undithered level) around a few frequencies. */
double bandNoisePower (const Render& r, std::initializer_list<double> frequencies, double sampleRate)
{
    std::vector<double> noise (r.output.size());
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = (double) r.output[i] - (double) (r.ceiling[i] * r.input[i]);
    // Leaves out the fade, which Render holds at 1, and holds only for input that stays under the
    // ceiling; clamping would be counted as noise.
    double sum = 0.0;
    // A single frequency of a noise signal scatters widely, so several neighbours are averaged.
    for (auto f : frequencies)
        sum += powerAt (noise, f, sampleRate);
    return sum / (double) frequencies.size();
}

bool onThe16BitGrid (float x)
{
    // Scaling by 2^15 is exact, so a grid value gives a whole number: 3 / 32768 gives 3 and
    // passes, while 3.5 / 32768 gives 3.5 and fails.
    const auto scaled = (double) x * 32768.0;
    return scaled == std::round (scaled);
}

struct RuleCase
{
    int ditherIndex;
    float noiseShaping;
    double sampleRate;
    bool expected;
};

class DitherNoiseShapingRule : public ::testing::TestWithParam<RuleCase>
{};
} // namespace

TEST (Dither, OffKeepsSilenceExactAndNeverExceedsTheCeiling)
{
    tarvo::Dither dither;
    dither.reset();
    Render silence (4096);
    // The noise shaping switch is on here and must have no effect while dither is off.
    silence.run (dither, 0, tarvo::Dither::off, 1.0f, 44100.0);
    for (auto y : silence.output)
        ASSERT_EQ (y, 0.0f);

    Render loud (4096);
    // Peaks at three times the ceiling, so the limit is held by the clamp and not by a quiet
    // signal.
    loud.sine (1000.0, 44100.0, 3.0);
    loud.run (dither, 1, tarvo::Dither::off, 0.0f, 44100.0);
    for (auto y : loud.output)
        ASSERT_LE (std::abs (y), ceilingGain);
}

TEST (Dither, TwentyFourBitsAddsTriangularNoiseBelowOneLsb)
{
    tarvo::Dither dither;
    dither.reset();
    // With 65536 independent samples the mean has a standard error of about 0.408 / 256 = 0.0016
    // lsb, well inside the 0.01 allowed below.
    Render silence (1 << 16);
    silence.run (dither, 0, tarvo::Dither::bits24, 0.0f, 48000.0);

    double sum = 0.0, sumSquares = 0.0;
    int nonZero = 0, inner = 0;
    for (auto y : silence.output)
    {
        ASSERT_LT (std::abs (y), lsb24);
        nonZero += y != 0.0f ? 1 : 0;
        inner += std::abs (y) < 0.5f * lsb24 ? 1 : 0;
        sum += y / lsb24;
        sumSquares += (double) (y / lsb24) * (y / lsb24);
    }
    const auto n = (double) silence.output.size();
    EXPECT_GT (nonZero, (int) (0.99 * n));
    EXPECT_NEAR (sum / n, 0.0, 0.01);
    EXPECT_NEAR (sumSquares / n, 1.0 / 6.0, 0.005) << "the variance of a triangle over -1..1 lsb";
    // Each tail beyond half the width holds 0.5 * 0.5^2 = 0.125, which leaves 0.75 in the middle.
    // Flat noise over the same range would give 0.5.
    EXPECT_NEAR (inner / n, 0.75, 0.01) << "three quarters of a triangle lie within half its width";
}

TEST (Dither, SixteenBitsWithNoiseShapingAt44kHzLandsOnTheGridUnderTheCeiling)
{
    tarvo::Dither dither;
    dither.reset();
    Render r (1 << 15);
    r.sine (997.0, 44100.0, 1.2); // pushed into the clamp
    r.run (dither, 0, tarvo::Dither::bits16, 1.0f, 44100.0);

    // The highest grid step under the ceiling: 0.891251 * 32768 is about 29204.5, so the limit is
    // step 29204. Rounding to nearest would pick 29205 and exceed the ceiling. The cap of 32767 is
    // the largest positive 16-bit value and matters for a ceiling of 1.
    const auto limit = (float) (std::min (32767.0, std::floor ((double) ceilingGain * 32768.0)) / 32768.0);
    for (auto y : r.output)
    {
        ASSERT_TRUE (onThe16BitGrid (y)) << y;
        ASSERT_LE (std::abs (y), limit);
    }
}

TEST (Dither, SixteenBitsAt96kHzUsesPlainTriangularDither)
{
    tarvo::Dither dither;
    dither.reset();
    Render r (8192);
    r.sine (1000.0, 96000.0, 0.5);
    // Noise shaping is requested, but the 96 kHz rate rules it out.
    r.run (dither, 0, tarvo::Dither::bits16, 1.0f, 96000.0);

    int offGrid = 0;
    for (size_t i = 0; i < r.output.size(); ++i)
    {
        offGrid += onThe16BitGrid (r.output[i]) ? 0 : 1;
        // Triangular noise alone stays under one lsb; a rounding step on top could add up to half
        // an lsb more.
        ASSERT_LT (std::abs (r.output[i] - r.ceiling[i] * r.input[i]), lsb16);
    }
    EXPECT_GT (offGrid, (int) r.output.size() * 9 / 10) << "plain dither is not quantised";
}

TEST (Dither, NoiseShapingMovesTheNoiseOutOfTheMidrangeIntoTheTop)
{
    constexpr double rate = 44100.0;
    const auto render = [&] (float noiseShaping)
    {
        // A fresh dither and a fixed random seed make the result repeatable. The input stays
        // within 0.125 of zero, far from the clamp, so the measured difference is dither noise and
        // rounding alone.
        tarvo::Dither dither;
        dither.reset();
        Render r (1 << 15);
        juce::Random random (5);
        for (auto& x : r.input)
            x = 0.25f * (random.nextFloat() - 0.5f);
        r.run (dither, 0, tarvo::Dither::bits16, noiseShaping, rate);
        return r;
    };

    // Unshaped TPDF plus rounding would give white noise of lsb^2 / 4 (lsb^2 / 6 + lsb^2 / 12);
    // shaped, it must sit well below that where the ear is most sensitive and above it near the
    // top of the band.
    const auto shaped = render (1.0f);
    const auto white = 3.0 * (double) lsb16 * (double) lsb16 / 12.0; // TPDF plus rounding, per bin
    const auto midrange = bandNoisePower (shaped, { 2000.0, 3000.0, 4000.0 }, rate);
    const auto top = bandNoisePower (shaped, { 17000.0, 18000.0, 19000.0 }, rate);

    // Ten decibels is a factor of ten in power: the midrange must fall below 0.025 lsb^2 and the
    // top must rise above 2.5 lsb^2, against 0.25 for white noise.
    EXPECT_LT (10.0 * std::log10 (midrange / white), -10.0);
    EXPECT_GT (10.0 * std::log10 (top / white), 10.0);
}

TEST (Dither, RendersAfterAResetAreIdentical)
{
    const auto render = [] (tarvo::Dither& dither, int ditherIndex, float noiseShaping)
    {
        Render left (3000), right (3000);
        left.sine (440.0, 44100.0, 0.7);
        right.sine (660.0, 44100.0, 0.7);
        left.run (dither, 0, ditherIndex, noiseShaping, 44100.0);
        right.run (dither, 1, ditherIndex, noiseShaping, 44100.0);
        // Both channels go into one result, so state that a reset missed in either of them breaks
        // the comparison.
        left.output.insert (left.output.end(), right.output.begin(), right.output.end());
        return left.output;
    };

    for (const auto& [index, shaping] : { std::pair { 1, 0.0f }, std::pair { 2, 0.0f }, std::pair { 2, 1.0f } })
    {
        tarvo::Dither dither;
        dither.reset();
        const auto first = render (dither, index, shaping);
        // No reset comes before this render. It must differ from the first, or the equality after
        // the reset would prove nothing.
        const auto carriedOn = render (dither, index, shaping);
        dither.reset();
        const auto second = render (dither, index, shaping);

        EXPECT_EQ (first, second) << "dither " << index << " shaping " << shaping;
        EXPECT_NE (first, carriedOn) << "without a reset the noise carries on";
    }
}

TEST (Dither, ProcessNeverAllocates)
{
    tarvo::Dither dither;
    dither.reset();
    Render r (512);
    r.sine (1000.0, 44100.0, 0.9);
    halvex::test::AllocationCounter allocations;
    // Shaping is on at 44.1 kHz for all three settings, so index 2 runs through the noise shaping
    // path as well.
    for (int index = 0; index <= 2; ++index)
        r.run (dither, 0, index, 1.0f, 44100.0);
    EXPECT_EQ (allocations.allocations(), 0);
}

TEST_P (DitherNoiseShapingRule, AppliesOnlyAt16BitsWithTheSwitchOnBelow50kHz)
{
    const auto& c = GetParam();
    EXPECT_EQ (tarvo::Dither::usesNoiseShaping (c.ditherIndex, c.noiseShaping, c.sampleRate), c.expected);
}

// Pairs of cases sit on either side of each limit: 0.5 counts as on and 0.49 as off, 49999 Hz is
// shaped and 50000 Hz is not. The last two hold the switch and rate fixed, so only the dither
// index turns shaping off.
INSTANTIATE_TEST_SUITE_P (Dither, DitherNoiseShapingRule,
                          ::testing::Values (RuleCase { 2, 1.0f, 44100.0, true }, RuleCase { 2, 0.5f, 48000.0, true },
                                             RuleCase { 2, 1.0f, 49999.0, true }, RuleCase { 2, 1.0f, 50000.0, false },
                                             RuleCase { 2, 1.0f, 96000.0, false },
                                             RuleCase { 2, 0.49f, 44100.0, false },
                                             RuleCase { 1, 1.0f, 44100.0, false },
                                             RuleCase { 0, 1.0f, 44100.0, false }));
