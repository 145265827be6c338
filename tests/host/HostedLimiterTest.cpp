// The limiter's latency and ceiling as a host sees them, through the built VST3 bundle.

#include "tests/host/HostedBundle.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <random>

namespace
{
// Runs `input` (one channel, copied to both) through the plug-in in blocks; returns the left output.
std::vector<float> run (juce::AudioPluginInstance& plugin, const std::vector<float>& input, int block)
{
    std::vector<float> output (input.size());
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, block);
    for (size_t start = 0; start < input.size(); start += (size_t) block)
    {
        const auto n = (int) std::min ((size_t) block, input.size() - start);
        buffer.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input.data() + start, n);
        plugin.processBlock (buffer, midi);
        std::copy_n (buffer.getReadPointer (0), n, output.begin() + (long) start);
    }
    return output;
}

// The plug-in reports a latency change asynchronously, through the host's message loop.
int settledLatency (juce::AudioPluginInstance& plugin, int expected)
{
    halvex::test::pumpMessagesUntil ([&] { return plugin.getLatencySamples() == expected; });
    return plugin.getLatencySamples();
}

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
    halvex::test::findHostedParameter (*plugin, "True Peak")->setValueNotifyingHost ((float) row.truePeak / 4.0f);
    plugin->prepareToPlay (row.rate, 512);
    EXPECT_EQ (settledLatency (*plugin, row.expected), row.expected);

    std::vector<float> input (1024, 0.0f);
    input[50] = 0.3f;
    const auto output = run (*plugin, input, 512);
    const auto peak =
        std::max_element (output.begin(), output.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
    EXPECT_EQ ((int) (peak - output.begin()) - 50, row.expected);
    plugin->releaseResources();
}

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
    gain->setValueNotifyingHost (gain->getValueForText ("+20 dB"));
    plugin->prepareToPlay (48000.0, 512);

    std::mt19937 rng (11);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> input (8192);
    for (auto& x : input)
        x = noise (rng);

    const auto ceiling = std::pow (10.0f, -1.0f / 20.0f);
    for (auto x : run (*plugin, input, 512))
        ASSERT_LE (std::abs (x), ceiling);

    auto* lookahead = halvex::test::findHostedParameter (*plugin, "Lookahead");
    lookahead->setValueNotifyingHost (lookahead->getValueForText ("3 ms"));
    run (*plugin, input, 512);
    EXPECT_EQ (settledLatency (*plugin, 216 + 3 + 88 + 68), 216 + 3 + 88 + 68);
    plugin->releaseResources();
}
