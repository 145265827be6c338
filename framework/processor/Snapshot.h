#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace varnel
{
/** Parameter snapshots: a "SNAPSHOT" tree with one "PARAM" child ("id", plain "value") per
    parameter but "bypass". Shared by presets and the A/B slots. Message thread. */

/** The current settings as a snapshot. Touches no parameter. Allocates. */
juce::ValueTree captureSnapshot (juce::AudioProcessorValueTreeState& parameters);

/** Sets the parameters that the snapshot names, each change as its own host gesture; changes
    below 1e-7 (normalised) are skipped. Unknown IDs, "bypass" and entries without a value are
    ignored; a value that is not a finite number counts as 0 and every value is limited by the
    parameter's range. */
void applySnapshot (juce::AudioProcessorValueTreeState& parameters, const juce::ValueTree& snapshot);

/** Every parameter but "bypass" back to its default ("Init"), one host gesture per change. */
void resetToDefaults (juce::AudioProcessorValueTreeState& parameters);

/** A stored plain value as a finite number: text or values that are not finite numbers
    (including "nan" and "inf", which JUCE would read as such) give 0. */
double readPlainValue (const juce::var& stored);

/** Sets a normalised value between beginChangeGesture and endChangeGesture. */
void setWithGesture (juce::RangedAudioParameter& parameter, float normalisedValue);

/** The normalised value at or below which the release counts as automatic release. */
inline constexpr float autoReleaseThreshold = 0.0001f;
/** Normalised differences below this are not applied. */
inline constexpr float applyThreshold = 1.0e-7f;
} // namespace varnel
