// The limiter's latency and ceiling as a host sees them, through the built VST3 bundle.

#include "tests/host/HostedBundle.h"
#include "tests/product/engine/LimiterSignals.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <random>

namespace
{
using halvex::test::settledLatency;

// Runs `input` (one channel, copied to both) through the plug-in in blocks; returns the left output.
std::vector<float> run (juce::AudioPluginInstance& plugin, const std::vector<float>& input, int block)
{
    // As long as the input and not shifted by the latency: the output starts with the plug-in's
    // delay, and as many samples at the end of the input never come out.
    std::vector<float> output (input.size());
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, block);
    for (size_t start = 0; start < input.size(); start += (size_t) block)
    {
        // The last block may be shorter: 1000 samples in blocks of 512 give 512 and then 488.
        const auto n = (int) std::min ((size_t) block, input.size() - start);
        // The last argument keeps the memory already allocated when the block shrinks. The old
        // content is not kept, since both channels are overwritten next.
        buffer.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input.data() + start, n);
        plugin.processBlock (buffer, midi);
        std::copy_n (buffer.getReadPointer (0), n, output.begin() + (long) start);
    }
    return output;
}

// One case of the latency table: sample rate, index of the True Peak choice (0 to 4) and the
// latency in samples.
struct HostedLatencyRow
{
    double rate;
    int truePeak;
    int expected;
};
} // namespace

class HostedLimiterLatency : public ::testing::TestWithParam<HostedLatencyRow>
{};

TEST_P (HostedLimiterLatency, ReportsAndDelaysAnImpulseByTheTableLatency)
{
    const auto row = GetParam();
    auto plugin = halvex::test::loadBuiltPlugin (row.rate, 512);
    ASSERT_NE (plugin, nullptr);
    // The five choices are spread evenly over the host's 0 to 1 range, so index 2 becomes 0.5. It
    // is set before prepareToPlay, so that processing starts with it.
    halvex::test::findHostedParameter (*plugin, "True Peak")->setValueNotifyingHost ((float) row.truePeak / 4.0f);
    plugin->prepareToPlay (row.rate, 512);
    EXPECT_EQ (settledLatency (*plugin, row.expected), row.expected);

    // Long enough for the slowest row: an impulse at 50 delayed by 276 samples comes out at 326.
    std::vector<float> input (1024, 0.0f);
    // About -10.5 dB, well below the ceiling, so that limiting doesn't shape the impulse whose
    // position is measured.
    input[50] = 0.3f;
    const auto output = run (*plugin, input, 512);
    // Looks for the largest magnitude rather than the first sample that isn't zero, so that filter
    // ringing ahead of the impulse or a negative peak doesn't mislead it.
    const auto peak =
        std::max_element (output.begin(), output.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
    // The reported latency was checked above; this checks the real delay. For the first row the
    // peak must be at 248, and 248 - 50 = 198.
    EXPECT_EQ ((int) (peak - output.begin()) - 50, row.expected);
    plugin->releaseResources();
}

// Every True Peak choice at both rates. A change to the engine's delay shows up here and needs new
// figures.
INSTANTIATE_TEST_SUITE_P (TrueFactorsAndRates, HostedLimiterLatency,
                          ::testing::Values (HostedLatencyRow { 48000.0, 0, 198 }, HostedLatencyRow { 48000.0, 1, 252 },
                                             HostedLatencyRow { 48000.0, 2, 267 }, HostedLatencyRow { 48000.0, 3, 274 },
                                             HostedLatencyRow { 48000.0, 4, 276 }, HostedLatencyRow { 44100.0, 0, 188 },
                                             HostedLatencyRow { 44100.0, 1, 243 }, HostedLatencyRow { 44100.0, 2, 257 },
                                             HostedLatencyRow { 44100.0, 3, 264 },
                                             HostedLatencyRow { 44100.0, 4, 267 }));

TEST (HostedLimiter, HotNoiseStaysUnderTheCeilingAndALookaheadChangeReportsTheNewLatency)
{
    auto plugin = halvex::test::loadBuiltPlugin (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    auto* gain = halvex::test::findHostedParameter (*plugin, "Gain");
    // The text goes through the plug-in's own conversion, so the test needn't know the range of
    // the parameter.
    gain->setValueNotifyingHost (gain->getValueForText ("+20 dB"));
    plugin->prepareToPlay (48000.0, 512);

    // A fixed seed gives the same noise in every run, so a failure can be repeated.
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> input (8192);
    for (auto& x : input)
        x = noise (rng);

    // -1 dB, the default of the Ceiling parameter, which this test leaves alone: about 0.891.
    // Noise raised by 20 dB reaches up to 10, some 21 dB above it.
    const auto ceiling = std::pow (10.0f, -1.0f / 20.0f);
    for (auto x : run (*plugin, input, 512))
        ASSERT_LE (std::abs (x), ceiling);

    auto* lookahead = halvex::test::findHostedParameter (*plugin, "Lookahead");
    lookahead->setValueNotifyingHost (lookahead->getValueForText ("3 ms"));
    // Only lets the engine process with the new lookahead, without another prepareToPlay; the
    // output is not looked at.
    run (*plugin, input, 512);
    // 375 samples in all.
    EXPECT_EQ (settledLatency (*plugin, 216 + 3 + 88 + 68), 216 + 3 + 88 + 68);
    plugin->releaseResources();
}

//==============================================================================
namespace
{
// One case: the signal, the gain as text for the plug-in to read, and the indices of the True Peak
// (0 to 4) and Style (0 to 3) choices. The gain's digits also go into the test's name.
struct HostedTruePeakRow
{
    halvex::test::Kind kind;
    const char* gain;
    int truePeak;
    int style;
};

// Runs a stereo signal through the plug-in in blocks of 512.
std::vector<std::vector<float>> runStereo (juce::AudioPluginInstance& plugin,
                                           const std::vector<std::vector<float>>& input)
{
    // The copy only provides the shape; each sample of the two channels is overwritten below.
    auto output = input;
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, 512);
    // The length of the first channel counts for both, so the input needs two channels of equal
    // length.
    for (size_t start = 0; start < input[0].size(); start += 512)
    {
        const auto n = (int) std::min ((size_t) 512, input[0].size() - start);
        buffer.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input[(size_t) ch].data() + start, n);
        plugin.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            std::copy_n (buffer.getReadPointer (ch), n, output[(size_t) ch].begin() + (long) start);
    }
    return output;
}
} // namespace

namespace
{
// GoogleTest wants unique names without spaces or signs. The row of noise, "+20 dB", 2, 0 becomes
// NoisePlus20dBTruePeak2Transparent.
std::string hostedTruePeakName (const ::testing::TestParamInfo<HostedTruePeakRow>& info)
{
    // Indexed by the value of Kind, so the order must follow that enumeration; a new kind needs a
    // name here.
    static const char* kinds[] = { "Noise", "Square", "QuarterTone", "NyquistTone", "Drums", "Music" };
    static const char* styles[] = { "Transparent", "Punchy", "Loud", "Safe" };
    const auto& row = info.param;
    std::string gainDb;
    // Keeps the digits only: "+6 dB" gives 6. A decimal point would be lost and the word Plus is
    // fixed, so the names suit whole, positive gains.
    for (const auto* c = row.gain; *c != 0; ++c)
        if (*c >= '0' && *c <= '9')
            gainDb += *c;
    return std::string (kinds[(int) row.kind]) + "Plus" + gainDb + "dBTruePeak" + std::to_string (row.truePeak)
           + styles[row.style];
}
} // namespace

class HostedLimiterTruePeak : public ::testing::TestWithParam<HostedTruePeakRow>
{};

// The engine's signals, hot, through the bundle: no sample ever exceeds the -1 dB ceiling, and with
// True Peak on the true peak, measured with a 16x reference interpolator far finer than the
// engine's own, stays within the engine's tolerance of it (the catch stage judges peaks at eighths
// of a sample: 0.1 dB, see the engine's ceiling test; measured here at most 0.04 dB over).
TEST_P (HostedLimiterTruePeak, OutputStaysUnderTheCeiling)
{
    const auto row = GetParam();
    auto plugin = halvex::test::loadBuiltPlugin (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    auto* gain = halvex::test::findHostedParameter (*plugin, "Gain");
    gain->setValueNotifyingHost (gain->getValueForText (row.gain));
    halvex::test::findHostedParameter (*plugin, "True Peak")->setValueNotifyingHost ((float) row.truePeak / 4.0f);
    // Four styles over the 0 to 1 range: index 2 becomes 2/3.
    halvex::test::findHostedParameter (*plugin, "Style")->setValueNotifyingHost ((float) row.style / 3.0f);

    plugin->prepareToPlay (48000.0, 512);

    const auto output = runStereo (*plugin, halvex::test::synthesise (row.kind, 48000.0, 9000, 42));
    const auto ceiling = std::pow (10.0f, -1.0f / 20.0f);
    // Static, so that one meter is built and then shared by all rows.
    static const halvex::test::ReferenceTruePeakMeter meter;
    constexpr double truePeakToleranceDb = 0.1;

    for (const auto& channel : output)
    {
        // The sample check has no tolerance and applies to every row. It stops at the first sample
        // over the ceiling instead of reporting thousands.
        for (auto x : channel)
            ASSERT_LE (std::abs (x), ceiling);

        // With True Peak off only the samples are held to the ceiling; what lies between them may
        // exceed it.
        if (row.truePeak > 0)
        {
            const auto peak = meter.truePeak (channel, 2000);
            // 0.1 dB is a factor of about 1.0116, which puts the limit at about 0.902 instead of
            // 0.891.
            EXPECT_LE (peak, ceiling * std::pow (10.0, truePeakToleranceDb / 20.0))
                << 20.0 * std::log10 (peak) << " dBTP";
        }
    }
    plugin->releaseResources();
}

// A selection, not all 360 combinations: each signal, gain, True Peak choice and style occurs at
// least once. The three rows with True Peak 0 get the sample check alone.
INSTANTIATE_TEST_SUITE_P (SignalsGainsAndSettings, HostedLimiterTruePeak,
                          ::testing::ValuesIn (std::vector<HostedTruePeakRow> {
                              { halvex::test::Kind::noise, "+20 dB", 2, 0 },
                              { halvex::test::Kind::square, "+12 dB", 2, 1 },
                              { halvex::test::Kind::quarterTone, "+6 dB", 2, 0 },
                              { halvex::test::Kind::nyquistTone, "+6 dB", 2, 3 },
                              { halvex::test::Kind::drums, "+20 dB", 2, 2 },
                              { halvex::test::Kind::music, "+12 dB", 2, 0 },
                              { halvex::test::Kind::nyquistTone, "+20 dB", 1, 0 },
                              { halvex::test::Kind::quarterTone, "+20 dB", 3, 1 },
                              { halvex::test::Kind::music, "+20 dB", 4, 2 },
                              { halvex::test::Kind::drums, "+6 dB", 1, 3 },
                              { halvex::test::Kind::noise, "+12 dB", 0, 0 },
                              { halvex::test::Kind::nyquistTone, "+20 dB", 0, 2 },
                              { halvex::test::Kind::music, "+20 dB", 0, 2 },
                              { halvex::test::Kind::noise, "+20 dB", 4, 3 },
                              { halvex::test::Kind::quarterTone, "+20 dB", 1, 2 },
                              { halvex::test::Kind::square, "+20 dB", 3, 0 },
                          }),
                          hostedTruePeakName);
