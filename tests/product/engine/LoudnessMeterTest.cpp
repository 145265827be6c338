/*
 * Drives the loudness meter with synthetic signals and checks the readings it publishes:
 * momentary, short-term and integrated loudness, loudness range and true peak. Most tests prepare
 * a meter, push sines through a SineFeeder and then load the readings, relying on a 1 kHz stereo
 * sine reading its peak level in dBFS as the same number of LUFS. Restarts are requested by
 * setting a flag that the next process call acts on, so those tests feed again before checking.
 * The last two tests cover allocation and bit-exact true peak.
 */
#include "product/engine/LoudnessMeter.h"
#include "product/engine/TruePeakTables.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;
constexpr int chunkSize = 512; // does not divide the 100 ms sub-block: closes fall mid-chunk

// dbfs is the sine's peak level, not its RMS: -20 gives an amplitude of 0.1. One channel alone
// would read about 3 LU lower; the second channel makes up the difference.
struct Segment
{
    double dbfs;
    double seconds;
};

/** Feeds a 1 kHz sine, continuous in phase across segments, in chunks of chunkSize. */
class SineFeeder
{
public:
    SineFeeder (tarvo::LoudnessMeter& m, double rate, int channels)
        : meter (m), sampleRate (rate), buffer (channels, chunkSize)
    {}

    // sampleIndex carries on between calls, so a level step brings no phase jump. Chunks start
    // afresh with each call: 0.1 s at 48 kHz is nine chunks of 512 and one of 192.
    void feed (const Segment& segment, double frequency = 1000.0)
    {
        const auto amplitude = std::pow (10.0, segment.dbfs / 20.0);
        auto remaining = (long) std::lround (segment.seconds * sampleRate);

        while (remaining > 0)
        {
            const auto n = (int) std::min<long> (remaining, chunkSize);
            for (int i = 0; i < n; ++i)
            {
                const auto x =
                    (float) (amplitude * std::sin (2.0 * pi * frequency * (double) sampleIndex++ / sampleRate));
                for (int c = 0; c < buffer.getNumChannels(); ++c)
                    buffer.setSample (c, i, x);
            }
            // A view of the first n samples without a copy, so a short last chunk does not pass on
            // leftovers from the one before.
            juce::AudioBuffer<float> chunk (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), n);
            meter.process (chunk);
            remaining -= n;
        }
    }

    void feedAll (const std::vector<Segment>& segments)
    {
        for (const auto& s : segments)
            feed (s);
    }

private:
    tarvo::LoudnessMeter& meter;
    double sampleRate;
    juce::AudioBuffer<float> buffer;
    long sampleIndex = 0;
};

std::unique_ptr<tarvo::LoudnessMeter> preparedMeter (double sampleRate)
{
    auto meter = std::make_unique<tarvo::LoudnessMeter>();
    meter->prepare (sampleRate);
    return meter;
}

struct IntegratedCase
{
    const char* name;
    std::vector<Segment> segments;
    float expectedLufs;
    bool steady; // a single level: momentary and short-term are defined at the end too
};

struct RangeCase
{
    const char* name;
    std::vector<Segment> segments;
    float expectedLu;
};

class LoudnessMeterIntegrated : public ::testing::TestWithParam<IntegratedCase>
{};
class LoudnessMeterRange : public ::testing::TestWithParam<RangeCase>
{};

std::string caseName (const char* name) { return name; }
} // namespace

// The segments are whole multiples of 100 ms, so the last sub-block closes just as the feed ends
// and nothing is left uncounted.
TEST_P (LoudnessMeterIntegrated, ReadsTheEbuTech3341Levels)
{
    const auto& c = GetParam();
    auto meter = preparedMeter (48000.0);
    SineFeeder (*meter, 48000.0, 2).feedAll (c.segments);

    EXPECT_NEAR (meter->integratedLufs.load(), c.expectedLufs, 0.1f);
    if (c.steady)
    {
        EXPECT_NEAR (meter->momentaryLufs.load(), c.expectedLufs, 0.1f);
        EXPECT_NEAR (meter->shortTermLufs.load(), c.expectedLufs, 0.1f);
    }
}

// In RelativeGate the ungated mean is about -24.2 LUFS, which puts the gate near -34.2 and drops
// the -36 parts. ShortQuieterTailGatedOut expects -20.13, not -20, because three 400 ms blocks
// straddle the step, holding 3/4, 1/2 and 1/4 of the loud part, and still pass the gate: (47 +
// 1.5) / 50 blocks is about -0.13 dB. The names become test names, so they must be unique and
// purely alphanumeric.
INSTANTIATE_TEST_SUITE_P (
    LoudnessMeter, LoudnessMeterIntegrated,
    ::testing::Values (
        IntegratedCase { "Sine23", { { -23.0, 20.0 } }, -23.0f, true },
        IntegratedCase { "Sine33", { { -33.0, 20.0 } }, -33.0f, true },
        IntegratedCase { "RelativeGate", { { -36.0, 10.0 }, { -23.0, 60.0 }, { -36.0, 10.0 } }, -23.0f, false },
        IntegratedCase { "BothGates",
                         { { -72.0, 10.0 }, { -36.0, 10.0 }, { -23.0, 60.0 }, { -36.0, 10.0 }, { -72.0, 10.0 } },
                         -23.0f,
                         false },
        IntegratedCase { "LouderMiddle", { { -26.0, 20.0 }, { -20.0, 20.1 }, { -26.0, 20.0 } }, -23.0f, false },
        // 15 LU quieter after a loud passage: gated out while the quiet part is short, counted
        // once it is long enough to pull the ungated mean within 10 LU of it.
        IntegratedCase { "ShortQuieterTailGatedOut", { { -20.0, 5.0 }, { -35.0, 5.0 } }, -20.13f, false },
        IntegratedCase { "LongQuieterTailCounts", { { -20.0, 5.0 }, { -35.0, 60.0 } }, -29.84f, false }),
    [] (const auto& info) { return caseName (info.param.name); });

TEST_P (LoudnessMeterRange, ReadsTheEbuTech3342Ranges)
{
    const auto& c = GetParam();
    auto meter = preparedMeter (48000.0);
    SineFeeder (*meter, 48000.0, 2).feedAll (c.segments);

    EXPECT_NEAR (meter->loudnessRangeLu.load(), c.expectedLu, 1.0f);
}

// The range spans the 10th to the 95th percentile of the gated short-term values. In UpAndDown15
// the ungated mean is about -26.7 LUFS and the range's gate lies 20 LU below it, so the -50 parts
// drop out and -35 to -20 remains.
INSTANTIATE_TEST_SUITE_P (
    LoudnessMeter, LoudnessMeterRange,
    ::testing::Values (RangeCase { "Down10", { { -20.0, 20.0 }, { -30.0, 20.0 } }, 10.0f },
                       RangeCase { "Up5", { { -20.0, 20.0 }, { -15.0, 20.0 } }, 5.0f },
                       RangeCase { "Up20", { { -40.0, 20.0 }, { -20.0, 20.0 } }, 20.0f },
                       RangeCase {
                           "UpAndDown15",
                           { { -50.0, 20.0 }, { -35.0, 20.0 }, { -20.0, 20.0 }, { -35.0, 20.0 }, { -50.0, 20.0 } },
                           15.0f }),
    [] (const auto& info) { return caseName (info.param.name); });

TEST (LoudnessMeter, SteadySineReadsItsLevelEverywhereWithNoRange)
{
    auto meter = preparedMeter (48000.0);
    SineFeeder (*meter, 48000.0, 2).feed ({ -20.0, 3.5 });

    EXPECT_NEAR (meter->momentaryLufs.load(), -20.0f, 0.1f);
    EXPECT_NEAR (meter->shortTermLufs.load(), -20.0f, 0.1f);
    EXPECT_NEAR (meter->integratedLufs.load(), -20.0f, 0.1f);
    EXPECT_NEAR (meter->loudnessRangeLu.load(), 0.0f, 0.05f);
    EXPECT_NEAR (meter->truePeakMaxDb.load(), -20.0f, 0.05f);
}

// A single channel has to count twice; otherwise mono would read about 3 LU lower, near -23
// instead of -20.
TEST (LoudnessMeter, MonoReadsLikeTheSameSignalOnBothChannels)
{
    auto mono = preparedMeter (44100.0);
    auto stereo = preparedMeter (44100.0);
    SineFeeder (*mono, 44100.0, 1).feed ({ -20.0, 1.0 });
    SineFeeder (*stereo, 44100.0, 2).feed ({ -20.0, 1.0 });

    EXPECT_NEAR (mono->integratedLufs.load(), stereo->integratedLufs.load(), 1e-4f);
    EXPECT_NEAR (mono->momentaryLufs.load(), stereo->momentaryLufs.load(), 1e-4f);
    EXPECT_NEAR (mono->integratedLufs.load(), -20.0f, 0.1f);
}

// The third channel alternates at full scale and would push the true peak to 0 dB or more if it
// were measured. 4800 samples hold exactly 100 cycles of the sine, so the repeated chunk joins
// without a click.
TEST (LoudnessMeter, MeasuresOnlyTheFirstTwoChannels)
{
    auto meter = preparedMeter (48000.0);
    juce::AudioBuffer<float> chunk (3, 4800);
    for (int i = 0; i < chunk.getNumSamples(); ++i)
    {
        const auto x = 0.1f * (float) std::sin (2.0 * pi * 1000.0 * i / 48000.0);
        chunk.setSample (0, i, x);
        chunk.setSample (1, i, x);
        chunk.setSample (2, i, (i % 2) == 0 ? 1.0f : -1.0f);
    }
    for (int k = 0; k < 10; ++k)
        meter->process (chunk);

    EXPECT_NEAR (meter->integratedLufs.load(), -20.0f, 0.1f);
    EXPECT_NEAR (meter->truePeakMaxDb.load(), -20.0f, 0.05f);
}

TEST (LoudnessMeter, SilenceReadsNothing)
{
    auto meter = preparedMeter (48000.0);
    juce::AudioBuffer<float> chunk (2, chunkSize);
    chunk.clear();
    // 468 chunks, just under 5 s, so even the 3 s short-term window has filled with silence.
    for (int k = 0; k < 48000 * 5 / chunkSize; ++k)
        meter->process (chunk);

    EXPECT_EQ (meter->momentaryLufs.load(), -120.0f);
    EXPECT_EQ (meter->shortTermLufs.load(), -120.0f);
    EXPECT_EQ (meter->integratedLufs.load(), -120.0f);
    EXPECT_EQ (meter->truePeakMaxDb.load(), -120.0f);
    EXPECT_EQ (meter->loudnessRangeLu.load(), 0.0f);
}

// Each pass feeds exactly one 100 ms sub-block. Momentary needs four of them and stays at the -120
// floor until then, while short-term averages whatever has arrived.
TEST (LoudnessMeter, ShortTermIsValidAfter100msAndMomentaryOnlyFrom400ms)
{
    auto meter = preparedMeter (48000.0);
    SineFeeder feeder (*meter, 48000.0, 2);

    for (int block = 1; block <= 5; ++block)
    {
        feeder.feed ({ -20.0, 0.1 });
        EXPECT_NEAR (meter->shortTermLufs.load(), -20.0f, 0.1f) << "after " << block * 100 << " ms";
        if (block < 4)
            EXPECT_EQ (meter->momentaryLufs.load(), -120.0f) << "after " << block * 100 << " ms";
        else
            EXPECT_NEAR (meter->momentaryLufs.load(), -20.0f, 0.1f) << "after " << block * 100 << " ms";
    }
}

TEST (LoudnessMeter, QuarterRateFullScalePatternReadsPlus3dBTruePeak)
{
    auto meter = preparedMeter (48000.0);
    juce::AudioBuffer<float> chunk (2, 480);
    // These are samples of a quarter-rate sine taken 45 degrees either side of its crests, so the
    // wave peaks at the square root of 2, or 3.01 dB. 480 is a multiple of 4, so repeated chunks
    // continue the pattern.
    constexpr float pattern[] = { 1.0f, 1.0f, -1.0f, -1.0f };
    for (int i = 0; i < chunk.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            chunk.setSample (c, i, pattern[i % 4]);
    meter->process (chunk);
    meter->truePeakResetRequested.exchange (1); // leave out the onset's overshoot
    for (int k = 0; k < 10; ++k)
        meter->process (chunk);

    EXPECT_NEAR (meter->truePeakMaxDb.load(), 3.01f, 0.1f);
}

TEST (LoudnessMeter, RestartRequestClearsEverythingAtTheNextChunk)
{
    auto meter = preparedMeter (48000.0);
    SineFeeder feeder (*meter, 48000.0, 2);
    feeder.feed ({ -10.0, 4.0 });
    // A steady tone has almost no range, so the sum is near -10; a meter that had measured nothing
    // would give -120.
    ASSERT_GT (meter->loudnessRangeLu.load() + meter->integratedLufs.load(), -20.0f);

    meter->resetRequested.exchange (1);
    EXPECT_NEAR (meter->integratedLufs.load(), -10.0f, 0.1f) << "nothing changes before the next chunk";

    // One chunk of 512 samples closes no 4800-sample sub-block, so the loudness values must still
    // be at their floor, while the true peak is updated with the chunk.
    feeder.feed ({ -30.0, (double) chunkSize / 48000.0 });
    EXPECT_EQ (meter->resetRequested.load(), 0);
    EXPECT_EQ (meter->momentaryLufs.load(), -120.0f);
    EXPECT_EQ (meter->shortTermLufs.load(), -120.0f);
    EXPECT_EQ (meter->integratedLufs.load(), -120.0f);
    EXPECT_EQ (meter->loudnessRangeLu.load(), 0.0f);
    EXPECT_NEAR (meter->truePeakMaxDb.load(), -30.0f, 0.1f) << "the true peak shows that chunk's maximum";

    // Long enough for the four sub-blocks momentary needs. A leftover block at -10 would carry 100
    // times the energy of these and lift the integrated value well above -30.
    feeder.feed ({ -30.0, 0.5 });
    EXPECT_NEAR (meter->momentaryLufs.load(), -30.0f, 0.1f);
    EXPECT_NEAR (meter->integratedLufs.load(), -30.0f, 0.1f);
}

TEST (LoudnessMeter, TruePeakRequestRestartsOnlyTheTruePeak)
{
    auto meter = preparedMeter (48000.0);
    SineFeeder feeder (*meter, 48000.0, 2);
    feeder.feed ({ -10.0, 1.0 });
    // The quiet stretch shows that the peak is held, and it moves the loud samples out of the
    // interpolator's 16 taps before the restart.
    feeder.feed ({ -30.0, 0.1 });
    ASSERT_NEAR (meter->truePeakMaxDb.load(), -10.0f, 0.1f);

    meter->truePeakResetRequested.exchange (1);
    feeder.feed ({ -30.0, 0.1 });

    EXPECT_EQ (meter->truePeakResetRequested.load(), 0);
    EXPECT_NEAR (meter->truePeakMaxDb.load(), -30.0f, 0.1f);
    // Nine 400 ms blocks have ended: seven fully loud, one 3/4 and one 1/2 loud. 8.25 / 9 is about
    // -0.4 dB, hence the wider tolerance.
    EXPECT_NEAR (meter->integratedLufs.load(), -10.0f, 0.5f) << "the loudness measurement goes on";
    EXPECT_GT (meter->momentaryLufs.load(), -30.0f);
}

TEST (LoudnessMeter, PrepareRestartsAndAVeryLowRateStillMeasures)
{
    auto meter = preparedMeter (48000.0);
    SineFeeder (*meter, 48000.0, 2).feed ({ -20.0, 1.0 });

    // 100 ms at 5 Hz is only half a sample, yet a sub-block must hold at least one. The eight
    // samples below then make eight sub-blocks, enough for a momentary value.
    meter->prepare (5.0);
    EXPECT_EQ (meter->subBlockLength, 1);
    EXPECT_EQ (meter->integratedLufs.load(), -120.0f);

    juce::AudioBuffer<float> chunk (2, 8);
    for (int i = 0; i < 8; ++i)
        for (int c = 0; c < 2; ++c)
            chunk.setSample (c, i, 0.5f);
    meter->process (chunk);
    EXPECT_TRUE (std::isfinite (meter->momentaryLufs.load()));
    EXPECT_GT (meter->momentaryLufs.load(), -120.0f);
}

TEST (LoudnessMeter, ProcessAndRestartsNeverAllocate)
{
    auto meter = preparedMeter (48000.0);
    juce::AudioBuffer<float> buffer (2, 1024);
    juce::Random random (42);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, random.nextFloat() - 0.5f);

    // Created after the meter and the noise, whose own allocations must not count.
    halvex::test::AllocationCounter allocations;
    for (int k = 0; k < 400; ++k)
    {
        // 97 shares no factor with 1024, so the 400 chunk lengths all differ and sub-blocks close
        // at many positions within a chunk.
        const auto n = 1 + (k * 97) % buffer.getNumSamples();
        juce::AudioBuffer<float> chunk (buffer.getArrayOfWritePointers(), 2, n);
        if (k == 150)
            meter->resetRequested.exchange (1);
        if (k == 250)
            meter->truePeakResetRequested.exchange (1);
        meter->process (chunk);
    }
    EXPECT_EQ (allocations.allocations(), 0);
    // Guards against passing with a meter that did no work.
    EXPECT_GT (meter->integratedLufs.load(), -120.0f);
}

// The true peak is the largest magnitude of the four phases of the 4x interpolator, each a float sum
// of its 16 taps in order; computed here sample by sample, it must match to the bit however the
// meter groups its work (odd chunk lengths, and stretches too quiet to raise the peak).
TEST (LoudnessMeter, TruePeakIsTheFourPhaseInterpolationSampleBySampleToTheBit)
{
    constexpr int phases = 4, taps = 16;
    const auto table = tarvo::designSinc4x(); // tap q of phase p at 4 q + p
    juce::Random random (23);
    std::vector<float> signal (48000);
    // The offset swings slowly between 0 and -1.6, so magnitudes approach 1.6 near the extremes
    // and stay within about 0.8 midway, giving both peaks and quiet stretches over a period of
    // roughly 9000 samples.
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = random.nextFloat() * 1.6f - 0.8f * (float) (1.0 + std::sin ((double) i * 0.0007));

    auto meter = std::make_unique<tarvo::LoudnessMeter>();
    meter->prepare (48000.0);
    auto expected = 0.0f;
    // After the 3-sample chunk, the first output of the next one needs 15 earlier samples, 12 of
    // them from the chunk before that, so the filter history must survive very short chunks.
    const int chunkLengths[] = { 512, 37, 100, 16, 1000, 3 };
    for (size_t start = 0, k = 0; start < signal.size(); ++k)
    {
        const auto n =
            (int) std::min<size_t> ((size_t) chunkLengths[k % std::size (chunkLengths)], signal.size() - start);
        juce::AudioBuffer<float> chunk (1, n);
        chunk.copyFrom (0, 0, signal.data() + start, n);
        meter->process (chunk);

        for (size_t i = start; i < start + (size_t) n; ++i)
            for (int p = 0; p < phases; ++p)
            {
                // Must stay a float summed from q = 0 upwards: another order or a wider type
                // rounds differently and breaks the exact comparison.
                auto sum = 0.0f;
                for (int q = 0; q < taps; ++q)
                    sum += table[(size_t) (phases * q + p)] * (i >= (size_t) q ? signal[i - (size_t) q] : 0.0f);
                expected = std::max (expected, std::abs (sum));
            }
        start += (size_t) n;
        ASSERT_EQ (meter->truePeakMaxDb.load(), 20.0f * std::log10 (expected)) << "after sample " << start;
    }
}
