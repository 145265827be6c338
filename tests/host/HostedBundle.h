#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace halvex::test
{
/** The built VST3 bundle (the folder two levels above its shared object). */
juce::File getBuiltBundle();

/** Loads the built bundle as a host does, through JUCE's VST3 hosting; null on failure. */
std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin (double sampleRate = 48000.0, int blockSize = 512);

/** The hosted parameter with this name, or null. */
juce::AudioProcessorParameter* findHostedParameter (juce::AudioPluginInstance& plugin, const juce::String& name);

/** Sets one matching main input and output bus of the given channel count (1 or 2). */
bool setMainLayout (juce::AudioPluginInstance& plugin, int channels);
} // namespace halvex::test
