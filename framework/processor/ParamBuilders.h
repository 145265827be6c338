#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>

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

/** Reads typed text as a number: trimmed, the minus sign U+2212 read as "-", only
    "0123456789.,-+eE" kept, a comma read as a decimal point, then the leading decimal number.

    Text that holds no number there but names infinity ("inf", "infinity" in any case, "∞") reads
    as an infinity, negative when a minus stands right before the name; a number too large for
    a float ("1e999") reads as an infinity of its sign too. Text with no number at all (letters,
    "nan", a lone sign) reads as nothing. */
std::optional<float> readTypedNumber (const juce::String& text);

/** The numeric parameters' text-to-value function, in plain units: readTypedNumber, with NaN
    standing for "no number". The parameters made by these builders turn negative infinity into
    their minimum, positive infinity into their maximum and NaN into their current value, so
    typed text never moves a value to 0 by accident. */
float parseNumber (const juce::String& text);

/** Reads a typed time in milliseconds as parseNumber does; a text with "s" but not "ms" counts
    as seconds. */
float parseTimeMs (const juce::String& text);

/** A range whose normalised position is logarithmic in the plain value: equal ratios take
    equal travel. Both limits must be above 0. */
juce::NormalisableRange<float> logRange (float minimum, float maximum);

/** A float parameter on `range` whose typed text is read with the attributes' text-to-value
    function (parseNumber when none is given) under the rules of parseNumber: negative infinity
    gives the minimum, positive infinity the maximum, and text with no number (NaN) the
    parameter's current value. The numeric builders below all make their parameters with it. */
std::unique_ptr<juce::AudioParameterFloat> floatParameter (const juce::ParameterID& id, const juce::String& name,
                                                           juce::NormalisableRange<float> range, float defaultValue,
                                                           const juce::AudioParameterFloatAttributes& attributes);

/** A linear decibel parameter; step 0 makes it continuous. */
std::unique_ptr<juce::AudioParameterFloat> decibels (const juce::String& id, const juce::String& name, float minimum,
                                                     float maximum, float defaultValue, float step);

/** A linear, continuous percent parameter. */
std::unique_ptr<juce::AudioParameterFloat> percent (const juce::String& id, const juce::String& name, float minimum,
                                                    float maximum, float defaultValue);

/** A time parameter in milliseconds on a logarithmic range. */
std::unique_ptr<juce::AudioParameterFloat> timeMs (const juce::String& id, const juce::String& name, float minimum,
                                                   float maximum, float defaultValue);

/** An automatable choice parameter. Typed text is a choice's name (exact, then ignoring case and
    blanks); "-inf" and "inf" name the first and last choice; other text keeps the value. */
std::unique_ptr<juce::AudioParameterChoice> choice (const juce::String& id, const juce::String& name,
                                                    const juce::StringArray& choices, int defaultIndex);

/** A choice parameter that the host does not offer for automation. */
std::unique_ptr<juce::AudioParameterChoice> choiceNoAutomation (const juce::String& id, const juce::String& name,
                                                                const juce::StringArray& choices, int defaultIndex);

/** An automatable boolean parameter. Typed text is on/yes/true, off/no/false (any case) or a
    number, 0.5 and above being on; other text keeps the value. */
std::unique_ptr<juce::AudioParameterBool> toggle (const juce::String& id, const juce::String& name, bool defaultValue);

/** A boolean parameter that the host does not offer for automation; typed text as for toggle. */
std::unique_ptr<juce::AudioParameterBool> toggleNoAutomation (const juce::String& id, const juce::String& name,
                                                              bool defaultValue);
} // namespace varnel::params
