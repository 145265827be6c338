// The framework's block processing as a host sees it through the built bundle.

#include "tests/host/HostedBundle.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <random>

namespace
{
// Plays test signals through the built plug-in block by block and compares the samples that come
// back with what went in. The fixture loads and prepares a fresh instance for each test, and its
// block loop feeds one continuous stream, so what one call leaves inside the plug-in carries into
// the next. A comparison with a delayed copy of the input is valid only after the bypass has
// settled and the latency has been reported.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

struct HostedBlockProcessing : ::testing::Test
{
    void SetUp() override
    {
        plugin = halvex::test::loadBuiltPlugin (sampleRate, blockSize);
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (sampleRate, blockSize);
    }

    void TearDown() override
    {
        // GoogleTest runs TearDown even when an assertion in SetUp failed, so the pointer is null
        // here after a failed load.
        if (plugin != nullptr)
            plugin->releaseResources();
    }

    void setBypass (bool on)
    {
        auto* bypass = plugin->getBypassParameter();
        bypass->beginChangeGesture();
        bypass->setValueNotifyingHost (on ? 1.0f : 0.0f);
        bypass->endChangeGesture();
    }

    // Runs a stereo signal through the plug-in in host-sized blocks.
    juce::AudioBuffer<float> process (const juce::AudioBuffer<float>& input)
    {
        juce::AudioBuffer<float> output (2, input.getNumSamples());
        juce::MidiBuffer midi;
        for (int start = 0; start < input.getNumSamples(); start += blockSize)
        {
            // The last block may be shorter: 4800 samples give nine blocks of 512 and one of 192.
            const int n = juce::jmin (blockSize, input.getNumSamples() - start);
            juce::AudioBuffer<float> block (2, n);
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, input, ch, start, n);
            plugin->processBlock (block, midi);
            for (int ch = 0; ch < 2; ++ch)
                output.copyFrom (ch, start, block, ch, 0, n);
        }
        return output;
    }

    // Bypass on, then 100 ms of silence so that the Bypass ramp has finished.
    void settleBypassed()
    {
        setBypass (true);
        juce::AudioBuffer<float> silence (2, (int) sampleRate / 10);
        silence.clear();
        // The output is dropped, but the zeros stay in the plug-in's delay, so the next signal
        // comes out behind silence and not behind older audio.
        process (silence);

        // The plug-in reports its latency asynchronously, through the host's message loop.
        ASSERT_TRUE (halvex::test::pumpMessagesUntil ([this] { return plugin->getLatencySamples() != 0; }));
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};
} // namespace

TEST_F (HostedBlockProcessing, BypassedOutputIsTheInputDelayedByTheReportedLatency)
{
    settleBypassed();
    const int latency = plugin->getLatencySamples();
    ASSERT_GE (latency, 0);

    // The fixed seed gives the same noise on every run, so a failing sample index can be
    // reproduced.
    std::mt19937 rng (21);
    std::uniform_real_distribution<float> noise (-0.8f, 0.8f);
    juce::AudioBuffer<float> input (2, 8192);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.setSample (ch, i, noise (rng));

    // The comparison is exact, with no tolerance. With a latency of 100, say, samples 0 to 99 must
    // be zero and sample 100 must equal input sample 0.
    const auto output = process (input);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (ch, i), i >= latency ? input.getSample (ch, i - latency) : 0.0f)
                << "latency " << latency << " ch " << ch << " sample " << i;
}

TEST_F (HostedBlockProcessing, NonFiniteAndHugeInputNeverReachesTheOutput)
{
    const float inf = std::numeric_limits<float>::infinity();
    // The two tables pair up by index: NaN and the infinities are expected as 0, values beyond a
    // magnitude of 1.0e6 as that limit with their sign kept, and 0.5 unchanged.
    const float hostile[] = { std::nanf (""), inf, -inf, 2.0e6f, -2.0e6f, 0.5f };
    const float sanitised[] = { 0.0f, 0.0f, 0.0f, 1.0e6f, -1.0e6f, 0.5f };
    constexpr int pattern = (int) std::size (hostile);

    juce::AudioBuffer<float> input (2, 4096);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.setSample (ch, i, hostile[i % pattern]);

    // Bypass is not yet on, and processing may change the level, so this pass checks only that
    // each sample is finite.
    const auto processed = process (input);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < processed.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (processed.getSample (ch, i))) << "processed, sample " << i;

    plugin->reset();
    settleBypassed();
    const int latency = plugin->getLatencySamples();
    const auto bypassed = process (input);
    // Starting at the latency skips the settling silence, and subtracting it realigns the pattern:
    // output sample latency + 3 must be 1.0e6.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = latency; i < bypassed.getNumSamples(); ++i)
            ASSERT_EQ (bypassed.getSample (ch, i), sanitised[(i - latency) % pattern]) << "bypassed, sample " << i;
}
