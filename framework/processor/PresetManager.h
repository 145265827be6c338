#pragma once

#include "framework/processor/FactoryPreset.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <vector>

namespace varnel
{
/** The presets of one plug-in instance: factory presets and the user's files, the loaded
    preset, favourites, the user default and the edited marker. Message thread only. */
class PresetManager : public juce::ChangeBroadcaster
{
public:
    /** One catalogue entry: factory presets first, then user files. */
    struct Entry
    {
        juce::String name;
        juce::String category;
        bool isFactory = false;
        int factoryIndex = -1;
        juce::File file;
        juce::String description;
    };

    PresetManager (juce::AudioProcessorValueTreeState& parameters, const juce::String& productName,
                   std::vector<FactoryPreset> factoryPresets);

    juce::AudioProcessorValueTreeState& parameters;
    juce::String productName;
    juce::String expectedName;
    bool expectedValid = false;
    std::map<juce::String, float> expectedValues;
    std::vector<FactoryPreset> factoryPresets;
    std::vector<Entry> entries;
    juce::StringArray favourites;
    int currentIndex = -1;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
} // namespace varnel
