#include "framework/processor/ParamBuilders.h"

#include <cmath>

namespace varnel::params
{
namespace
{
    constexpr int parameterVersion = 1;
    constexpr float zeroDisplayThresholdDb = 0.05f;
    constexpr float fixedDecimalLimitDb = 100.0f;

    // std::nearbyint rounds halves to even in the default rounding mode.
    juce::String wholeNumber (float value) { return juce::String (static_cast<long long> (std::nearbyint (value))); }

    juce::String decibelText (float value, int) { return formatDecibels (value, true); }
    juce::String timeText (float value, int) { return formatTimeMs (value); }
    juce::String percentText (float value, int) { return formatPercent (value); }
    float numberFromText (const juce::String& t) { return parseNumber (t); }
    float timeFromText (const juce::String& t) { return parseTimeMs (t); }
} // namespace

juce::String formatDecibels (float valueDb, bool showPlus)
{
    auto value = std::abs (valueDb) < zeroDisplayThresholdDb ? 0.0f : valueDb;

    juce::String number = std::abs (value) < fixedDecimalLimitDb ? juce::String (value, 1) : juce::String (value);
    if (showPlus && value > 0.0f)
        number = "+" + number;

    return number + " dB";
}

juce::String formatTimeMs (float valueMs)
{
    if (valueMs >= 1000.0f)
        return juce::String (valueMs / 1000.0f, 2) + " s";

    if (valueMs >= 100.0f)
        return wholeNumber (valueMs) + " ms";

    if (valueMs >= 10.0f)
        return juce::String (valueMs, 1) + " ms";

    return juce::String (valueMs, 2) + " ms";
}

juce::String formatPercent (float valuePercent) { return wholeNumber (valuePercent) + "%"; }

float parseNumber (const juce::String& text)
{
    const auto kept = text.trim().retainCharacters ("0123456789.,-+eE").replaceCharacter (',', '.');
    const auto value = kept.getFloatValue();
    return std::isfinite (value) ? value : 0.0f;
}

float parseTimeMs (const juce::String& text)
{
    const auto lower = text.toLowerCase().trim();
    const auto value = parseNumber (lower);

    if (lower.containsChar ('s') && ! lower.contains ("ms"))
    {
        const auto ms = value * 1000.0f;
        return std::isfinite (ms) ? ms : 0.0f;
    }

    return value;
}

juce::NormalisableRange<float> logRange (float minimum, float maximum)
{
    return juce::NormalisableRange<float> (
        minimum, maximum,
        [] (float start, float end, float proportion) { return start * std::pow (end / start, proportion); },
        [] (float start, float end, float value)
        { return std::log (juce::jlimit (start, end, value) / start) / std::log (end / start); },
        [] (float start, float end, float value) { return juce::jlimit (start, end, value); });
}

std::unique_ptr<juce::AudioParameterFloat> decibels (const juce::String& id, const juce::String& name, float minimum,
                                                     float maximum, float defaultValue, float step)
{
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, parameterVersion }, name,
                                                        juce::NormalisableRange<float> (minimum, maximum, step, 1.0f),
                                                        defaultValue,
                                                        juce::AudioParameterFloatAttributes()
                                                            .withStringFromValueFunction (decibelText)
                                                            .withValueFromStringFunction (numberFromText));
}

std::unique_ptr<juce::AudioParameterFloat> percent (const juce::String& id, const juce::String& name, float minimum,
                                                    float maximum, float defaultValue)
{
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, parameterVersion }, name,
                                                        juce::NormalisableRange<float> (minimum, maximum, 0.0f, 1.0f),
                                                        defaultValue,
                                                        juce::AudioParameterFloatAttributes()
                                                            .withStringFromValueFunction (percentText)
                                                            .withValueFromStringFunction (numberFromText));
}

std::unique_ptr<juce::AudioParameterFloat> timeMs (const juce::String& id, const juce::String& name, float minimum,
                                                   float maximum, float defaultValue)
{
    return std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { id, parameterVersion }, name, logRange (minimum, maximum), defaultValue,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction (timeText).withValueFromStringFunction (
            timeFromText));
}

std::unique_ptr<juce::AudioParameterChoice> choice (const juce::String& id, const juce::String& name,
                                                    const juce::StringArray& choices, int defaultIndex)
{
    return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, parameterVersion }, name, choices,
                                                         defaultIndex);
}

std::unique_ptr<juce::AudioParameterChoice> choiceNoAutomation (const juce::String& id, const juce::String& name,
                                                                const juce::StringArray& choices, int defaultIndex)
{
    return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, parameterVersion }, name, choices,
                                                         defaultIndex,
                                                         juce::AudioParameterChoiceAttributes().withAutomatable (
                                                             false));
}

std::unique_ptr<juce::AudioParameterBool> toggleNoAutomation (const juce::String& id, const juce::String& name,
                                                              bool defaultValue)
{
    return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, parameterVersion }, name, defaultValue,
                                                       juce::AudioParameterBoolAttributes().withAutomatable (false));
}
} // namespace varnel::params
