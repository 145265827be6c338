// The built bundle on the audio thread, seen by the host's allocation counter: the plug-in's
// shared object binds to the test's exported operator new and malloc.

#include "tests/host/AllocationCounter.h"
#include "tests/host/HostedBundle.h"
#include "tests/host/PlainStream.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <cmath>
#include <random>

namespace
{
using halvex::test::AllocationCounter;
using halvex::test::findHostedParameter;
using halvex::test::loadBuiltPlugin;

constexpr double sampleRate = 48000.0;
constexpr int maximumBlockSize = 512;
constexpr int truePeakSettings = 5; // Off, 2x, 4x, 8x, 16x
constexpr int blocksPerSetting = 600;
constexpr int bypassTogglePeriod = 50;
const int blockSizes[] = { 512, 1, 17, 64, 333, 128, 2, 500, 256, 31 };

// Automatable parameters that a host moves while playing; True Peak, Lookahead and Auto Release
// are not automatable and are set before playback.
const char* const movingParameters[] = {
    "Gain", "Ceiling", "Release", "Style", "Dither", "Noise Shaping", "Stereo Link"
};

juce::ValueTree processorState (juce::AudioPluginInstance& plugin)
{
    auto* component = static_cast<Steinberg::Vst::IComponent*> (plugin.getPlatformSpecificData());
    halvex::test::PlainStream stream;
    if (component == nullptr || component->getState (&stream) != Steinberg::kResultOk)
        return {};

    const auto& bytes = stream.getBytes();
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (bytes.data(), (int) bytes.size()))
        return juce::ValueTree::fromXml (*xml);
    return {};
}

double storedPlainValue (const juce::ValueTree& state, const juce::String& id)
{
    const auto child = state.getChildWithProperty ("id", id);
    return child.isValid() ? (double) child.getProperty ("value") : std::nan ("");
}
} // namespace

TEST (AllocationCounter, IsExportedAndSeesWhatThePluginAllocates)
{
    EXPECT_TRUE (halvex::test::executableExportsReplacement ("_Znwm"));
    EXPECT_TRUE (halvex::test::executableExportsReplacement ("_Znam"));
    if (AllocationCounter::countsMallocFamily())
    {
        EXPECT_TRUE (halvex::test::executableExportsReplacement ("malloc"));
        EXPECT_TRUE (halvex::test::executableExportsReplacement ("calloc"));
    }

    auto plugin = loadBuiltPlugin (sampleRate, maximumBlockSize);
    ASSERT_NE (plugin, nullptr);
    plugin->setNonRealtime (false); // the path a playing host takes
    auto* component = static_cast<Steinberg::Vst::IComponent*> (plugin->getPlatformSpecificData());
    ASSERT_NE (component, nullptr);

    // Writing its state builds XML inside the plug-in; the stream itself has room already.
    halvex::test::PlainStream stream;
    stream.reserve (1 << 20);
    std::size_t allocations = 0;
    {
        AllocationCounter counter;
        ASSERT_EQ (component->getState (&stream), Steinberg::kResultOk);
        allocations = counter.getCount();
    }
    EXPECT_GT (stream.getBytes().size(), 0u);
    EXPECT_GT (allocations, 0u);
}

TEST (HostedProcessing, AllocatesNothingWhileParametersMoveAtEveryTruePeakSettingInMonoAndStereo)
{
    auto plugin = loadBuiltPlugin (sampleRate, maximumBlockSize);
    ASSERT_NE (plugin, nullptr);
    plugin->setNonRealtime (false); // the path a playing host takes

    std::mt19937 rng (4711);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

    auto* truePeak = findHostedParameter (*plugin, "True Peak");
    auto* bypass = plugin->getBypassParameter();
    auto* gain = findHostedParameter (*plugin, "Gain");
    ASSERT_NE (truePeak, nullptr);
    ASSERT_NE (bypass, nullptr);
    ASSERT_NE (gain, nullptr);

    std::vector<juce::AudioProcessorParameter*> moving;
    for (auto* name : movingParameters)
    {
        moving.push_back (findHostedParameter (*plugin, name));
        ASSERT_NE (moving.back(), nullptr) << name;
    }

    juce::AudioBuffer<float> storage (2, maximumBlockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (256);

    // JUCE's hosting (this program's side) sizes its channel lists on its first block; keep that
    // out of the count. Every block of the plug-in is counted, the first after each prepare too.
    ASSERT_TRUE (halvex::test::setMainLayout (*plugin, 2));
    plugin->prepareToPlay (sampleRate, maximumBlockSize);
    storage.clear();
    plugin->processBlock (storage, midi);

    for (int channels : { 2, 1 })
    {
        for (int setting = 0; setting < truePeakSettings; ++setting)
        {
            SCOPED_TRACE (juce::String (channels) + " channel(s), True Peak index " + juce::String (setting));

            plugin->releaseResources();
            ASSERT_TRUE (halvex::test::setMainLayout (*plugin, channels));
            truePeak->setValue ((float) setting / (float) (truePeakSettings - 1));
            bypass->setValue (0.0f);
            plugin->prepareToPlay (sampleRate, maximumBlockSize);

            std::size_t allocations = 0;
            for (int block = 0; block < blocksPerSetting; ++block)
            {
                // The host's side of a block: move parameters, fill the input. Not counted.
                for (auto* parameter : moving)
                    parameter->setValue (unit (rng));
                if (block % bypassTogglePeriod == bypassTogglePeriod - 1)
                    bypass->setValue (bypass->getValue() < 0.5f ? 1.0f : 0.0f);

                const auto numSamples = blockSizes[block % (int) std::size (blockSizes)];
                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < numSamples; ++i)
                        storage.setSample (ch, i, 0.5f * noise (rng));
                juce::AudioBuffer<float> buffer (storage.getArrayOfWritePointers(), channels, numSamples);

                {
                    AllocationCounter counter;
                    plugin->processBlock (buffer, midi);
                    allocations += counter.getCount();
                }

                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < numSamples; ++i)
                        ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << "block " << block;
            }

            EXPECT_EQ (allocations, 0u) << "allocations in " << blocksPerSetting << " process calls";

            // The moving values did reach the plug-in.
            gain->setValue (1.0f);
            juce::AudioBuffer<float> last (storage.getArrayOfWritePointers(), channels, 16);
            plugin->processBlock (last, midi);
            EXPECT_NEAR (storedPlainValue (processorState (*plugin), "gain"), 30.0, 1.0e-3);
        }
    }
    plugin->releaseResources();
}
