#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** Parameter builders and the framework's value texts.

    Every product builds its parameters through these so that decibels, times and percentages
    read and parse the same way in the host and in the interface. All functions are free of
    state; the text functions are stored inside the parameters as capture-less functions.
*/
namespace varnel::params
{
/** Decibel text: one decimal below 100 dB in magnitude, JUCE's plain number text from 100,
    magnitudes below 0.05 shown as 0, an optional "+" on positive values, suffix " dB". */
juce::String formatDecibels (float valueDb, bool showPlus);

/** Time text from milliseconds: seconds with two decimals from 1000 ms, whole milliseconds
    from 100, one decimal from 10, two decimals below. */
juce::String formatTimeMs (float valueMs);

/** Percent text: the nearest whole number (halves to even) and "%". */
juce::String formatPercent (float valuePercent);

/** Reads a typed number: trimmed, only "0123456789.,-+eE" kept, comma read as a decimal point.
    Text without a number reads 0. A result that isn't finite reads 0 as well, so typed text
    can never turn a parameter into NaN or infinity. */
float parseNumber (const juce::String& text);

/** Reads a typed time in milliseconds; a text with "s" but not "ms" counts as seconds. */
float parseTimeMs (const juce::String& text);

/** A range whose normalised position is logarithmic in the plain value: equal ratios take
    equal travel. Both limits must be above 0. */
juce::NormalisableRange<float> logRange (float minimum, float maximum);

/** A linear decibel parameter; step 0 makes it continuous. */
std::unique_ptr<juce::AudioParameterFloat> decibels (const juce::String& id, const juce::String& name, float minimum,
                                                     float maximum, float defaultValue, float step);

/** A linear, continuous percent parameter. */
std::unique_ptr<juce::AudioParameterFloat> percent (const juce::String& id, const juce::String& name, float minimum,
                                                    float maximum, float defaultValue);

/** A time parameter in milliseconds on a logarithmic range. */
std::unique_ptr<juce::AudioParameterFloat> timeMs (const juce::String& id, const juce::String& name, float minimum,
                                                   float maximum, float defaultValue);

/** An automatable choice parameter. */
std::unique_ptr<juce::AudioParameterChoice> choice (const juce::String& id, const juce::String& name,
                                                    const juce::StringArray& choices, int defaultIndex);

/** A choice parameter that the host does not offer for automation. */
std::unique_ptr<juce::AudioParameterChoice> choiceNoAutomation (const juce::String& id, const juce::String& name,
                                                                const juce::StringArray& choices, int defaultIndex);

/** A boolean parameter that the host does not offer for automation. */
std::unique_ptr<juce::AudioParameterBool> toggleNoAutomation (const juce::String& id, const juce::String& name,
                                                              bool defaultValue);
} // namespace varnel::params
