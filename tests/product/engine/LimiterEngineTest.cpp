// The limiter engine driven through the processor, as the framework drives it.

#include "product/engine/TarvoProcessor.h"
#include "tests/product/engine/EngineProbe.h"
#include "tests/product/engine/LimiterHarness.h"
#include "tests/product/engine/LimiterSignals.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/StillClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
using namespace halvex::test;

// Index of the largest magnitude. The strict comparison keeps the first of equal peaks, and an
// empty vector gives 0.
int peakIndex (const std::vector<float>& x)
{
    int best = 0;
    for (int i = 0; i < (int) x.size(); ++i)
        if (std::abs (x[(size_t) i]) > std::abs (x[(size_t) best]))
            best = i;
    return best;
}

// Amplitude ratio for a level in dB: -1 dB gives about 0.891 and -6 dB about 0.501.
float dbToGain (float db) { return std::pow (10.0f, db / 20.0f); }

} // namespace

//==============================================================================
struct LatencyRow
{
    // One setup with the latency it must show, in samples at the host's rate.
    double rate;
    int truePeak;
    int expected;
};

class LimiterLatency : public ::testing::TestWithParam<LatencyRow>
{};

TEST_P (LimiterLatency, ReportedLatencyEqualsTheMeasuredDelayOfAnImpulse)
{
    const auto row = GetParam();
    Engine engine (row.rate, 512, row.truePeak);
    auto& p = engine.processor;

    // The figure from the processing and the one reported to the host must agree, since the host
    // lines up its tracks by the latter.
    EXPECT_EQ (p.getDspLatencySamples(), row.expected);
    EXPECT_EQ (p.getLatencySamples(), row.expected);

    Signal input (2, std::vector<float> (1024, 0.0f));
    // A quarter of full scale is well under the default ceiling, so the impulse is delayed but not
    // reduced. At 48 kHz with setting 0 it must come out at index 100 + 198 = 298.
    input[0][100] = input[1][100] = 0.25f;
    const auto output = process (p, input, 512);
    EXPECT_EQ (peakIndex (output[0]) - 100, row.expected);
    EXPECT_EQ (peakIndex (output[1]) - 100, row.expected);
    EXPECT_NEAR (output[0][(size_t) (100 + row.expected)], 0.25f, 0.01f);
}

INSTANTIATE_TEST_SUITE_P (AtLookahead1_5ms, LimiterLatency,
                          ::testing::Values (LatencyRow { 48000.0, 0, 198 }, LatencyRow { 48000.0, 1, 252 },
                                             LatencyRow { 48000.0, 2, 267 }, LatencyRow { 48000.0, 3, 274 },
                                             LatencyRow { 48000.0, 4, 276 }, LatencyRow { 44100.0, 0, 188 },
                                             LatencyRow { 44100.0, 1, 243 }, LatencyRow { 44100.0, 2, 257 },
                                             LatencyRow { 44100.0, 3, 264 }, LatencyRow { 44100.0, 4, 267 },
                                             LatencyRow { 32000.0, 0, 72 + 88 },
                                             LatencyRow { 96000.0, 2, 216 + 4 + 88 + 68 }));

TEST (LimiterLatency, StyleChangesNeverMoveTheLatencyNorFade)
{
    Engine engine;
    auto& p = engine.processor;
    const auto latency = p.getLatencySamples();
    const auto input = synthesise (Kind::music, 48000.0, 512, 3);
    process (p, input, 512); // past the initial latency of silence
    // Visits every style, then jumps from 0 to 2 as well. The latency is checked straight after
    // the parameter moves and again once a block has been processed.
    for (int style : { 1, 2, 3, 0, 2 })
    {
        setPlain (p, "style", (float) style);
        EXPECT_EQ (p.getDspLatencySamples(), latency);
        const auto output = process (p, input, 512);
        EXPECT_EQ (tarvo::EngineProbe (p).fadeState(), tarvo::FadeState::running) << style;
        EXPECT_EQ (p.getLatencySamples(), latency);
        // A latency fade would mute with exact zeros, so a single zero counts as a failure. This
        // relies on the music signal not producing exact zeros of its own.
        for (auto x : output[0])
            ASSERT_NE (x, 0.0f); // no mute
    }
}

//==============================================================================
struct SafetyRow
{
    // One combination of test signal, input gain, True Peak setting and style.
    Kind kind;
    float gainDb;
    int truePeak;
    int style;
};

class LimiterCeiling : public ::testing::TestWithParam<SafetyRow>
{};

// Tolerance for the independent meter: the catch stage aims 0.10 dB (Safe) to 0.25 dB under the
// ceiling, judged by an estimate sampled at eighths of a sample; between those phases a component
// near half the rate can peak up to 1 - cos(pi / 16), about 0.17 dB, above the estimate. So the
// worst case is about 0.17 - 0.10 = 0.07 dB over the ceiling; 0.1 dB covers it (measured here:
// at most 0.03 dB over).
constexpr double truePeakToleranceDb = 0.1;

TEST_P (LimiterCeiling, NoSampleAndNoTruePeakAboveTheCeiling)
{
    const auto row = GetParam();
    const double rate = 48000.0;
    Engine engine (rate, 512, row.truePeak);
    auto& p = engine.processor;
    setPlain (p, "gain", row.gainDb);
    setPlain (p, "style", (float) row.style);
    // Prepares the engine again once gain and style are set, so the run begins with them in place
    // instead of moving towards them.
    p.prepareToPlay (rate, 512);

    const auto input = synthesise (row.kind, rate, 9000, 42);
    const auto output = process (p, input, 512);

    const auto ceiling = dbToGain (-1.0f);
    // Sample values get no tolerance at all; only the true-peak reading further down has one.
    for (const auto& channel : output)
        for (auto x : channel)
            ASSERT_LE (std::abs (x), ceiling);

    // With setting 0 only the sample peak is held under the ceiling, so the meter is not asked.
    if (row.truePeak > 0)
    {
        // Static, so that the meter is built once and shared by all rows.
        static const ReferenceTruePeakMeter meter;
        const auto limit = ceiling * std::pow (10.0, truePeakToleranceDb / 20.0);
        for (const auto& channel : output)
        {
            const auto peak = meter.truePeak (channel, 2000);
            EXPECT_LE (peak, limit) << "true peak " << 20 * std::log10 (peak) << " dBTP";
        }
    }
}

// Together the rows use each True Peak setting from 0 to 4 and each style from 0 to 3. Keep that
// coverage when changing a row.
INSTANTIATE_TEST_SUITE_P (
    SignalsGainsAndSettings, LimiterCeiling,
    ::testing::Values (SafetyRow { Kind::noise, 20.0f, 2, 0 }, SafetyRow { Kind::square, 12.0f, 2, 1 },
                       SafetyRow { Kind::quarterTone, 6.0f, 2, 0 }, SafetyRow { Kind::nyquistTone, 6.0f, 2, 3 },
                       SafetyRow { Kind::drums, 20.0f, 2, 2 }, SafetyRow { Kind::music, 12.0f, 2, 0 },
                       SafetyRow { Kind::nyquistTone, 20.0f, 1, 0 }, SafetyRow { Kind::quarterTone, 20.0f, 3, 1 },
                       SafetyRow { Kind::music, 20.0f, 4, 2 }, SafetyRow { Kind::drums, 6.0f, 1, 3 },
                       SafetyRow { Kind::noise, 12.0f, 0, 0 }, SafetyRow { Kind::nyquistTone, 20.0f, 0, 2 }));

//==============================================================================
TEST (LimiterLink, FullLinkGivesBothChannelsTheSameGain)
{
    Engine engine;
    auto& p = engine.processor;
    setPlain (p, "gain", 12.0f);
    auto input = synthesise (Kind::drums, 48000.0, 6000, 8);
    // The right channel is an exact tenth of the left. With one shared gain the ratio survives
    // limiting; with a gain of its own the quieter channel would be reduced less and the ratio
    // would break. The link is left at its default of 100 %.
    for (size_t i = 0; i < input[0].size(); ++i)
        input[1][i] = 0.1f * input[0][i];
    const auto output = process (p, input, 512);
    for (size_t i = 0; i < output[0].size(); ++i)
        ASSERT_NEAR (output[1][i], 0.1f * output[0][i], 1e-6f) << i;
}

TEST (LimiterLink, NoLinkLimitsOnlyTheLoudChannel)
{
    Engine engine;
    auto& p = engine.processor;
    // Without link and with the ceiling at 0 dB, the right channel's sine of 0.2 never needs
    // limiting, while the noise on the left is raised to three times its level.
    setPlain (p, "link", 0.0f);
    setPlain (p, "ceiling", 0.0f);
    p.prepareToPlay (48000.0, 512);

    auto input = synthesise (Kind::noise, 48000.0, 6000, 9);
    for (size_t i = 0; i < input[0].size(); ++i)
    {
        input[0][i] *= 3.0f;
        input[1][i] = 0.2f * (float) std::sin (0.05 * (double) i);
    }
    const auto output = process (p, input, 512);
    const auto latency = p.getLatencySamples();

    auto loudReduced = false;
    // Starts 500 samples after the first delayed input arrives, which leaves out the beginning of
    // the run.
    for (size_t i = (size_t) latency + 500; i < output[0].size(); ++i)
    {
        // The right channel must be nothing but a delayed copy. Any gain taken over from the loud
        // left channel would pull it away from its input.
        ASSERT_NEAR (output[1][i], input[1][i - (size_t) latency], 2e-3f) << i;
        // Stays true once a single output sample is below half of its input, which proves that the
        // left channel really was limited.
        loudReduced |= std::abs (output[0][i]) < 0.5f * std::abs (input[0][i - (size_t) latency]);
    }
    EXPECT_TRUE (loudReduced);
}

//==============================================================================
TEST (LimiterCeilingChange, FollowsOverTheRampOneLatencyLater)
{
    Engine engine;
    auto& p = engine.processor;
    setPlain (p, "gain", 6.0f);
    auto input = synthesise (Kind::quarterTone, 48000.0, 12000, 1);
    // Eight blocks of 512, so the parameter moves exactly between two blocks.
    const int changeAt = 4096;
    Signal first (2), second (2);
    for (int ch = 0; ch < 2; ++ch)
    {
        first[(size_t) ch].assign (input[(size_t) ch].begin(), input[(size_t) ch].begin() + changeAt);
        second[(size_t) ch].assign (input[(size_t) ch].begin() + changeAt, input[(size_t) ch].end());
    }
    // Both pieces go through the same engine, so the second continues from the state the first one
    // left, and b[0][0] is the first sample after the change.
    const auto a = process (p, first, 512);
    setPlain (p, "ceiling", -6.0f);
    const auto b = process (p, second, 512);

    const auto latency = p.getLatencySamples();
    const auto oldCeiling = dbToGain (-1.0f), newCeiling = dbToGain (-6.0f);

    // Until one latency after the change the old level holds.
    float peakBefore = 0.0f;
    // Looks at the last 200 samples before the change can reach the output. The peak must be close
    // to the old ceiling as well as under it, otherwise a ramp that started too early would pass.
    for (int i = latency - 200; i < latency; ++i)
        peakBefore = std::max (peakBefore, std::abs (b[0][(size_t) i]));
    EXPECT_GT (peakBefore, 0.95f * oldCeiling);
    EXPECT_LE (peakBefore, oldCeiling);

    // 50 ms later everything is under the new ceiling, and in between it glides.
    const auto rampEnd = latency + 2400;
    for (int i = rampEnd; i < (int) b[0].size(); ++i)
        ASSERT_LE (std::abs (b[0][(size_t) i]), newCeiling);
    float peakMid = 0.0f;
    // A window around 1200 samples, halfway through the ramp. The peak must lie between about 0.53
    // and 0.85, clear of both ceilings, so a sudden jump at either end of the ramp fails.
    for (int i = latency + 1100; i < latency + 1300; ++i)
        peakMid = std::max (peakMid, std::abs (b[0][(size_t) i]));
    EXPECT_LT (peakMid, 0.95f * oldCeiling);
    EXPECT_GT (peakMid, 1.05f * newCeiling);
}

//==============================================================================
namespace
{
// Lengths of the runs of exact zeros in x, from `from` on.
std::vector<int> zeroRuns (const std::vector<float>& x, int from)
{
    // Only exact zeros count, since a muted sample is exactly 0 and a merely quiet one is not.
    // From { 1, 0, 0, 1, 0 } the result is { 2, 1 }.
    std::vector<int> runs;
    int run = 0;
    for (int i = from; i < (int) x.size(); ++i)
    {
        if (x[(size_t) i] == 0.0f)
            ++run;
        else if (run > 0)
        {
            runs.push_back (run);
            run = 0;
        }
    }
    // A run that lasts to the end of the signal has no later sample to close it.
    if (run > 0)
        runs.push_back (run);
    return runs;
}
} // namespace

TEST (LimiterConfigurationChange, LookaheadChangeFadesOutMutesForTheNewLatencyAndFadesIn)
{
    // The fade must fall on the same samples whether it fits into one block or spreads over
    // several.
    for (int block : { 512, 64 })
    {
        Engine engine (48000.0, 512, 2);
        auto& p = engine.processor;
        Signal tone (2, std::vector<float> (2048));
        for (size_t i = 0; i < tone[0].size(); ++i)
            tone[0][i] = tone[1][i] = 0.5f + 0.1f * (float) std::sin (0.01 * (double) i); // never zero

        process (p, tone, block);
        // Set between two process calls, so the fade-out starts at sample 0 of the next output.
        setPlain (p, "lookahead", 3.0f);
        const auto output = process (p, tone, block);
        const auto newLatency = p.getLatencySamples();
        // The lookahead of 3 ms is 144 samples and enters as 216, twice what 1.5 ms adds at this
        // rate; the other terms stay the same. The sum is 375.
        EXPECT_EQ (newLatency, 216 + 3 + 88 + 68);
        EXPECT_EQ (p.getDspLatencySamples(), newLatency);

        // 5 ms fade-out whose last sample is silent (two when the float fade gain lands a hair above 0,
        // where the raised cosine is already 0), one more silent sample at whose end the change is
        // applied, then exactly the new latency of silence, then the fade-in.
        const auto runs = zeroRuns (output[0], 0);
        // Must be an ASSERT: runs[0] is read next, and the search for the first zero below has no
        // bound of its own.
        ASSERT_EQ (runs.size(), 1u) << block;
        EXPECT_GE (runs[0], newLatency + 2) << block;
        EXPECT_LE (runs[0], newLatency + 3) << block;

        int firstZero = 0;
        while (output[0][(size_t) firstZero] != 0.0f)
            ++firstZero;
        // The fade-out is 240 samples long at 48 kHz, so its last sample has index 239, or the
        // silence begins one earlier in the case described above.
        EXPECT_NEAR (firstZero, 239, 1) << block;
        EXPECT_LT (std::abs (output[0][(size_t) (firstZero - 1)]), 0.01f);
        // With the first zero at 239 and a run of 377, sound returns at index 616. The samples on
        // both sides of the silence must be small, so that neither edge clicks.
        const auto fadeInStart = firstZero + runs[0];
        EXPECT_LT (std::abs (output[0][(size_t) fadeInStart]), 0.01f);
        EXPECT_EQ (tarvo::EngineProbe (p).fadeState(), tarvo::FadeState::running);
    }
}

TEST (LimiterConfigurationChange, RevertingDuringTheFadeOutFadesBackInWithoutAGap)
{
    Engine engine (48000.0, 512, 2);
    auto& p = engine.processor;
    Signal tone (2, std::vector<float> (1024, 0.4f));
    process (p, tone, 512);
    const auto latency = p.getLatencySamples();

    setPlain (p, "lookahead", 3.0f);
    // 100 samples end well inside the 240-sample fade-out, so the old latency is still in force
    // when the value goes back.
    Signal shortPiece (2, std::vector<float> (100, 0.4f));
    process (p, shortPiece, 100);
    EXPECT_EQ (tarvo::EngineProbe (p).fadeState(), tarvo::FadeState::fadingOut);
    setPlain (p, "lookahead", 1.5f);
    const auto output = process (p, tone, 512);
    // The fade turns round before reaching silence, so no sample may be exactly zero and the
    // latency must not have moved.
    EXPECT_TRUE (zeroRuns (output[0], 0).empty());
    EXPECT_EQ (p.getLatencySamples(), latency);
    EXPECT_EQ (tarvo::EngineProbe (p).fadeState(), tarvo::FadeState::running);
}

TEST (LimiterConfigurationChange, TruePeakChangeGoesThroughTheFadeAndReportsTheNewLatency)
{
    Engine engine (48000.0, 512, 2);
    auto& p = engine.processor;
    Signal tone (2, std::vector<float> (2048, 0.3f));
    process (p, tone, 512);
    setPlain (p, "oversampling", 4.0f);
    const auto output = process (p, tone, 512);
    // The same 276 samples as in the latency table for 48 kHz with setting 4. The silence is
    // therefore 278 or 279 samples long, by the same count as for a lookahead change.
    EXPECT_EQ (p.getLatencySamples(), 276);
    const auto runs = zeroRuns (output[0], 0);
    ASSERT_EQ (runs.size(), 1u);
    EXPECT_GE (runs[0], 276 + 2);
    EXPECT_LE (runs[0], 276 + 3);
}

//==============================================================================
TEST (LimiterChunks, ResultsDoNotDependOnHowTheHostSplitsBlocks)
{
    const auto input = synthesise (Kind::music, 48000.0, 4096, 17);
    auto run = [&] (int blockSize)
    {
        // Prepared for 256 samples on purpose: the 512-sample blocks are larger than announced and
        // must be handled all the same. Each run gets a new engine, so no state passes from one to
        // the next.
        Engine engine (48000.0, 256, 2);
        setPlain (engine.processor, "gain", 12.0f);
        return process (engine.processor, input, blockSize);
    };
    const auto reference = run (256);
    // Sizes of 100 and 37 do not divide 256, so block borders fall in ever different places and
    // the last block is shorter.
    for (int blockSize : { 512, 100, 37 })
    {
        const auto other = run (blockSize);
        for (int ch = 0; ch < 2; ++ch)
            for (size_t i = 0; i < reference[0].size(); ++i)
                ASSERT_NEAR (other[(size_t) ch][i], reference[(size_t) ch][i], 1e-6f) << blockSize << " " << i;
    }
}

//==============================================================================
TEST (LimiterRelease, ReleaseAtItsMinimumSwitchesAutomaticReleaseOn)
{
    Engine engine;
    auto& p = engine.processor;
    setPlain (p, "release", 1.0f);
    setPlain (p, "gain", 20.0f);
    // A live reference into the engine, so each expectation below reads the envelope as the latest
    // block left it.
    const auto& linked = tarvo::EngineProbe (p).mainLimiter().getLinkedEnvelope();

    process (p, Signal (2, std::vector<float> (512, 0.0f)), 512);
    // Without any reduction the automatic release rests at 60 ms, and the depth factor is off.
    EXPECT_FLOAT_EQ (linked.releaseMs, 60.0f);
    EXPECT_EQ (linked.depthFactor, 0.0f);

    // Half a second of noise at +20 dB keeps the limiter working hard, so the automatic time must
    // climb well above its resting value without passing 800 ms.
    process (p, synthesise (Kind::noise, 48000.0, 24000, 4), 512);
    EXPECT_GT (linked.releaseMs, 200.0f);
    EXPECT_LE (linked.releaseMs, 800.0f);

    // Moving Release up clears the measure: the manual time with the Style's factors.
    setPlain (p, "release", 80.0f);
    // A single silent block is enough for the manual setting to take over.
    process (p, Signal (2, std::vector<float> (512, 0.0f)), 512);
    EXPECT_EQ (tarvo::EngineProbe (p).mainLimiter().getMeasureDb(), 0.0f);
    EXPECT_FLOAT_EQ (linked.releaseMs, 80.0f);
    EXPECT_FLOAT_EQ (linked.depthFactor, 0.8f);
}

//==============================================================================
TEST (LimiterSafety, NonFiniteAndHugeInputNeverReachTheOutput)
{
    Engine engine;
    auto& p = engine.processor;
    setPlain (p, "gain", 30.0f);
    auto input = synthesise (Kind::noise, 48000.0, 4096, 5);
    const float specials[] = { std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(),
                               1e30f,
                               -1e30f,
                               3e6f };
    // The special values alternate between the channels and are 331 samples apart, at 100, 431 and
    // so on up to 1755, so ordinary noise follows each one and shows whether the engine recovers.
    for (size_t k = 0; k < std::size (specials); ++k)
        input[k % 2][100 + 331 * k] = specials[k];
    const auto output = process (p, input, 512);
    const auto ceiling = dbToGain (-1.0f);
    for (const auto& channel : output)
        for (auto x : channel)
            ASSERT_TRUE (std::isfinite (x) && std::abs (x) <= ceiling);
}

TEST (LimiterRealTime, NoAllocationWhileParametersMoveAndBlockSizesVary)
{
    for (int truePeak = 0; truePeak <= 4; ++truePeak)
    {
        Engine engine (48000.0, 512, truePeak);
        auto& p = engine.processor;
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        std::mt19937 rng ((unsigned) truePeak);
        std::uniform_real_distribution<float> noise (-2.0f, 2.0f);
        std::uniform_int_distribution<int> sizes (1, 512);

        // Created after the engine, the buffers and the generators, so that their own allocations
        // are not counted.
        halvex::test::AllocationCounter counter;
        for (int block = 0; block < 600; ++block)
        {
            const auto n = sizes (rng);
            // Wraps the start of the existing buffer's channels, so changing the block length
            // needs no new sample memory.
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, n);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    view.setSample (ch, i, noise (rng));

            // As host automation arrives on the audio thread: straight into the parameters.
            auto set = [] (juce::AudioProcessorParameter* parameter, float value) { parameter->setValue (value); };
            // Runs from 0 to almost 1 over the 600 blocks, moving gain up and ceiling down across
            // their ranges. All values set here are normalised.
            const auto phase = (float) block / 600.0f;
            set (p.gain, phase);
            set (p.ceiling, 1.0f - phase);
            set (p.link, block % 50 < 25 ? 1.0f : 0.3f);
            // The integer division changes style every 40 blocks, through 0, 1/3, 2/3 and 1.
            set (p.style, (float) (block / 40 % 4) / 3.0f);
            // A normalised 0 is the minimum release, which turns automatic release on, so the two
            // release modes alternate every 50 blocks.
            set (p.release, block % 100 < 50 ? 0.0f : 0.6f);
            // True at blocks 75, 225, 375 and 525, with the values alternating between 0.8 and
            // 0.2, so each one starts a latency change with its fade.
            if (block % 150 == 75)
                set (p.lookahead, block % 300 == 75 ? 0.8f : 0.2f);
            p.processBlock (view, midi);
        }
        EXPECT_EQ (counter.allocations(), 0) << "True Peak " << truePeak;
    }
}

//==============================================================================
TEST (LimiterChannels, AMonoChunkIsLimitedUnderTheCeiling)
{
    Engine engine;
    auto& p = engine.processor;
    setPlain (p, "gain", 20.0f);
    // A partial link with only one channel present: there is no second channel to link with, and
    // the limiter still has to hold the ceiling.
    setPlain (p, "link", 40.0f);
    auto input = synthesise (Kind::drums, 48000.0, 4096, 21);
    juce::AudioBuffer<float> mono (1, 512);
    const auto ceiling = dbToGain (-1.0f);
    auto loud = 0.0f;
    for (int start = 0; start + 512 <= 4096; start += 512)
    {
        mono.copyFrom (0, 0, input[0].data() + start, 512);
        // Calls the processing directly with a one-channel buffer, which is overwritten with the
        // result.
        p.processDsp (mono, nullptr);
        for (int i = 0; i < 512; ++i)
        {
            ASSERT_LE (std::abs (mono.getSample (0, i)), ceiling);
            loud = std::max (loud, std::abs (mono.getSample (0, i)));
        }
    }
    // Silence would pass the ceiling check too; this shows that limited signal really came
    // through.
    EXPECT_GT (loud, 0.8f * ceiling);
}

TEST (LimiterLink, MovingTheLinkDownStartsFromTheLinkedStateWithoutAJump)
{
    Engine engine;
    auto& p = engine.processor;
    setPlain (p, "gain", 6.0f);
    Signal input (2, std::vector<float> (8192));
    for (size_t i = 0; i < input[0].size(); ++i)
    {
        input[0][i] = (float) std::sin (0.031 * (double) i);
        input[1][i] = 0.5f * (float) std::sin (0.017 * (double) i);
    }
    Signal first (2), second (2);
    for (int ch = 0; ch < 2; ++ch)
    {
        first[(size_t) ch].assign (input[(size_t) ch].begin(), input[(size_t) ch].begin() + 4096);
        second[(size_t) ch].assign (input[(size_t) ch].begin() + 4096, input[(size_t) ch].end());
    }
    const auto a = process (p, first, 512);
    setPlain (p, "link", 50.0f);
    const auto b = process (p, second, 512);
    const auto& mainLimiter = tarvo::EngineProbe (p).mainLimiter();
    // A link below 100 % needs an envelope for each channel besides the linked one.
    EXPECT_TRUE (mainLimiter.isPerChannelActive());

    // The right channel never exceeds the ceiling, so the left channel's own envelope sees the same
    // gains as the linked one: copied from it, it stays identical to it.
    EXPECT_EQ (mainLimiter.getChannelEnvelope (0).current, mainLimiter.getLinkedEnvelope().current);
    EXPECT_EQ (mainLimiter.getChannelEnvelope (0).depthDb, mainLimiter.getLinkedEnvelope().depthDb);

    // Sample-to-sample steps stay those of the sines (at most 0.031 x amplitude), no gain jump.
    auto largestStep = [] (const std::vector<float>& x, size_t from)
    {
        // Largest difference between neighbouring samples after index `from`.
        auto step = 0.0f;
        for (size_t i = from + 1; i < x.size(); ++i)
            step = std::max (step, std::abs (x[i] - x[i - 1]));
        return step;
    };
    // The left sine moves by at most 0.031 a sample at full scale, and by less once held under the
    // ceiling. The right one moves by about 0.017 after the 6 dB of gain. The limits sit a little
    // above these figures, so a jump in gain would exceed them.
    EXPECT_LT (largestStep (b[0], 0), 0.035f);
    EXPECT_LT (largestStep (b[1], 0), 0.02f);
    // The step across the seam between the two pieces, which largestStep cannot see because it
    // looks at one piece at a time.
    EXPECT_LT (std::abs (b[0][0] - a[0].back()), 0.035f);
}

//==============================================================================
TEST (LimiterMeterFeed, SilenceGivesOnePointPerDecimationAndLimitingPublishesItsReduction)
{
    Engine engine;
    auto& p = engine.processor;
    // Blocks of 500 do not line up with points of 400 samples, so a point has to gather its
    // samples across block borders.
    process (p, Signal (2, std::vector<float> (4000, 0.0f)), 500);
    ASSERT_EQ (p.meterFifo.getNumReady(), 10); // 400 samples a point at 48 kHz
    tarvo::MeterPoint points[10];
    p.meterFifo.pop (points, 10);
    for (const auto& point : points)
    {
        // Silence has no finite level in dB; the readout stops at -120.
        EXPECT_EQ (point.inputPeakDb, -120.0f);
        EXPECT_EQ (point.outputPeakDb, -120.0f);
        EXPECT_EQ (point.gainReductionDb, 0.0f);
    }
    EXPECT_EQ (p.gainReductionDb.load(), 0.0f);

    setPlain (p, "gain", 20.0f);
    process (p, synthesise (Kind::noise, 48000.0, 4000, 2), 500);
    EXPECT_LT (p.gainReductionDb.load(), -10.0f);
    // Reduction is negative in dB, so the hold keeps the lowest value and can never lie above the
    // current one.
    const auto held = p.gainReductionHoldDb.load();
    EXPECT_LE (held, p.gainReductionDb.load());

    // A quieter chunk lowers the value but never raises the hold.
    setPlain (p, "gain", 0.0f);
    // Half a second of silence lets the envelope release, so the current value rises back towards
    // 0 while the hold stays.
    process (p, Signal (2, std::vector<float> (24000, 0.0f)), 500);
    EXPECT_EQ (p.gainReductionHoldDb.load(), held);
    EXPECT_GT (p.gainReductionDb.load(), held);

    juce::AudioBuffer<float> buffer (2, 64);
    // Nothing is limited in bypass, so the readout must return to 0 and not stay at the last
    // value.
    p.processBypassedDsp (buffer);
    EXPECT_EQ (p.gainReductionDb.load(), 0.0f);
}

//==============================================================================
TEST (LimiterOutput, SixteenBitNoiseShapedOutputIsOnTheGridUnderTheCeilingAndRepeatsAfterAReset)
{
    Engine engine (44100.0, 512, 2);
    auto& p = engine.processor;
    setPlain (p, "gain", 12.0f);
    setPlain (p, "dither", 2.0f);
    setPlain (p, "noiseShaping", 1.0f);
    const auto input = synthesise (Kind::music, 44100.0, 3000, 6);

    // Preparing again resets the state, including the dither's noise. Both runs start from the
    // same point and must agree sample for sample.
    p.prepareToPlay (44100.0, 512);
    const auto first = process (p, input, 512);
    p.prepareToPlay (44100.0, 512);
    const auto second = process (p, input, 512);

    // The ceiling of -1 dB falls between two 16-bit steps, at about 29204.5, so the highest value
    // allowed on the grid is 29204 / 32768.
    const auto limit = std::floor (dbToGain (-1.0f) * 32768.0f) / 32768.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < first[0].size(); ++i)
        {
            const auto x = first[(size_t) ch][i];
            ASSERT_EQ (x, second[(size_t) ch][i]) << i;
            // Multiplying by a power of two is exact in float, so a value on the 16-bit grid gives
            // a whole number and any other does not.
            ASSERT_EQ (x * 32768.0f, std::round (x * 32768.0f)) << i;
            ASSERT_LE (std::abs (x), limit) << i;
        }
}

//==============================================================================
// While its mix stays 0 the clip stage skips the clipped branch; when Loud comes on, the branch's
// state is rebuilt from the kept input. The output must match the stage that ran the branch all
// along within single-precision rounding.
class LimiterClipSwitch : public ::testing::TestWithParam<std::tuple<double, int>>
{};

TEST_P (LimiterClipSwitch, SwitchingIntoLoudMatchesTheAlwaysRunningClipStage)
{
    const auto [rate, truePeak] = GetParam();
    Engine skipping (rate, 512, truePeak), running (rate, 512, truePeak);
    // Turned on before any sound is processed, so this engine's branch has a complete history when
    // Loud comes on.
    tarvo::EngineProbe (running.processor).keepClipBranchRunning (true);

    const auto input = synthesise (Kind::music, rate, (int) (rate * 0.6), 31);
    Signal pieces[3];
    // Three pieces of 0.2 s each, at 48 kHz cut at 9600 and 19200. The last cut is the signal's
    // real length, so rounding loses no samples.
    const int cuts[] = { 0, (int) (rate * 0.2), (int) (rate * 0.4), (int) input[0].size() };
    for (int k = 0; k < 3; ++k)
        for (int ch = 0; ch < 2; ++ch)
            pieces[k].emplace_back (input[(size_t) ch].begin() + cuts[k], input[(size_t) ch].begin() + cuts[k + 1]);

    auto largestDifference = 0.0f;
    // Off, on and off again, which covers both the rebuilding of the branch and the return to
    // skipping it.
    const int styles[] = { 0, 2, 0 };
    for (int k = 0; k < 3; ++k)
    {
        Signal outputs[2];
        for (auto* engine : { &skipping, &running })
        {
            setPlain (engine->processor, "gain", 12.0f);
            setPlain (engine->processor, "style", (float) styles[k]);
            // The comparison picks the slot: 0 for the skipping engine, 1 for the running one. The
            // Loud piece comes in blocks of 300 instead of 512, so the branch starts up with a
            // different block length from the one that led up to it.
            outputs[engine == &running] = process (engine->processor, pieces[k], k == 1 ? 300 : 512);
        }
        for (int ch = 0; ch < 2; ++ch)
            for (size_t i = 0; i < outputs[0][0].size(); ++i)
                largestDifference =
                    std::max (largestDifference, std::abs (outputs[0][(size_t) ch][i] - outputs[1][(size_t) ch][i]));
        // Transparent skips the branch (once its mix has come down to 0); Loud runs it.
        EXPECT_EQ (tarvo::EngineProbe (skipping.processor).clipStage().isBranchRunning(), styles[k] == 2) << k;
    }

    // Measured: identical; the rebuilt filters differ from the running ones by 2^-40 of the signal.
    EXPECT_LE (largestDifference, 1e-6f) << rate << " Hz, True Peak " << truePeak;
}

// Range leaves out its end, so the settings are 0 to 4, and with two rates this makes ten runs.
INSTANTIATE_TEST_SUITE_P (EveryTruePeakSettingAt44k1And48k, LimiterClipSwitch,
                          ::testing::Combine (::testing::Values (44100.0, 48000.0), ::testing::Range (0, 5)));
