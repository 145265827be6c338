#include "framework/processor/PresetManager.h"

namespace varnel
{
PresetManager::PresetManager (juce::AudioProcessorValueTreeState& parametersToUse, const juce::String& shortName,
                              std::vector<FactoryPreset> presets)
    : parameters (parametersToUse), productName (shortName), factoryPresets (std::move (presets))
{
}
} // namespace varnel
