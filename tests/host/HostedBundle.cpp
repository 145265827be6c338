/*
 * Acts as the host for the tests: it loads the built VST3 through JUCE and wraps the host-side
 * work of finding parameters, choosing buses, moving state and playing audio. The functions keep
 * nothing between calls and work on the instance the caller owns. Latency changes arrive through
 * the message loop, so the functions that wait for one run that loop on the calling thread.
 */
#include "tests/host/HostedBundle.h"

#include "tests/support/MessageLoop.h"

namespace halvex::test
{
juce::File getBuiltBundle() { return juce::File (HALVEX_VST3_BINARY_DIR).getParentDirectory().getParentDirectory(); }

std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin (double sampleRate, int blockSize)
{
    // JUCE 7.0.5 hosts a Windows VST3 by the DLL inside its bundle, a Linux one by the bundle folder.
#if JUCE_WINDOWS
    const auto file = juce::File (HALVEX_VST3_BINARY_DIR).getChildFile ("Halvex Limiter.vst3");
#else
    const auto file = getBuiltBundle();
#endif
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    // The scan adds a description for each plug-in it finds in the file. An empty result becomes a
    // null return, and otherwise the first description is the one instantiated.
    format.findAllTypesForFile (found, file.getFullPathName());
    if (found.isEmpty())
        return nullptr;

    juce::String error;
    auto plugin = format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);

    // Rendered offline, as the tests compare whole signals: in real time a loaded machine stalling
    // a test between two blocks looks like a stopped transport, and the engine resets mid-signal.
    if (plugin != nullptr)
        plugin->setNonRealtime (true);
    return plugin;
}

juce::AudioProcessorParameter* findHostedParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    // The match is exact and case-sensitive, and the first parameter in the host's order wins.
    for (auto* p : plugin.getParameters())
        if (p->getName (64) == name)
            return p;
    return nullptr;
}

bool setMainLayout (juce::AudioPluginInstance& plugin, int channels)
{
    // Any count other than 1 selects stereo.
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    return plugin.setBusesLayout (layout);
}

juce::MemoryBlock componentBlock (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    // This gives null when the data lacks JUCE's binary XML header, and the block then stays
    // empty.
    auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    juce::MemoryBlock block;
    if (xml != nullptr)
        if (auto* component = xml->getChildByName ("IComponent"))
            block.fromBase64Encoding (component->getAllSubText());
    return block;
}

void setComponentBlock (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& block)
{
    juce::XmlElement state ("VST3PluginState");
    // MemoryBlock writes its own base64 form, with the byte count and a dot in front, so this text
    // has to come from toBase64Encoding() for fromBase64Encoding() to read it.
    state.createNewChildElement ("IComponent")->addTextElement (block.toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (state, hostState);
    plugin.setStateInformation (hostState.getData(), (int) hostState.getSize());
}

int settledLatency (juce::AudioPluginInstance& plugin, int expected)
{
    // The wait's result is not needed: after a time-out the latency as it stands is returned, so
    // the caller's comparison shows the actual value.
    pumpMessagesUntil ([&] { return plugin.getLatencySamples() == expected; });
    return plugin.getLatencySamples();
}

int latencyOnceChangedFrom (juce::AudioPluginInstance& plugin, int previous)
{
    // After a time-out this returns `previous` itself, which tells the caller that nothing
    // changed.
    pumpMessagesUntil ([&] { return plugin.getLatencySamples() != previous; });
    return plugin.getLatencySamples();
}

void playInRealTime (juce::AudioPluginInstance& plugin, Band& band, double seconds, int blockSize)
{
    // After a stall, at most this many blocks are played before the message loop gets another
    // turn.
    constexpr int mostBlocksAtOnce = 8;
    constexpr int loopMs = 5;
    const auto sampleRate = plugin.getSampleRate();
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    for (juce::int64 played = 0; played < (juce::int64) (seconds * sampleRate);)
    {
        // The samples owed come from the time since the start, so uneven loop turns do not add up
        // to drift. At 48000 Hz, 5 ms owe 240 samples: one block of 512 is played, and the next
        // waits until about 10.7 ms.
        const auto due = (juce::int64) ((juce::Time::getMillisecondCounterHiRes() - start) * 0.001 * sampleRate);
        for (int blocks = 0; played < due && blocks < mostBlocksAtOnce; ++blocks, played += blockSize)
        {
            band.fill (buffer);
            plugin.processBlock (buffer, midi);
        }
        pumpMessages (loopMs);
    }
}
} // namespace halvex::test
