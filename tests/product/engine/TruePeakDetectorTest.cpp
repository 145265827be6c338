/*
 * Tests a detector that estimates the peak between samples by running three interpolators and
 * taking the largest magnitude, and the filter tables it relies on. For each chunk and channel the
 * calls go in a fixed order: process fills the interleaved peaks, the results are read, and
 * advance carries the newest samples over as history for the next chunk. Peaks and delayed samples
 * refer to the input 32 samples back. The tests compare against a plain double-precision sum,
 * signals with known peaks, and different chunk sizes, which must not change the result.
 */
#include "product/engine/Bs1770Interpolator.h"
#include "product/engine/TruePeakDetector.h"
#include "tests/support/AllocationCounter.h"

#include "tests/support/Signals.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr int channels = 2;

// Feeds a whole signal to one channel in chunks and collects that channel's peaks and delayed samples.
struct DetectorRun
{
    std::vector<float> peaks;
    std::vector<float> delayed;
};

// Runs one channel only. The last chunk may be shorter than the others: 300 samples in chunks of 7
// end with a chunk of 6.
DetectorRun runDetector (tarvo::TruePeakDetector& detector, const std::vector<float>& signal, int chunk,
                         float target = 1.0f, int channel = 0)
{
    DetectorRun run;

    for (size_t start = 0; start < signal.size(); start += (size_t) chunk)
    {
        const auto n = (int) std::min ((size_t) chunk, signal.size() - start);
        detector.process (channel, signal.data() + start, n, target);

        for (int j = 0; j < n; ++j)
        {
            // Peaks are interleaved by channel, so sample 3 of channel 1 is at index 7.
            run.peaks.push_back (detector.peaks[(size_t) (2 * j + channel)]);
            run.delayed.push_back (detector.delayedSample (channel, j));
        }

        // Comes after the reads, once per chunk and with the same n as process, so that the next
        // chunk continues where this one ended.
        detector.advance (channel, n);
    }

    return run;
}

// A new detector for each run, so its history is all zeros; prepare gets the largest block that
// will follow.
DetectorRun runFresh (const std::vector<float>& signal, int chunk, float target = 1.0f)
{
    tarvo::TruePeakDetector detector;
    detector.prepare (chunk);
    return runDetector (detector, signal, chunk, target);
}

// The sixteen phase sums written out plainly in double precision, zeros before the signal.
std::vector<double> referencePeaks (const std::vector<float>& x)
{
    const auto g8 = tarvo::designSinc8x();
    const auto g4 = tarvo::designSinc4x();
    // The index is signed because j - m goes below zero at the start, where the signal counts as
    // zero.
    auto at = [&] (long i) { return i >= 0 && i < (long) x.size() ? (double) x[(size_t) i] : 0.0; };
    std::vector<double> result;

    for (long j = 0; j < (long) x.size(); ++j)
    {
        double largest = 0.0;

        // Eight phases of 64 taps reach from x[j] back to x[j - 63]; the centre tap 32 falls on
        // x[j - 32].
        for (int p = 0; p < 8; ++p)
        {
            double y = 0.0;
            for (int m = 0; m < 64; ++m)
                y += g8[(size_t) (8 * m + p)] * at (j - m);
            largest = std::max (largest, std::abs (y));
        }

        // The two shorter filters start later so that they cover the same interval: 24 plus centre
        // tap 8 is again 32, and 26 plus the middle taps 5 and 6 gives 31 and 32, the two ends of
        // the interval.
        for (int p = 0; p < 4; ++p)
        {
            double y4 = 0.0, yb = 0.0;
            for (int q = 0; q < 16; ++q)
                y4 += g4[(size_t) (4 * q + p)] * at (j - 24 - q);
            for (int r = 0; r < 12; ++r)
                yb += tarvo::bs1770Interpolator[p][r] * at (j - 26 - r);
            largest = std::max ({ largest, std::abs (y4), std::abs (yb) });
        }

        result.push_back (largest);
    }

    return result;
}

// Whole periods are appended until the length is reached, then the excess is cut off. An empty
// period would loop forever.
std::vector<float> periodic (std::initializer_list<float> period, size_t length)
{
    std::vector<float> signal;
    while (signal.size() < length)
        for (auto v : period)
            signal.push_back (v);
    signal.resize (length);
    return signal;
}
} // namespace

TEST (TruePeakTables, GainBoundIsSetByTheHalfSamplePhaseOfTheEightTimesSinc)
{
    const auto& tables = tarvo::TruePeakTables::get();
    EXPECT_NEAR (tables.gainBound, 2.8342, 1e-4);

    // Samples no larger than A can give at most A times the sum of the absolute taps, and phase 4
    // of 8, half a sample between inputs, sets that bound. The factor 1.001 adds a margin of 0.1%.
    double halfPhaseSum = 0.0;
    for (int m = 0; m < 64; ++m)
        halfPhaseSum += std::abs ((double) tables.sinc8x[(size_t) (8 * m + 4)]);
    EXPECT_NEAR (tables.gainBound, 1.001 * halfPhaseSum, 1e-9);
}

TEST (TruePeakTables, EverySincPhaseHasUnitGainAndPhaseZeroIsAUnitImpulse)
{
    struct Case
    {
        std::vector<float> table;
        int phases;
        int centreTap;
    };
    const auto g8 = tarvo::designSinc8x();
    const auto g4 = tarvo::designSinc4x();
    const Case cases[] = { { { g8.begin(), g8.end() }, 8, 32 }, { { g4.begin(), g4.end() }, 4, 8 } };

    for (const auto& c : cases)
    {
        const auto taps = (int) c.table.size() / c.phases;

        for (int p = 0; p < c.phases; ++p)
        {
            double sum = 0.0;
            // Taps that sum to 1 return a constant signal at its own level.
            for (int t = 0; t < taps; ++t)
                sum += c.table[(size_t) (c.phases * t + p)];
            EXPECT_NEAR (sum, 1.0, 1e-6) << c.phases << "x phase " << p;
        }

        // Phase zero sits on the input samples themselves, so its only tap that is not zero is the
        // centre one and the samples come through unaltered.
        for (int t = 0; t < taps; ++t)
            EXPECT_NEAR (c.table[(size_t) (c.phases * t)], t == c.centreTap ? 1.0f : 0.0f, 1e-7f)
                << c.phases << "x tap " << t;
    }
}

TEST (TruePeakTables, FourTimesSincPhasesMirrorEachOther)
{
    // Phase p at tap q interpolates p/4 past the centre; phase 4 - p at tap 15 - q is its mirror image.
    const auto g4 = tarvo::designSinc4x();

    // Tap 8 of phase 1 (index 33) pairs with tap 7 of phase 3 (index 31). Phase 0 is left out
    // because its partner would be index 64 at q = 0, past the end of the table.
    for (int p = 1; p < 4; ++p)
        for (int q = 0; q < 16; ++q)
            EXPECT_NEAR (g4[(size_t) (4 * q + p)], g4[(size_t) (4 * (15 - q) + 4 - p)], 1e-7) << p << " " << q;

    EXPECT_NEAR (g4[4 * 8 + 2], 2.0 / juce::MathConstants<double>::pi, 0.02); // sinc(1/2), lightly windowed
}

TEST (TruePeakDetector, MatchesThePlainPhaseSumsForEveryChunkSize)
{
    const auto signal = halvex::test::seededNoise (300, 1234);

    const auto expected = referencePeaks (signal);

    for (int chunk : { 1, 3, 4, 7, 64, 300 })
    {
        // A target of 0 can be reached by any window, so no peak is replaced by zero and all of
        // them can be compared.
        const auto run = runFresh (signal, chunk, 0.0f);
        ASSERT_EQ (run.peaks.size(), expected.size());

        for (size_t j = 0; j < expected.size(); ++j)
            ASSERT_NEAR (run.peaks[j], expected[j], 2e-5) << "chunk " << chunk << " sample " << j;
    }
}

TEST (TruePeakDetector, ImpulseGivesUnitPeakThirtyTwoSamplesLater)
{
    constexpr int k = 5;
    std::vector<float> signal (128, 0.0f);
    signal[k] = 1.0f;

    for (int chunk : { 1, 5, 16, 128 })
    {
        const auto run = runFresh (signal, chunk);
        // Index 37 covers the interval that begins at the impulse and reads it directly. Index 36
        // covers the one before it, whose last phase is 1/8 sample short of the impulse: sinc
        // (1/8) is about 0.974.
        EXPECT_NEAR (run.peaks[k + 32], 1.0f, 1e-6f) << chunk;
        EXPECT_NEAR (run.peaks[k + 31], 0.9744f, 1e-3f) << chunk;

        for (size_t j = 0; j < run.peaks.size(); ++j)
        {
            // Elsewhere only the side lobes of the filters remain.
            if (j != k + 31 && j != k + 32)
            {
                EXPECT_LT (run.peaks[j], 0.25f) << "chunk " << chunk << " sample " << j;
            }
        }
    }
}

TEST (TruePeakDetector, DelayedSampleIsTheInputThirtyTwoSamplesEarlierAcrossChunks)
{
    std::vector<float> signal (200);
    // A rising ramp has no repeated and no zero value, so a delay that is off by one sample cannot
    // go unnoticed.
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = 0.001f * (float) (i + 1);

    for (int chunk : { 1, 10, 33, 64 })
    {
        const auto run = runFresh (signal, chunk);

        for (size_t j = 0; j < signal.size(); ++j)
            ASSERT_EQ (run.delayed[j], j < 32 ? 0.0f : signal[j - 32]) << "chunk " << chunk << " sample " << j;
    }
}

TEST (TruePeakDetector, QuarterRateSineAtFortyFiveDegreesReadsCrestAndZeroCrossingAlternately)
{
    std::vector<float> signal (256);
    // The samples are 0.7071, 0.7071, -0.7071, -0.7071 and so on; the crests of height 1 fall
    // halfway between equal neighbours.
    for (size_t n = 0; n < signal.size(); ++n)
        signal[n] =
            (float) std::sin (juce::MathConstants<double>::halfPi * (double) n + juce::MathConstants<double>::pi / 4.0);

    const auto run = runFresh (signal, 64);

    // Interval after x[j - 32]: two equal samples around a crest for even j, a zero crossing for odd j.
    for (size_t j = 128; j < signal.size(); ++j)
        EXPECT_NEAR (run.peaks[j], j % 2 == 0 ? 1.0052f : 0.7071f, 1e-3f) << j;
}

TEST (TruePeakDetector, FullScaleSamplePairsReadAboutThreeDecibelsOver)
{
    struct Case
    {
        std::initializer_list<float> period;
        float expectedDb;
        float toleranceDb;
    };
    // +1 +1 -1 -1 is a quarter-rate sine of amplitude sqrt 2 (+3.01 dBTP; the interpolators overshoot
    // by 0.045 dB); +1 -1 sits at half the rate and has no peak between its samples.
    const Case cases[] = { { { 1.0f, 1.0f, -1.0f, -1.0f }, 3.01f, 0.05f }, { { 1.0f, -1.0f }, 0.0f, 0.01f } };

    for (const auto& c : cases)
    {
        const auto run = runFresh (periodic (c.period, 256), 32);
        // The first 128 values are skipped so that the onset from silence has left the 64-sample
        // window.
        const auto largest = *std::max_element (run.peaks.begin() + 128, run.peaks.end());
        const auto db = 20.0f * std::log10 (largest);
        // The lower limit is much tighter than the upper one: a reading may be a little high but
        // hardly low.
        EXPECT_GE (db, c.expectedDb - 0.001f);
        EXPECT_LE (db, c.expectedDb + c.toleranceDb);
    }
}

TEST (TruePeakDetector, WindowsThatCannotReachTheTargetGiveZeroPeaks)
{
    constexpr int chunk = 32;
    constexpr float target = 1.0f;
    // These levels sit 1% either side of what the gain bound of 2.8342 needs to reach the target:
    // 0.3493 * 2.8342 = 0.99 and 0.3564 * 2.8342 = 1.01.
    const float quiet = 0.99f * target / 2.8342f;
    const float loud = 1.01f * target / 2.8342f;

    struct Case
    {
        const char* name;
        float previousChunkLastSample; // the newest of the 63 kept samples
        float chunkFirstSample;
        float rest;
        bool expectNonzero;
    };
    const Case cases[] = {
        { "silence", 0.0f, 0.0f, 0.0f, false },
        { "quiet everywhere", quiet, -quiet, quiet, false },
        { "one louder sample in the kept history", -loud, quiet, quiet, true },
        { "one louder sample in the chunk", quiet, loud, quiet, true },
    };

    for (const auto& c : cases)
    {
        tarvo::TruePeakDetector detector;
        detector.prepare (chunk);

        // The first chunk only fills the history; the peaks that count come from the second.
        std::vector<float> previous (chunk, c.rest);
        previous.back() = c.previousChunkLastSample;
        detector.process (1, previous.data(), chunk, target);
        detector.advance (1, chunk);

        std::vector<float> current (chunk, c.rest);
        current.front() = c.chunkFirstSample;
        detector.process (1, current.data(), chunk, target);

        for (int j = 0; j < chunk; ++j)
        {
            const auto peak = detector.peaks[(size_t) (2 * j + 1)];
            // Either louder sample lies within the 64 inputs used for each of the 32 outputs, so
            // none of these peaks may be zero.
            if (c.expectNonzero)
            {
                EXPECT_GT (peak, 0.0f) << c.name << " " << j;
            }
            else
            {
                EXPECT_EQ (peak, 0.0f) << c.name << " " << j;
            }
            // Channel 0 is never processed here, so its interleaved places must keep their zeros.
            EXPECT_EQ (detector.peaks[(size_t) (2 * j)], 0.0f) << "other channel untouched: " << c.name;
        }
    }
}

TEST (TruePeakDetector, PrepareAndResetStartFromZeroHistory)
{
    constexpr int chunk = 48;
    const auto noise = halvex::test::seededNoise (chunk, 99);

    std::vector<float> impulse (chunk, 0.0f);
    impulse[3] = 1.0f;

    tarvo::TruePeakDetector fresh;
    fresh.prepare (chunk);
    const auto expected = runDetector (fresh, impulse, chunk, 0.0f);

    // Noise is run first to leave history behind; after prepare or reset, the impulse must give
    // exactly the results of a new detector. The chunk of 48 is long enough to show its peak at 3
    // + 32 = 35.
    for (bool usePrepare : { true, false })
    {
        tarvo::TruePeakDetector detector;
        detector.prepare (chunk);
        runDetector (detector, noise, chunk);

        if (usePrepare)
            detector.prepare (chunk);
        else
            detector.reset();

        const auto run = runDetector (detector, impulse, chunk, 0.0f);
        EXPECT_EQ (run.peaks, expected.peaks) << (usePrepare ? "prepare" : "reset");
        EXPECT_EQ (run.delayed, expected.delayed) << (usePrepare ? "prepare" : "reset");
    }
}

TEST (TruePeakDetector, ChannelsKeepSeparateHistories)
{
    // Longer than the delay of 32, so the impulse comes out within the one chunk. Channel 1 runs
    // second and would show it if the histories were shared.
    constexpr int chunk = 40;
    std::vector<float> impulse (chunk, 0.0f), silence (chunk, 0.0f);
    impulse[0] = 1.0f;

    tarvo::TruePeakDetector detector;
    detector.prepare (chunk);

    for (int channel = 0; channel < channels; ++channel)
    {
        detector.process (channel, channel == 0 ? impulse.data() : silence.data(), chunk, 0.0f);
        detector.advance (channel, chunk);
    }

    EXPECT_EQ (detector.peaks[2 * 32], 1.0f);
    EXPECT_EQ (detector.peaks[2 * 32 + 1], 0.0f);
    EXPECT_EQ (detector.delayedSample (0, 32), 1.0f);
    EXPECT_EQ (detector.delayedSample (1, 32), 0.0f);
}

TEST (TruePeakDetector, ProcessingNeverAllocatesAfterPrepare)
{
    constexpr int maxBlock = 80;
    const auto signal = halvex::test::seededNoise (maxBlock, 3);

    tarvo::TruePeakDetector detector;
    detector.prepare (maxBlock);

    // Starts after the signal and prepare, both of which may allocate.
    halvex::test::AllocationCounter allocations;
    float sink = 0.0f;

    // Blocks shorter than the prepared size are allowed, in any order. With a target of 100 the
    // peaks are only computed if a sample exceeds about 35, while 0.5 needs only 0.18.
    for (int n : { maxBlock, 1, 7, 33 })
        for (float target : { 0.5f, 100.0f })
            for (int channel = 0; channel < channels; ++channel)
            {
                detector.process (channel, signal.data(), n, target);
                for (int j = 0; j < n; ++j)
                    sink += detector.peaks[(size_t) (2 * j + channel)] + detector.delayedSample (channel, j);
                detector.advance (channel, n);
            }

    detector.reset();
    EXPECT_EQ (allocations.allocations(), 0);
    EXPECT_TRUE (std::isfinite (sink));
}
