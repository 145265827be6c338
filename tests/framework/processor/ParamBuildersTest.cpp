/*
 * Checks how parameter values turn into text and typed text turns back into values, first on the
 * free functions and then through whole parameters. The formatters run over tables of value and
 * expected text; the parsers over tables that include signs, commas, units, infinities and text
 * with no number. The last tests build parameters with the builders, where the same parsers meet a
 * range: an infinity ends at a range end, and text without a number leaves the current value.
 */
#include "framework/processor/ParamBuilders.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace params = varnel::params;

namespace
{
struct TextCase
{
    float value;
    const char* expected;
};

class DecibelText : public ::testing::TestWithParam<TextCase>
{};
// GoogleTest ties a list of values to a fixture class, so each formatter has a class of its own
// although they share TextCase.
class TimeText : public ::testing::TestWithParam<TextCase>
{};
class PercentText : public ::testing::TestWithParam<TextCase>
{};
} // namespace

TEST_P (DecibelText, FormatsWithSignOneDecimalAndNoMinusZero)
{
    EXPECT_EQ (params::formatDecibels (GetParam().value, true), juce::String (GetParam().expected));
}

// The sign follows the rounded text and the number of decimals follows the unrounded value. So
// 0.04 rounds to zero and loses its plus, while 99.96 is still below 100, keeps one decimal and
// reads +100.0, unlike 100, which reads +100.
INSTANTIATE_TEST_SUITE_P (ParamBuilders, DecibelText,
                          ::testing::Values (TextCase { 3.0f, "+3.0 dB" }, TextCase { -12.0f, "-12.0 dB" },
                                             TextCase { 0.04f, "0.0 dB" }, TextCase { -0.04f, "0.0 dB" },
                                             TextCase { -0.06f, "-0.1 dB" }, TextCase { 0.049f, "0.0 dB" },
                                             TextCase { 0.05f, "+0.1 dB" }, TextCase { -24.0f, "-24.0 dB" },
                                             TextCase { 150.0f, "+150 dB" }, TextCase { 100.0f, "+100 dB" },
                                             TextCase { -120.0f, "-120 dB" }, TextCase { 30.0f, "+30.0 dB" },
                                             // From 100 up: six significant digits, no padding with zeros.
                                             TextCase { 123.456f, "+123.456 dB" }, TextCase { -150.25f, "-150.25 dB" },
                                             TextCase { 99.96f, "+100.0 dB" }, TextCase { 1234.5678f, "+1234.57 dB" }));

TEST (ParamBuilders, DecibelTextWithoutPlusSign) { EXPECT_EQ (params::formatDecibels (3.0f, false), "3.0 dB"); }

TEST_P (TimeText, SwitchesUnitsAndDecimalsAtDecades)
{
    EXPECT_EQ (params::formatTimeMs (GetParam().value), juce::String (GetParam().expected));
}

// Unit and decimals are chosen before rounding: 999.9 is below 1000, so it stays in milliseconds
// and reads 1000 ms, and 9.999 keeps two decimals and reads 10.00 ms. Halves go to the even
// neighbour, 100.5 to 100 and 101.5 to 102.
INSTANTIATE_TEST_SUITE_P (ParamBuilders, TimeText,
                          ::testing::Values (TextCase { 1500.0f, "1.50 s" }, TextCase { 250.0f, "250 ms" },
                                             TextCase { 12.5f, "12.5 ms" }, TextCase { 1.0f, "1.00 ms" },
                                             TextCase { 999.9f, "1000 ms" }, TextCase { 1000.0f, "1.00 s" },
                                             TextCase { 99.99f, "100.0 ms" }, TextCase { 9.999f, "10.00 ms" },
                                             TextCase { 100.5f, "100 ms" }, TextCase { 101.5f, "102 ms" }));

TEST_P (PercentText, RoundsHalvesToEven)
{
    EXPECT_EQ (params::formatPercent (GetParam().value), juce::String (GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P (ParamBuilders, PercentText,
                          ::testing::Values (TextCase { 100.0f, "100%" }, TextCase { 99.6f, "100%" },
                                             TextCase { 50.5f, "50%" }, TextCase { 51.5f, "52%" },
                                             TextCase { 0.0f, "0%" }));

TEST (ParamBuilders, ParseNumberKeepsOnlyNumberCharactersAndReadsCommas)
{
    EXPECT_FLOAT_EQ (params::parseNumber ("-3,5 dB"), -3.5f);
    EXPECT_FLOAT_EQ (params::parseNumber ("+6"), 6.0f);
    EXPECT_FLOAT_EQ (params::parseNumber ("50 %"), 50.0f);
    EXPECT_FLOAT_EQ (params::parseNumber ("  \t-1.25\n"), -1.25f);
    // Text with no number is NaN to the parameters, which keep their value for it.
    EXPECT_TRUE (std::isnan (params::parseNumber ("loud")));
    EXPECT_TRUE (std::isnan (params::parseNumber ("")));
}

TEST (ParamBuilders, TypedTextReadsInfinitiesByTheirSignAndNothingWithoutANumber)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    // The strings below hold bytes above 127, which juce::String's plain const char* constructor
    // is not meant for, so the encoding is named explicitly.
    const auto utf8 = [] (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); };

    // std::nullopt stands for text without a number. 1e39 is above the largest float, about
    // 3.4e38, and so counts as infinite. The literal before 3.5 dB is split because a hex escape
    // takes every hex digit after it and would swallow the 3. The -0 entry accepts either zero,
    // since -0.0f == 0.0f.
    const std::pair<juce::String, std::optional<float>> cases[] = {
        { "inf", inf },
        { "-inf", -inf },
        { "+INF dB", inf },
        { "- inf", -inf },
        { "-Infinity ms", -inf },
        { utf8 ("\xe2\x88\x9e"), inf }, // the infinity sign
        { utf8 ("-\xe2\x88\x9e dB"), -inf },
        { utf8 ("\xe2\x88\x92\xe2\x88\x9e"), -inf }, // with the minus sign U+2212
        { "1e999", inf },
        { "-1e999", -inf },
        { "1e39", inf },
        { "nan", std::nullopt },
        { "NaN dB", std::nullopt },
        { "abc", std::nullopt },
        { "-", std::nullopt },
        { "+", std::nullopt },
        { "-.", std::nullopt },
        { "-e5", std::nullopt },
        { "e5", std::nullopt },
        { "-.5", -0.5f },
        { "", std::nullopt },
        { utf8 ("\xe2\x88\x92"
                "3.5 dB"),
          -3.5f },
        { "-0", 0.0f },
        { "2 inf", 2.0f }, // a number comes first
    };

    // The optional makes a plain comparison possible: a NaN result would not equal even itself.
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (params::readTypedNumber (text), expected) << text;
}

TEST (ParamBuilders, ParseTimeReadsSecondsWhenTextSaysSeconds)
{
    // An s on its own multiplies by 1000, in either letter case, but the s in ms must not: 5ms
    // stays 5 while 2 S becomes 2000. A bare number is taken as milliseconds.
    const std::pair<const char*, float> cases[] = { { "1.5 s", 1500.0f }, { "250ms", 250.0f }, { "2 S", 2000.0f },
                                                    { "80", 80.0f },      { "1,5s", 1500.0f }, { "5ms", 5.0f },
                                                    { "1e3", 1000.0f },   { "0.25 s", 250.0f } };
    for (const auto& [text, expected] : cases)
        EXPECT_FLOAT_EQ (params::parseTimeMs (text), expected) << text;

    // 1e38 is still a finite float; it is the factor of 1000 that carries it past the largest one,
    // and the result must be infinity.
    EXPECT_EQ (params::parseTimeMs ("1e38 s"), std::numeric_limits<float>::infinity());
    EXPECT_EQ (params::parseTimeMs ("-inf s"), -std::numeric_limits<float>::infinity());
    EXPECT_TRUE (std::isnan (params::parseTimeMs ("s")));
}

TEST (ParamBuilders, LogRangePutsEqualRatiosAtEqualTravel)
{
    const auto range = params::logRange (1.0f, 1000.0f);
    // Half the travel is the geometric mean, sqrt (1 * 1000) = 31.62. The range spans three
    // decades, so 100, two decades up, sits at 2/3. Values outside the range clamp to its ends.
    EXPECT_NEAR (range.convertFrom0to1 (0.5f), 31.62f, 0.01f);
    EXPECT_FLOAT_EQ (range.convertFrom0to1 (0.0f), 1.0f);
    EXPECT_NEAR (range.convertFrom0to1 (1.0f), 1000.0f, 1e-3f);
    EXPECT_FLOAT_EQ (range.convertTo0to1 (5000.0f), 1.0f);
    EXPECT_FLOAT_EQ (range.convertTo0to1 (0.5f), 0.0f);
    EXPECT_NEAR (range.convertTo0to1 (100.0f), 2.0f / 3.0f, 1e-6f);
}

TEST (ParamBuilders, TypedInfinitiesGoToTheRangeEndsAndTextWithoutANumberKeepsTheValue)
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> numeric;
    numeric.push_back (params::decibels ("c", "Ceiling", -30.0f, 0.0f, -1.0f, 0.0f));
    numeric.push_back (params::timeMs ("r", "Release", 1.0f, 1000.0f, 80.0f));
    numeric.push_back (params::percent ("l", "Link", 0.0f, 100.0f, 100.0f));
    // This one gets its parser as an attribute and a range skewed by 0.6, so the rules are also
    // checked on a parameter not made by decibels, timeMs or percent.
    numeric.push_back (params::floatParameter ({ "a", 1 }, "Lookahead", { 0.1f, 5.0f, 0.0f, 0.6f }, 1.5f,
                                               juce::AudioParameterFloatAttributes().withValueFromStringFunction (
                                                   [] (const juce::String& t) { return params::parseTimeMs (t); })));

    const auto infinitySign = juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e"));
    for (auto& p : numeric)
    {
        // 0.4 is neither end of the range, so keeping the value can be told apart from clamping
        // it. getValueForText returns a normalised value and does not set the parameter, so 0.4
        // stays in place for all the texts.
        p->setValueNotifyingHost (0.4f);
        for (juce::String typed : { "-inf", "-1e999", "- Infinity" })
            EXPECT_EQ (p->getValueForText (typed), 0.0f) << p->getName (64) << " " << typed;
        for (juce::String typed : { juce::String ("inf"), juce::String ("1e999"), infinitySign })
            EXPECT_EQ (p->getValueForText (typed), 1.0f) << p->getName (64) << " " << typed;
        for (juce::String typed : { "abc", "nan", "", "-" })
            EXPECT_FLOAT_EQ (p->getValueForText (typed), 0.4f) << p->getName (64) << " " << typed;
    }

    // Time texts in seconds that overflow are still the maximum.
    EXPECT_EQ (numeric[1]->getValueForText ("1e38 s"), 1.0f);
}

TEST (ParamBuilders, BuildersSetAutomationFlagsAndTexts)
{
    std::unique_ptr<juce::RangedAudioParameter> db = params::decibels ("g", "G", -12.0f, 30.0f, 0.0f, 0.0f);
    EXPECT_TRUE (db->isAutomatable());
    EXPECT_EQ (db->getText (1.0f, 100), "+30.0 dB");
    EXPECT_NEAR (db->getValueForText ("-3,5 dB"), db->convertTo0to1 (-3.5f), 1e-6f);

    std::unique_ptr<juce::RangedAudioParameter> time = params::timeMs ("r", "R", 1.0f, 1000.0f, 80.0f);
    // getText takes a normalised value; half the travel reading 31.6 ms shows that the builder
    // uses the logarithmic range, as a linear one would give about 500 ms.
    EXPECT_EQ (time->getText (0.5f, 100), "31.6 ms");
    EXPECT_NEAR (time->convertFrom0to1 (time->getValueForText ("0.25 s")), 250.0f, 0.01f);

    std::unique_ptr<juce::RangedAudioParameter> pct = params::percent ("l", "L", 0.0f, 100.0f, 100.0f);
    EXPECT_NEAR (pct->convertFrom0to1 (pct->getValueForText ("50 %")), 50.0f, 1e-4f);

    EXPECT_TRUE (params::choice ("c", "C", { "a", "b" }, 0)->isAutomatable());
    EXPECT_FALSE (params::choiceNoAutomation ("c", "C", { "a", "b" }, 1)->isAutomatable());
    EXPECT_FALSE (params::toggleNoAutomation ("t", "T", false)->isAutomatable());
    EXPECT_EQ (params::choiceNoAutomation ("c", "C", { "a", "b" }, 1)->getIndex(), 1);
}
