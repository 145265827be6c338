/*
 * Checks the lowpass from the outside, by running sines, impulses and noise through it, and from
 * the inside, by looking at its section coefficients. A filter is designed for a host rate and an
 * oversampling factor, then processes buffers in place and keeps its state between calls until
 * reset() or the next design(). The static groupDelay() takes the host rate and the rate the
 * filter really runs at, and must agree with what the processed impulse shows. Several tests share
 * one table of rates, where the cutoff follows the host rate and not the factor.
 */
#include "product/engine/ClipLowpass.h"
#include "tests/support/AllocationCounter.h"

#include "tests/support/Signals.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
struct RateCase
{
    double hostRate;
    int factor;
    double cutoff;
};

// In each of these cases the cutoff lies below half the running rate, so the filter is active. The
// tightest is 44100 x1, with 20000 against 22050.
const RateCase rateCases[] = { { 44100.0, 1, 20000.0 }, { 44100.0, 2, 20000.0 },  { 48000.0, 1, 20000.0 },
                               { 48000.0, 4, 20000.0 }, { 48000.0, 16, 20000.0 }, { 88200.0, 1, 23500.0 },
                               { 96000.0, 2, 23500.0 }, { 192000.0, 1, 23500.0 } };

// Steady-state level in dB of a sine of `frequency` through the filter at `rate` (least-squares
// fit of sine and cosine after the transient, so the window need not hold whole cycles).
double levelDb (tarvo::ClipLowpass& filter, double frequency, double rate)
{
    // The first 8192 samples let the transient die away; only the second 8192 are measured.
    constexpr int settle = 8192;
    constexpr int measure = 8192;
    std::vector<float> left (settle + measure);
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (double) i / rate);

    // A null right channel selects one-channel processing, and the result replaces the input.
    filter.process (left.data(), nullptr, (int) left.size());

    // Sums for fitting y = a * sin + b * cos: three products of the two reference waves and two of
    // the output with each wave.
    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
    for (int i = settle; i < settle + measure; ++i)
    {
        const auto phase = juce::MathConstants<double>::twoPi * frequency * (double) i / rate;
        const auto s = std::sin (phase), c = std::cos (phase), y = (double) left[(size_t) i];
        ss += s * s;
        cc += c * c;
        sc += s * c;
        ys += y * s;
        yc += y * c;
    }

    // Solves the two normal equations by Cramer's rule. The filter's phase shift only moves weight
    // between a and b, so sqrt(a^2 + b^2) is the amplitude at any phase; 0.7071 gives -3.01 dB.
    const auto det = ss * cc - sc * sc;
    const auto a = (ys * cc - yc * sc) / det;
    const auto b = (yc * ss - ys * sc) / det;
    return 20.0 * std::log10 (std::sqrt (a * a + b * b));
}
} // namespace

TEST (ClipLowpass, GroupDelayAtZeroHertz)
{
    struct Case
    {
        double hostRate;
        int factor;
        double expected;
    };
    // Delays are in samples at the running rate, so they grow with the factor while the time
    // hardly moves: 7.550 samples at 192 kHz is about 39 microseconds, and 31.257 at 768 kHz about
    // 41.
    const Case cases[] = { { 44100.0, 1, 0.377 },
                           { 48000.0, 1, 0.687 },
                           { 48000.0, 4, 7.550 },
                           { 48000.0, 16, 31.257 },
                           { 96000.0, 2, 6.333 } };

    for (const auto& c : cases)
        EXPECT_NEAR (tarvo::ClipLowpass::groupDelay (c.hostRate, c.hostRate * c.factor), c.expected, 0.001)
            << c.hostRate << " x" << c.factor;
}

TEST (ClipLowpass, ImpulseResponseCentroidEqualsTheReportedGroupDelay)
{
    for (const auto& c : rateCases)
    {
        tarvo::ClipLowpass filter;
        filter.design (c.hostRate, c.factor);

        // Long enough for the tail to fade out, since a response cut short would pull both sums
        // off.
        std::vector<float> response (16384, 0.0f);
        response[0] = 1.0f;
        filter.process (response.data(), nullptr, (int) response.size());

        // The sum of the response is the gain at zero hertz, and its centre of gravity is the
        // group delay there. A response of 0.5 at samples 0 and 1 would have sum 1 and moment 0.5,
        // hence a delay of half a sample.
        double sum = 0.0, moment = 0.0;
        for (size_t n = 0; n < response.size(); ++n)
        {
            sum += response[n];
            moment += (double) n * response[n];
        }

        EXPECT_NEAR (sum, 1.0, 1e-4) << c.hostRate << " x" << c.factor;
        EXPECT_NEAR (moment / sum, tarvo::ClipLowpass::groupDelay (c.hostRate, c.hostRate * c.factor), 1e-3)
            << c.hostRate << " x" << c.factor;
    }
}

TEST (ClipLowpass, ThreeDecibelsDownAtTheCutoffAndFlatAtOneKilohertz)
{
    for (const auto& c : rateCases)
    {
        const auto rate = c.hostRate * c.factor;
        tarvo::ClipLowpass filter;

        filter.design (c.hostRate, c.factor);
        // Half power at the cutoff: 20 * log10(1 / sqrt(2)) = -3.0103 dB.
        EXPECT_NEAR (levelDb (filter, c.cutoff, rate), -3.0103, 0.005) << c.hostRate << " x" << c.factor;

        // The first measurement leaves the cutoff sine in the filter's state; designing again
        // clears it, so the second starts from rest.
        filter.design (c.hostRate, c.factor);
        EXPECT_NEAR (levelDb (filter, 1000.0, rate), 0.0, 0.01) << c.hostRate << " x" << c.factor;
    }
}

TEST (ClipLowpass, EverySectionIsStableAndACutoffAtNyquistPassesThrough)
{
    struct Case
    {
        double hostRate;
        int factor;
        bool passThrough;
    };
    // The cases close in on the limit: at 40000 x1 Nyquist is exactly 20000 and the filter steps
    // aside, at 40001 it is 20000.5 and the filter works. Doubling 40000 also brings it back,
    // because the running rate counts.
    const Case cases[] = { { 40000.0, 1, true },   { 40000.0, 2, false }, { 40001.0, 1, false }, { 44100.0, 1, false },
                           { 48000.0, 16, false }, { 96000.0, 1, false }, { 32000.0, 1, true } };

    for (const auto& c : cases)
    {
        tarvo::ClipLowpass filter;
        filter.design (c.hostRate, c.factor);

        // Poles strictly inside the unit circle: the biquad stability triangle.
        for (const auto& s : filter.sections)
        {
            // The second condition also keeps a2 above -1. A double pole at 0.9 gives a1 = -1.8
            // and a2 = 0.81, which just passes with 1.8 < 1.81. Pass-through cases must meet both
            // conditions too.
            EXPECT_LT (s.a2, 1.0) << c.hostRate << " x" << c.factor;
            EXPECT_LT (std::abs (s.a1), 1.0 + s.a2) << c.hostRate << " x" << c.factor;
        }

        const auto signal = halvex::test::seededNoise (256, 23);
        auto output = signal;
        filter.process (output.data(), nullptr, (int) output.size());

        const auto delay = tarvo::ClipLowpass::groupDelay (c.hostRate, c.hostRate * c.factor);
        if (c.passThrough)
        {
            // Exact equality, with no tolerance: passing through must not change a single bit of
            // the samples' values, and the reported delay must be zero to match.
            EXPECT_EQ (output, signal) << c.hostRate << " x" << c.factor;
            EXPECT_EQ (delay, 0.0) << c.hostRate << " x" << c.factor;
        }
        else
        {
            EXPECT_NE (output, signal) << c.hostRate << " x" << c.factor;
            EXPECT_GT (delay, 0.0) << c.hostRate << " x" << c.factor;
        }
    }
}

TEST (ClipLowpass, PassesSignalUntouchedUntilDesigned)
{
    std::vector<float> left { 0.5f, -1.0f, 0.25f, 2.0f }, right { 1.0f, 0.0f, -0.75f, 3.0f };
    const auto leftCopy = left, rightCopy = right;

    tarvo::ClipLowpass filter;
    filter.process (left.data(), right.data(), 4);
    EXPECT_EQ (left, leftCopy);
    EXPECT_EQ (right, rightCopy);
}

TEST (ClipLowpass, StereoPassEqualsTheOneChannelPathPerChannel)
{
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> dist (-1.5f, 1.5f);
    std::vector<float> left (300), right (300);
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = dist (rng);
        right[i] = dist (rng);
    }

    tarvo::ClipLowpass stereo, single;
    stereo.design (48000.0, 2);
    single.design (48000.0, 2);

    std::vector<float> expectedLeft, expectedRight;
    for (size_t i = 0; i < left.size(); ++i)
    {
        // One filter serves both channels in turn, so state leaking from channel 0 into channel 1
        // would show as a difference.
        expectedLeft.push_back (single.processSample (0, left[i]));
        expectedRight.push_back (single.processSample (1, right[i]));
    }

    // Two blocks of unequal length check that the state carries over the block border; restarting
    // at sample 100 would break the match.
    stereo.process (left.data(), right.data(), 100);
    stereo.process (left.data() + 100, right.data() + 100, 200);
    EXPECT_EQ (left, expectedLeft);
    EXPECT_EQ (right, expectedRight);
}

TEST (ClipLowpass, DesignAndResetClearTheState)
{
    std::vector<float> impulse (64, 0.0f);
    impulse[0] = 1.0f;

    tarvo::ClipLowpass reference;
    reference.design (96000.0, 1);
    auto expected = impulse;
    reference.process (expected.data(), nullptr, 64);

    for (bool redesign : { true, false })
    {
        tarvo::ClipLowpass filter;
        filter.design (96000.0, 1);
        // Leaves both state and output far from rest before the clearing step. The later
        // comparison with a fresh filter also proves that reset() keeps the coefficients.
        std::vector<float> noise (50, 0.7f);
        filter.process (noise.data(), nullptr, 50);

        if (redesign)
            filter.design (96000.0, 1);
        else
            filter.reset();

        auto output = impulse;
        filter.process (output.data(), nullptr, 64);
        EXPECT_EQ (output, expected) << (redesign ? "design" : "reset");
    }
}

TEST (ClipLowpass, DesignAndProcessingNeverAllocate)
{
    std::vector<float> left (128, 0.5f), right (128, -0.5f);
    tarvo::ClipLowpass filter;
    // The buffers are created before the counter, so their own allocations stay out of the count.
    halvex::test::AllocationCounter allocations;

    for (const auto& c : rateCases)
    {
        filter.design (c.hostRate, c.factor);
        filter.process (left.data(), right.data(), 128);
        filter.processSample (1, 0.25f);
        // A delay above zero confirms that the case designs a working filter and does not take the
        // pass-through route.
        EXPECT_GT (tarvo::ClipLowpass::groupDelay (c.hostRate, c.hostRate * c.factor), 0.0);
    }
    filter.reset();

    EXPECT_EQ (allocations.allocations(), 0);
}
