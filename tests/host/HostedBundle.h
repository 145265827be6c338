#pragma once

#include "tests/support/BandSignal.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace halvex::test
{
/** The built VST3 bundle (the folder two levels above its shared object). */
juce::File getBuiltBundle();

/** Loads the built bundle as a host does, through JUCE's VST3 hosting, set to render offline (a
    test that needs the real-time path sets it back before prepareToPlay); null on failure. */
std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin (double sampleRate = 48000.0, int blockSize = 512);

/** The hosted parameter with this name, or null. */
juce::AudioProcessorParameter* findHostedParameter (juce::AudioPluginInstance& plugin, const juce::String& name);

/** Sets one matching main input and output bus of the given channel count (1 or 2). */
bool setMainLayout (juce::AudioPluginInstance& plugin, int channels);

/** The component's own state block as the host keeps it: base64 inside JUCE's "VST3PluginState"
    XML. Empty when the host's state holds none. */
juce::MemoryBlock componentBlock (juce::AudioPluginInstance& plugin);

/** Hands the plug-in a component block through the host's XML wrapping, as a host reloading a
    project does. */
void setComponentBlock (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& block);

/** The plug-in's latency once it reads `expected`: it reports a change through the host's message
    loop, which runs until then (or until the loop's hang guard gives up). */
int settledLatency (juce::AudioPluginInstance& plugin, int expected);

/** The plug-in's latency once it differs from `previous`, with the message loop run as above. */
int latencyOnceChangedFrom (juce::AudioPluginInstance& plugin, int previous);

/** Plays `seconds` of the band through the prepared plug-in in blocks of `blockSize` at real-time
    pace, on this thread between short runs of the message loop: a host's audio beside its display,
    and when this returns the music has stopped. */
void playInRealTime (juce::AudioPluginInstance& plugin, Band& band, double seconds, int blockSize);
} // namespace halvex::test
