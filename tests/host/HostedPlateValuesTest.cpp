// The values the control plate writes, as they cross the VST3 boundary of the built bundle: the
// engine takes them (its latency follows Lookahead and True Peak, which hosts can't automate) and
// the component's own state block carries them, Release at its minimum together with Auto Release
// and 16-bit Dither together with Noise Shaping.

#include "tests/host/HostedBundle.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
using halvex::test::componentBlock;
using halvex::test::latencyOnceChangedFrom;
using halvex::test::settledLatency;

/** The plain value stored for `id` in the component's block, or NaN. */
double storedValue (const juce::MemoryBlock& block, const juce::String& id)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    if (xml != nullptr)
        for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
            if (child->getStringAttribute ("id") == id)
                return child->getDoubleAttribute ("value");
    return std::nan ("");
}

void processBlocks (juce::AudioPluginInstance& plugin, int count)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int i = 0; i < count; ++i)
    {
        buffer.clear();
        plugin.processBlock (buffer, midi);
    }
}

/** One parameter write of the plate: hosted name, the text the plate's control sets, state ID
    and the plain value stored. */
struct PlateWrite
{
    const char* name;
    const char* text;
    const char* id;
    double stored;
};
} // namespace

TEST (HostedPlateValues, ThePlatesWritesReachTheEngineAndItsStateBlock)
{
    auto plugin = halvex::test::loadBuiltPlugin (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);
    processBlocks (*plugin, 2);
    const auto latencyBefore = plugin->getLatencySamples();

    // Each control's write, with the second parameter that the same gesture writes where there is one.
    const PlateWrite writes[] = {
        { "Gain", "+12.5 dB", "gain", 12.5 },      { "Ceiling", "-0.3 dB", "ceiling", -0.3 },
        { "Release", "1 ms", "release", 1.0 },     { "Auto Release", "On", "autoRelease", 1.0 },
        { "Lookahead", "3 ms", "lookahead", 3.0 }, { "Stereo Link", "35 %", "link", 35.0 },
        { "Style", "Loud", "style", 2.0 },         { "True Peak", "16x", "oversampling", 4.0 },
        { "Dither", "16-bit", "dither", 2.0 },     { "Noise Shaping", "On", "noiseShaping", 1.0 },
    };

    for (const auto& w : writes)
    {
        auto* p = halvex::test::findHostedParameter (*plugin, w.name);
        ASSERT_NE (p, nullptr) << w.name;
        const auto value = p->getValueForText (w.text);
        p->beginChangeGesture();
        p->setValueNotifyingHost (value);
        p->endChangeGesture();
        EXPECT_FLOAT_EQ (p->getValue(), value) << w.name;
    }

    processBlocks (*plugin, 4);
    const auto latencyAfter = latencyOnceChangedFrom (*plugin, latencyBefore);
    EXPECT_GT (latencyAfter, latencyBefore);

    const auto block = componentBlock (*plugin);
    for (const auto& w : writes)
        EXPECT_NEAR (storedValue (block, w.id), w.stored, 1.0e-3) << w.name;

    // The texts the plate's knobs and selectors show, as the host reads them back.
    EXPECT_EQ (halvex::test::findHostedParameter (*plugin, "Gain")->getCurrentValueAsText(), "+12.5 dB");
    EXPECT_EQ (halvex::test::findHostedParameter (*plugin, "Lookahead")->getCurrentValueAsText(), "3.00 ms");
    EXPECT_EQ (halvex::test::findHostedParameter (*plugin, "True Peak")->getCurrentValueAsText(), "16x");

    // A fresh instance given the block runs with the same latency.
    auto fresh = halvex::test::loadBuiltPlugin (48000.0, 512);
    ASSERT_NE (fresh, nullptr);
    juce::MemoryBlock hostState;
    plugin->getStateInformation (hostState);
    fresh->setStateInformation (hostState.getData(), (int) hostState.getSize());
    fresh->prepareToPlay (48000.0, 512);
    processBlocks (*fresh, 4);
    EXPECT_EQ (settledLatency (*fresh, latencyAfter), latencyAfter);
}
