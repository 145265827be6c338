/*
 * Builds the parameters together with the functions that turn their values into text and typed
 * text back into values. A builder stores a formatter and a reader in the parameter's attributes,
 * and the TypedText classes then override getValueForText() to decide what odd input means.
 * Numeric text passes through readTypedNumber(), whose empty result becomes NaN in parseNumber()
 * and ends as "keep the current value" in the parameter. Plain units are used up to that last
 * step, where the value is normalised to 0..1.
 */
#include "framework/processor/ParamBuilders.h"

#include <cmath>
#include <limits>

namespace varnel::params
{
namespace
{
    // Version hint for the ids that the builders make from a string; floatParameter() takes a
    // finished ParameterID instead.
    constexpr int parameterVersion = 1;
    // Half of the one decimal shown, so -0.04 reads "0.0 dB" and not "-0.0 dB".
    constexpr float zeroDisplayThresholdDb = 0.05f;
    constexpr float fixedDecimalLimitDb = 100.0f;

    // std::nearbyint rounds halves to even in the default rounding mode.
    juce::String wholeNumber (float value) { return juce::String (static_cast<long long> (std::nearbyint (value))); }

    // These match the signatures that the attributes expect. The int is the host's maximum text
    // length, which is ignored, so texts are not shortened here.
    juce::String decibelText (float value, int) { return formatDecibels (value, true); }
    juce::String timeText (float value, int) { return formatTimeMs (value); }
    juce::String percentText (float value, int) { return formatPercent (value); }
    float numberFromText (const juce::String& t) { return parseNumber (t); }
    float timeFromText (const juce::String& t) { return parseTimeMs (t); }

    constexpr juce::juce_wchar minusSign = 0x2212;
    constexpr juce::juce_wchar infinitySign = 0x221e;
    constexpr float infinity = std::numeric_limits<float>::infinity();

    // +1 or -1 when the text names infinity, 0 when it doesn't. The sign is the minus standing
    // right before the name, blanks apart.
    int namedInfinitySign (const juce::String& text)
    {
        const auto lower = text.toLowerCase();
        const auto word = lower.indexOf ("inf");
        const auto symbol = lower.indexOfChar (infinitySign);
        // Either search gives -1 when it finds nothing; if both find something, the earlier
        // position counts.
        const auto at = word < 0 ? symbol : (symbol < 0 ? word : juce::jmin (word, symbol));
        if (at < 0)
            return 0;

        // Trimming lets "- inf" count as negative. With nothing before the name the last character
        // is 0, which gives +1.
        const auto before = lower.substring (0, at).trimEnd();
        const auto last = before.getLastCharacter();
        return last == '-' || last == minusSign ? -1 : 1;
    }

    /** A float parameter whose typed text can never become 0 by accident: the text-to-value
        function answers NaN for "no number" and an infinity for the range's ends. */
    class TypedTextFloat final : public juce::AudioParameterFloat
    {
    public:
        TypedTextFloat (const juce::ParameterID& id, const juce::String& name, juce::NormalisableRange<float> range,
                        float defaultValue, const juce::AudioParameterFloatAttributes& attributes)
            : AudioParameterFloat (id, name, std::move (range), defaultValue, attributes),
              readText (attributes.getValueFromStringFunction() != nullptr
                            ? attributes.getValueFromStringFunction()
                            : std::function<float (const juce::String&)> (parseNumber))
        {}

        float getValueForText (const juce::String& text) const override
        {
            // The override needs the plain number before it is normalised, because NaN and the
            // infinities have to be sorted out first; they have no position in the range.
            const auto plain = readText (text);
            if (std::isnan (plain))
                return convertTo0to1 (get());

            if (std::isinf (plain))
                return plain < 0.0f ? 0.0f : 1.0f;

            // The conversion snaps to a legal value first, so a finite number beyond the range
            // ends at the nearer limit.
            return convertTo0to1 (plain);
        }

    private:
        const std::function<float (const juce::String&)> readText;
    };

    /** A choice parameter whose typed text is a choice's name (exact, then ignoring case and
        blanks); "-inf" and "inf" name the first and last choice, anything else keeps the value. */
    class TypedTextChoice final : public juce::AudioParameterChoice
    {
    public:
        using AudioParameterChoice::AudioParameterChoice;

        float getValueForText (const juce::String& text) const override
        {
            // The exact match goes first, so that choices differing only in letter case can each
            // be reached by name.
            auto index = choices.indexOf (text);
            if (index < 0)
                index = choices.indexOf (text.trim(), true);

            if (index < 0)
            {
                const auto typed = readTypedNumber (text);
                // A finite number that is no choice's name ends here as well: "3" is not taken as
                // an index, the current choice stays.
                if (! typed.has_value() || ! std::isinf (*typed))
                    return convertTo0to1 ((float) getIndex());

                // With four choices, "-inf" gives index 0 and "inf" gives index 3.
                index = *typed < 0.0f ? 0 : choices.size() - 1;
            }

            return convertTo0to1 ((float) index);
        }
    };

    /** A boolean parameter whose typed text is on/yes/true, off/no/false (any case) or a number
        (0.5 and above is on); anything else keeps the value. */
    class TypedTextBool final : public juce::AudioParameterBool
    {
    public:
        using AudioParameterBool::AudioParameterBool;

        float getValueForText (const juce::String& text) const override
        {
            const auto word = text.trim().toLowerCase();
            if (word == "on" || word == "yes" || word == "true")
                return 1.0f;
            if (word == "off" || word == "no" || word == "false")
                return 0.0f;

            const auto typed = readTypedNumber (text);
            if (! typed.has_value())
                return get() ? 1.0f : 0.0f;

            // Infinities need no case of their own here: "inf" is above 0.5 and gives on, "-inf"
            // gives off.
            return *typed >= 0.5f ? 1.0f : 0.0f;
        }
    };
} // namespace

juce::String formatDecibels (float valueDb, bool showPlus)
{
    // The sign test below uses this zeroed value too, so 0.03 gets no "+".
    auto value = std::abs (valueDb) < zeroDisplayThresholdDb ? 0.0f : valueDb;

    // The limit is tested before rounding, so 99.97 still takes the one-decimal form and reads
    // "100.0 dB".
    juce::String number = std::abs (value) < fixedDecimalLimitDb ? juce::String (value, 1) : juce::String (value);
    if (showPlus && value > 0.0f)
        number = "+" + number;

    return number + " dB";
}

juce::String formatTimeMs (float valueMs)
{
    // The unit and the decimals are chosen from the unrounded value: 999.7 is below 1000 and reads
    // "1000 ms", while 1000 reads "1.00 s".
    if (valueMs >= 1000.0f)
        return juce::String (valueMs / 1000.0f, 2) + " s";

    if (valueMs >= 100.0f)
        return wholeNumber (valueMs) + " ms";

    if (valueMs >= 10.0f)
        return juce::String (valueMs, 1) + " ms";

    return juce::String (valueMs, 2) + " ms";
}

juce::String formatPercent (float valuePercent) { return wholeNumber (valuePercent) + "%"; }

std::optional<float> readTypedNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    // Blanks inside the number go too, so "1 234,5 ms" becomes "1234.5". The letter e stays for
    // exponents such as "1e3".
    const auto kept =
        trimmed.replaceCharacter (minusSign, '-').retainCharacters ("0123456789.,-+eE").replaceCharacter (',', '.');

    // A number was read only when what the reader stepped over holds a digit: JUCE's MinGW reader
    // (the Windows build) steps over a lone sign and answers 0, where the others read nothing.
    const auto start = kept.getCharPointer();
    auto end = start;
    const auto value = juce::CharacterFunctions::readDoubleValue (end);
    if (juce::String (start, end).containsAnyOf ("0123456789"))
    {
        // 1e39 is a valid double but beyond a float, so it becomes infinity, and -1e39 negative
        // infinity; a TypedTextFloat then goes to that end of its range.
        if (std::abs (value) > (double) std::numeric_limits<float>::max())
            return std::copysign (infinity, (float) value);

        return (float) value;
    }

    // Searched in trimmed, since kept has lost the letters. Digits win over the name: "5 inf" has
    // already returned 5.
    if (const auto sign = namedInfinitySign (trimmed); sign != 0)
        return (float) sign * infinity;

    return std::nullopt;
}

float parseNumber (const juce::String& text)
{
    return readTypedNumber (text).value_or (std::numeric_limits<float>::quiet_NaN());
}

float parseTimeMs (const juce::String& text)
{
    // Lower case comes first because the unit tests below are case-sensitive: "2 S" gives 2000 and
    // "20 MS" stays 20.
    const auto lower = text.toLowerCase().trim();
    const auto value = parseNumber (lower);

    // Infinity and NaN keep their meaning; a product too large for a float is an infinity.
    if (lower.containsChar ('s') && ! lower.contains ("ms"))
        return value * 1000.0f;

    return value;
}

juce::NormalisableRange<float> logRange (float minimum, float maximum)
{
    // The three functions map position to value, value to position, and value to legal value. From
    // 10 to 1000, position 0.5 gives 10 * 100^0.5 = 100, and 100 maps back to log (10) / log (100)
    // = 0.5. Clamping before the logarithm keeps 0 and negative input out of it. The limits must
    // also differ, as log (end / start) is the divisor. The last function only clamps, so the
    // range has no steps.
    return juce::NormalisableRange<float> (
        minimum, maximum,
        [] (float start, float end, float proportion) { return start * std::pow (end / start, proportion); },
        [] (float start, float end, float value)
        { return std::log (juce::jlimit (start, end, value) / start) / std::log (end / start); },
        [] (float start, float end, float value) { return juce::jlimit (start, end, value); });
}

std::unique_ptr<juce::AudioParameterFloat> floatParameter (const juce::ParameterID& id, const juce::String& name,
                                                           juce::NormalisableRange<float> range, float defaultValue,
                                                           const juce::AudioParameterFloatAttributes& attributes)
{
    // The derived class is what gives typed text its rules; a plain AudioParameterFloat would
    // normalise NaN and infinities like other numbers.
    return std::make_unique<TypedTextFloat> (id, name, std::move (range), defaultValue, attributes);
}

std::unique_ptr<juce::AudioParameterFloat> decibels (const juce::String& id, const juce::String& name, float minimum,
                                                     float maximum, float defaultValue, float step)
{
    // The step becomes the range's interval, to which values snap: from a minimum of 0 with step
    // 0.5, a typed 1.3 becomes 1.5. The skew of 1 keeps the travel linear.
    return floatParameter (juce::ParameterID { id, parameterVersion }, name,
                           juce::NormalisableRange<float> (minimum, maximum, step, 1.0f), defaultValue,
                           juce::AudioParameterFloatAttributes()
                               .withStringFromValueFunction (decibelText)
                               .withValueFromStringFunction (numberFromText));
}

std::unique_ptr<juce::AudioParameterFloat> percent (const juce::String& id, const juce::String& name, float minimum,
                                                    float maximum, float defaultValue)
{
    // Values are held in percent, not as fractions: half is 50. With interval 0 a value of 33.3
    // stays as it is, although its text reads "33%" and typing that text back gives 33.
    return floatParameter (juce::ParameterID { id, parameterVersion }, name,
                           juce::NormalisableRange<float> (minimum, maximum, 0.0f, 1.0f), defaultValue,
                           juce::AudioParameterFloatAttributes()
                               .withStringFromValueFunction (percentText)
                               .withValueFromStringFunction (numberFromText));
}

std::unique_ptr<juce::AudioParameterFloat> timeMs (const juce::String& id, const juce::String& name, float minimum,
                                                   float maximum, float defaultValue)
{
    // The reader must understand the formatter's units: 1500 is shown as "1.50 s", which
    // timeFromText() turns back into 1500.
    return floatParameter (
        juce::ParameterID { id, parameterVersion }, name, logRange (minimum, maximum), defaultValue,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction (timeText).withValueFromStringFunction (
            timeFromText));
}

std::unique_ptr<juce::AudioParameterChoice> choice (const juce::String& id, const juce::String& name,
                                                    const juce::StringArray& choices, int defaultIndex)
{
    return std::make_unique<TypedTextChoice> (juce::ParameterID { id, parameterVersion }, name, choices, defaultIndex);
}

std::unique_ptr<juce::AudioParameterChoice> choiceNoAutomation (const juce::String& id, const juce::String& name,
                                                                const juce::StringArray& choices, int defaultIndex)
{
    // Only the automatable flag differs from choice(); typed text follows the same rules.
    return std::make_unique<TypedTextChoice> (juce::ParameterID { id, parameterVersion }, name, choices, defaultIndex,
                                              juce::AudioParameterChoiceAttributes().withAutomatable (false));
}

std::unique_ptr<juce::AudioParameterBool> toggle (const juce::String& id, const juce::String& name, bool defaultValue)
{
    return std::make_unique<TypedTextBool> (juce::ParameterID { id, parameterVersion }, name, defaultValue);
}

std::unique_ptr<juce::AudioParameterBool> toggleNoAutomation (const juce::String& id, const juce::String& name,
                                                              bool defaultValue)
{
    // Only the automatable flag differs from toggle().
    return std::make_unique<TypedTextBool> (juce::ParameterID { id, parameterVersion }, name, defaultValue,
                                            juce::AudioParameterBoolAttributes().withAutomatable (false));
}
} // namespace varnel::params
