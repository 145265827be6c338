// Rules of the limiter engine that its signal tests do not pin down: the Style table in force,
// the Loud clip path's fade and alignment, automatic release, an intermediate Stereo Link and the
// delayed ceiling.

#include "tests/product/engine/EngineProbe.h"
#include "tests/product/engine/LimiterHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

using namespace halvex::test;

namespace
{
constexpr int transparent = 0, punchy = 1, loud = 2, safe = 3;

float dbToGain (float db) { return std::pow (10.0f, db / 20.0f); }

Signal constantSignal (float left, float right, int length)
{
    return { std::vector<float> ((size_t) length, left), std::vector<float> ((size_t) length, right) };
}

Signal sine (double frequency, float amplitude, double rate, int length)
{
    Signal s (2, std::vector<float> ((size_t) length));
    for (int i = 0; i < length; ++i)
        s[0][(size_t) i] = s[1][(size_t) i] =
            amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate);
    return s;
}

// Release 80 ms (the default), Lookahead 1.5 ms (the default).
struct StyleRow
{
    int style;
    float releaseFactor;
    float depthFactor;
    float catchOffsetDb;
    int windowAt44k1; // host samples: round(lookahead factor x 1.5 ms x rate)
    int windowAt48k;
};

constexpr StyleRow styleRows[] = {
    { transparent, 1.0f, 0.8f, 0.16f, 66, 72 },
    { punchy, 0.5f, 0.3f, 0.16f, 40, 43 },
    { loud, 0.4f, 0.5f, 0.25f, 33, 36 },
    { safe, 2.0f, 1.0f, 0.10f, 99, 108 },
};
} // namespace

//==============================================================================
class LimiterStyleTable : public ::testing::TestWithParam<std::tuple<double, int, StyleRow>>
{};

TEST_P (LimiterStyleTable, WindowReleaseDepthAndCatchTargetFollowTheStyle)
{
    const auto [rate, truePeak, row] = GetParam();
    Engine engine (rate, 512, truePeak);
    auto& p = engine.processor;
    const auto latencyBefore = p.getLatencySamples();
    setPlain (p, "style", (float) row.style);
    process (p, constantSignal (0.1f, 0.1f, 1024), 512);

    const tarvo::EngineProbe probe (p);
    const auto factor = 1 << truePeak;
    const auto window = rate == 48000.0 ? row.windowAt48k : row.windowAt44k1;
    const auto delay = rate == 48000.0 ? 108 : 99; // 1.5 x 1.5 ms, whatever the Style
    EXPECT_EQ (probe.appliedWindow(), window);
    EXPECT_EQ (probe.appliedDelay(), delay);
    EXPECT_EQ (p.getLatencySamples(), latencyBefore); // a Style change never moves the latency

    // The main envelopes run at the oversampled rate; their delay and the clip stage's add up to
    // whole host samples, and the Style's window sits inside that delay.
    const auto& clip = probe.clipStage();
    for (auto* envelope : { &probe.mainLimiter().getLinkedEnvelope(), &probe.mainLimiter().getChannelEnvelope (0),
                            &probe.mainLimiter().getChannelEnvelope (1) })
    {
        EXPECT_EQ (envelope->rate, rate * factor);
        EXPECT_EQ (envelope->currentDelay() + clip.getDelaySamples(), (delay + clip.getLatencySamples()) * factor);
        EXPECT_EQ (envelope->window, std::min (window * factor, envelope->currentDelay()));
        EXPECT_FLOAT_EQ (envelope->releaseMs, 80.0f * row.releaseFactor);
        EXPECT_FLOAT_EQ (envelope->depthFactor, row.depthFactor);
    }

    // The catch stage aims under the ceiling by the Style's offset, with its fixed timing.
    const auto& catchStage = probe.catchStage();
    for (auto* envelope :
         { &catchStage.getLinkedEnvelope(), &catchStage.getChannelEnvelope (0), &catchStage.getChannelEnvelope (1) })
    {
        EXPECT_FLOAT_EQ (envelope->target, dbToGain (-row.catchOffsetDb));
        EXPECT_EQ (envelope->window, 56);
        EXPECT_EQ (envelope->currentDelay(), 56);
        EXPECT_EQ (envelope->releaseMs, 25.0f);
        EXPECT_EQ (envelope->depthFactor, 0.0f);
    }

    // Only Loud clips; a prepared engine starts with the mix already where the Style puts it.
    EXPECT_EQ (clip.getMix(), row.style == loud ? 1.0f : 0.0f);
}

INSTANTIATE_TEST_SUITE_P (At44k1And48kAndSeveralTruePeakSettings, LimiterStyleTable,
                          ::testing::Combine (::testing::Values (44100.0, 48000.0), ::testing::Values (0, 2, 4),
                                              ::testing::ValuesIn (styleRows)));

TEST (LimiterStyleTable, MainEnvelopeTimingAtTheWorkedSettings)
{
    struct Row
    {
        double rate;
        int truePeak;
        int style;
        int window;
        int delay;
    };
    // Oversampled samples: 48 kHz 1x Transparent, 48 kHz 4x Transparent and Safe, 44.1 kHz 1x.
    const Row rows[] = { { 48000.0, 0, transparent, 72, 107 },
                         { 48000.0, 2, transparent, 288, 435 },
                         { 48000.0, 2, safe, 432, 435 },
                         { 44100.0, 0, transparent, 66, 98 } };
    for (const auto& row : rows)
    {
        Engine engine (row.rate, 512, row.truePeak);
        setPlain (engine.processor, "style", (float) row.style);
        process (engine.processor, constantSignal (0.0f, 0.0f, 512), 512);
        const auto& linked = tarvo::EngineProbe (engine.processor).mainLimiter().getLinkedEnvelope();
        EXPECT_EQ (linked.window, row.window) << row.rate << " " << row.truePeak;
        EXPECT_EQ (linked.currentDelay(), row.delay) << row.rate << " " << row.truePeak;
    }
}

//==============================================================================
class LimiterLoudClipPath : public ::testing::TestWithParam<std::tuple<double, int>>
{};

TEST_P (LimiterLoudClipPath, SwitchingToLoudFadesTheClipperInOver20MsAndBackOut)
{
    const auto [rate, truePeak] = GetParam();
    Engine engine (rate, 512, truePeak);
    auto& p = engine.processor;
    const tarvo::EngineProbe probe (p);
    const auto input = sine (440.0, 0.5f, rate, (int) (rate * 0.1));
    process (p, input, 512);
    EXPECT_EQ (probe.clipStage().getMix(), 0.0f);
    EXPECT_FALSE (probe.clipStage().isBranchRunning());

    // Blocks of about 1 ms: the mix climbs by its share of 20 ms per block to exactly 1, then falls
    // the same way.
    const auto millisecond = (int) std::lround (rate * 0.001);
    const auto perBlock = (float) (millisecond / (rate * 0.02));
    const Signal piece (2, std::vector<float> (input[0].begin(), input[0].begin() + millisecond));
    for (auto [style, start, direction] : { std::tuple (loud, 0.0f, 1.0f), std::tuple (transparent, 1.0f, -1.0f) })
    {
        setPlain (p, "style", (float) style);
        for (int block = 1; block <= 25; ++block)
        {
            process (p, piece, millisecond);
            const auto expected = std::clamp (start + direction * perBlock * (float) block, 0.0f, 1.0f);
            EXPECT_NEAR (probe.clipStage().getMix(), expected, 1e-3f) << style << " block " << block;
        }
        EXPECT_EQ (probe.clipStage().getMix(), style == loud ? 1.0f : 0.0f);
    }

    // Once the mix rests at 0 the clipped branch stops.
    process (p, piece, millisecond);
    EXPECT_FALSE (probe.clipStage().isBranchRunning());
}

// Below the knee the clipped path is the low-pass and all-pass of the signal itself; their delay at
// low frequencies matches the unclipped path's, so Loud and Transparent give the same output. A
// misalignment of one oversampled sample would show as an error of 2 pi f A / (F x rate).
TEST_P (LimiterLoudClipPath, BelowTheKneeTheClipPathIsAlignedWithTheUnclippedPath)
{
    const auto [rate, truePeak] = GetParam();
    const auto factor = 1 << truePeak;
    constexpr double frequency = 1000.0;
    constexpr float amplitude = 0.1f;
    const auto input = sine (frequency, amplitude, rate, (int) (rate * 0.1));

    Signal outputs[2];
    for (int k = 0; k < 2; ++k)
    {
        Engine engine (rate, 512, truePeak);
        setPlain (engine.processor, "style", (float) (k == 0 ? transparent : loud));
        engine.processor.prepareToPlay (rate, 512);
        outputs[k] = process (engine.processor, input, 512);
    }

    auto largest = 0.0f;
    for (size_t i = (size_t) (rate * 0.02); i < input[0].size(); ++i)
        largest = std::max (largest, std::abs (outputs[0][0][i] - outputs[1][0][i]));

    const auto oneSampleShift = juce::MathConstants<double>::twoPi * frequency * amplitude / (factor * rate);
    EXPECT_LT (largest, 0.05 * oneSampleShift) << rate << " Hz, " << factor << "x"; // measured: under 0.025
}

INSTANTIATE_TEST_SUITE_P (EveryTruePeakSettingAt44k1And48k, LimiterLoudClipPath,
                          ::testing::Combine (::testing::Values (44100.0, 48000.0), ::testing::Range (0, 5)));

//==============================================================================
namespace
{
constexpr double autoWindowSeconds = 512.0 / 48000.0; // one measuring window at 48 kHz
constexpr double riseSeconds = 0.4;
constexpr double fallSeconds = 1.0;

float automaticReleaseMs (float measureDb, float releaseFactor)
{
    return (60.0f + 740.0f * std::clamp (measureDb / 2.0f, 0.0f, 1.0f)) * releaseFactor;
}
} // namespace

class LimiterAutomaticRelease : public ::testing::TestWithParam<int>
{};

// A constant input at twice the ceiling, once settled, is held at exactly 6.02 dB of reduction.
// With automatic release the measure then rises towards it with a 0.4 s time constant, falls with
// 1 s once the input stops, and sets the release time at every step. One 512-sample block at
// 48 kHz is one measuring window.
TEST_P (LimiterAutomaticRelease, TheMeasureRisesWith400MsFallsWith1SAndSetsTheReleaseTime)
{
    const auto style = GetParam();
    const auto releaseFactor = styleRows[style].releaseFactor;
    Engine engine (48000.0, 512, 0);
    auto& p = engine.processor;
    setPlain (p, "style", (float) style);
    setPlain (p, "release", 10.0f);
    p.prepareToPlay (48000.0, 512);
    const tarvo::EngineProbe probe (p);

    const auto ceiling = dbToGain (-1.0f);
    const auto rise = 1.0f - (float) std::exp (-autoWindowSeconds / riseSeconds);
    const auto fall = (float) std::exp (-autoWindowSeconds / fallSeconds);
    const auto hot = constantSignal (2.0f * ceiling, 2.0f * ceiling, 512);
    const auto quiet = constantSignal (0.0f, 0.0f, 512);

    for (int block = 0; block < 50; ++block) // settle at half gain with a 10 ms release
        process (p, hot, 512);
    const auto held = -20.0f * std::log10 (probe.mainLimiter().getLinkedEnvelope().current);
    ASSERT_NEAR (held, 20.0f * std::log10 (2.0f), 0.01f);

    setPlain (p, "release", 1.0f);
    auto measure = probe.mainLimiter().getMeasureDb();
    EXPECT_EQ (measure, 0.0f);
    for (int block = 0; block < 400; ++block) // ten time constants
    {
        process (p, hot, 512);
        const auto next = probe.mainLimiter().getMeasureDb();
        EXPECT_NEAR (next, measure + rise * (held - measure), 1e-3f) << block;
        EXPECT_FLOAT_EQ (probe.mainLimiter().getLinkedEnvelope().releaseMs, automaticReleaseMs (next, releaseFactor));
        measure = next;
    }
    EXPECT_NEAR (measure, held, 0.01f);
    EXPECT_FLOAT_EQ (probe.mainLimiter().getLinkedEnvelope().releaseMs, 800.0f * releaseFactor);

    // After the input stops the measure never falls faster than the 1 s time constant allows, and
    // once the gain is back at unity it falls at exactly that rate.
    for (int block = 0; block < 800; ++block)
    {
        process (p, quiet, 512);
        const auto next = probe.mainLimiter().getMeasureDb();
        EXPECT_GE (next, fall * measure - 1e-4f) << block;
        if (block >= 750)
        {
            EXPECT_NEAR (next, fall * measure, 1e-3f) << block;
        }
        EXPECT_FLOAT_EQ (probe.mainLimiter().getChannelEnvelope (1).releaseMs,
                         automaticReleaseMs (next, releaseFactor));
        measure = next;
    }
    EXPECT_LT (measure, 0.05f * held);

    // Moving Release up clears the measure and returns to the manual time.
    setPlain (p, "release", 80.0f);
    process (p, quiet, 512);
    EXPECT_EQ (probe.mainLimiter().getMeasureDb(), 0.0f);
    EXPECT_FLOAT_EQ (probe.mainLimiter().getLinkedEnvelope().releaseMs, 80.0f * releaseFactor);
}

INSTANTIATE_TEST_SUITE_P (TransparentAndSafe, LimiterAutomaticRelease, ::testing::Values (transparent, safe));

//==============================================================================
class LimiterIntermediateLink : public ::testing::TestWithParam<float>
{};

// The loud left channel is reduced by the same amount at any link (its own reduction is the linked
// one); the quiet right channel, which needs none of its own, takes the link's share of it in dB,
// in the main and the catch stage alike.
TEST_P (LimiterIntermediateLink, TheQuietChannelTakesTheLinksShareOfTheReductionInDb)
{
    const auto linkPercent = GetParam();
    Engine engine (48000.0, 512, 2);
    auto& p = engine.processor;
    setPlain (p, "link", linkPercent);
    p.prepareToPlay (48000.0, 512);

    const auto ceiling = dbToGain (-1.0f);
    const auto inLeft = 2.0f * ceiling, inRight = 0.5f * ceiling;
    const auto output = process (p, constantSignal (inLeft, inRight, 24000), 512);

    const auto reductionLeft = -20.0f * std::log10 (output[0].back() / inLeft);
    const auto reductionRight = -20.0f * std::log10 (output[1].back() / inRight);
    EXPECT_NEAR (reductionLeft, 6.02f + 0.16f, 0.05f); // to the ceiling, then the catch stage's offset
    EXPECT_NEAR (reductionRight, linkPercent / 100.0f * reductionLeft, 0.01f) << linkPercent << " %";
}

INSTANTIATE_TEST_SUITE_P (FromUnlinkedToLinked, LimiterIntermediateLink,
                          ::testing::Values (0.0f, 25.0f, 50.0f, 75.0f, 100.0f));

//==============================================================================
// An unlimited signal is divided by the ceiling on its way in and multiplied by the ceiling of its
// own time on its way out: while the ceiling glides, the two cancel exactly only if the output's
// ceiling is delayed by exactly the latency.
TEST (LimiterCeilingAlignment, AGlidingCeilingLeavesAnUnlimitedSignalUntouched)
{
    for (int truePeak : { 0, 2, 4 })
    {
        Engine steady (48000.0, 512, truePeak), gliding (48000.0, 512, truePeak);
        const auto input = sine (997.0, 0.3f, 48000.0, 16384);
        Signal first (2), second (2);
        for (int ch = 0; ch < 2; ++ch)
        {
            first[(size_t) ch].assign (input[(size_t) ch].begin(), input[(size_t) ch].begin() + 4096);
            second[(size_t) ch].assign (input[(size_t) ch].begin() + 4096, input[(size_t) ch].end());
        }

        process (steady.processor, first, 512);
        process (gliding.processor, first, 512);
        setPlain (gliding.processor, "ceiling", -6.0f); // 50 ms glide; 0.3 stays under either ceiling
        const auto reference = process (steady.processor, second, 512);
        const auto glided = process (gliding.processor, second, 512);

        for (size_t i = 0; i < reference[0].size(); ++i)
            ASSERT_NEAR (glided[0][i], reference[0][i], 2e-6f) << truePeak << " sample " << i;
    }
}
