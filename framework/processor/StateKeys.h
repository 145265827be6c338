#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

/** Tags and attribute names of the state block, preset files and instance properties. */
namespace varnel::keys
{
inline const juce::Identifier state { "VARNEL_STATE" };
inline const juce::Identifier param { "PARAM" };
inline const juce::Identifier id { "id" };
inline const juce::Identifier value { "value" };
inline const juce::Identifier snapshot { "SNAPSHOT" };
inline const juce::Identifier abCompare { "AB_COMPARE" };
inline const juce::Identifier active { "active" };
inline const juce::Identifier stateVersion { "stateVersion" };
inline const juce::Identifier savedBy { "savedBy" };
inline const juce::Identifier presetName { "presetName" };
inline const juce::Identifier uiScale { "uiScale" };
inline const juce::Identifier tesselFinish { "tesselFinish" };
inline const juce::Identifier grRange { "grRange" };
inline const juce::Identifier loudnessLine { "loudnessLine" };
} // namespace varnel::keys

namespace varnel
{
/** The plug-in's display name, as the host lists it. */
inline constexpr const char* pluginName = "Halvex Limiter";
/** The version text written into state blocks and preset files. */
inline constexpr const char* pluginVersion = "1.0.12";
/** The framework's own parameter, appended after the product's. */
inline constexpr const char* bypassParameterId = "bypass";
/** A product's release time and automatic-release switch: when it has both, the state block,
    snapshots and presets keep automatic release and Release at its minimum together. */
inline constexpr const char* releaseParameterId = "release";
inline constexpr const char* autoReleaseParameterId = "autoRelease";
} // namespace varnel
