// Typed values as a host reads them through the built VST3 bundle: an infinity is the end of the
// range of its sign, and text with no number answers the parameter's current value.

#include "tests/host/HostedBundle.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

TEST (HostedTypedText, InfinitiesGoToTheRangeEndsAndTextWithoutANumberKeepsTheValue)
{
    auto plugin = halvex::test::loadBuiltPlugin (48000.0, 256);
    ASSERT_NE (plugin, nullptr);

    const char* numeric[] = { "Gain", "Ceiling", "Release", "Lookahead", "Stereo Link" };
    // Away from both ends of the range, so a kept value cannot be mistaken for the 0.0 or 1.0 that
    // an infinity gives.
    constexpr float current = 0.4f;
    for (auto name : numeric)
    {
        auto* p = halvex::test::findHostedParameter (*plugin, name);
        ASSERT_NE (p, nullptr) << name;
        p->setValueNotifyingHost (current);
    }

    // The queued changes reach the plug-in's parameters with the next block.
    plugin->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    // Silence is enough, since the block is only needed to carry the parameter changes across.
    buffer.clear();
    juce::MidiBuffer midi;
    plugin->processBlock (buffer, midi);

    // The explicit UTF-8 pointer makes JUCE decode the escaped bytes as characters; a plain const
    // char* is meant for ASCII text.
    const auto utf8 = [] (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); };
    // 1e999 is too large for a double and so counts as an infinity. The escaped texts are the
    // infinity sign, first after an ASCII hyphen and then after the Unicode minus sign U+2212, so
    // both kinds of minus have to be understood.
    const juce::String toMinimum[] = { "-inf", "-Infinity dB", "-1e999", utf8 ("-\xe2\x88\x9e"),
                                       utf8 ("\xe2\x88\x92\xe2\x88\x9e") };
    const juce::String toMaximum[] = { "inf", "+INF", "1e999", utf8 ("\xe2\x88\x9e") };
    // "nan" belongs here and not with the infinities: it has no sign to pick an end of the range
    // by.
    const juce::String keepTheValue[] = { "abc", "nan", "-", "" };

    for (auto name : numeric)
    {
        auto* p = halvex::test::findHostedParameter (*plugin, name);
        // Checks the starting point first, because the last group below is compared with this
        // value. getValueForText only converts and does not set the parameter, so the earlier
        // texts leave it as it was.
        EXPECT_NEAR (p->getValue(), current, 1.0e-6f) << name;
        for (const auto& typed : toMinimum)
            EXPECT_EQ (p->getValueForText (typed), 0.0f) << name << " " << typed;
        for (const auto& typed : toMaximum)
            EXPECT_EQ (p->getValueForText (typed), 1.0f) << name << " " << typed;
        for (const auto& typed : keepTheValue)
            EXPECT_NEAR (p->getValueForText (typed), current, 1.0e-6f) << name << " '" << typed << "'";
    }

    // Turns the answer back into text, which ties the normalised 0.0 to the real lower end of this
    // range, -30.0 dB.
    EXPECT_EQ (halvex::test::findHostedParameter (*plugin, "Ceiling")
                   ->getText (halvex::test::findHostedParameter (*plugin, "Ceiling")->getValueForText ("-inf"), 64),
               "-30.0 dB");
    plugin->releaseResources();
}

TEST (HostedTypedText, ChoicesAndSwitchesReadTheirNamesAndKeepTheValueForOtherText)
{
    auto plugin = halvex::test::loadBuiltPlugin (48000.0, 256);
    ASSERT_NE (plugin, nullptr);

    // Style on Loud (2 of 0..3), Dither on 24-bit (1 of 0..2), the switches on.
    const std::pair<const char*, float> settings[] = {
        { "Style", 2.0f / 3.0f }, { "Dither", 0.5f }, { "Noise Shaping", 1.0f }, { "Bypass", 1.0f }
    };
    for (auto [name, value] : settings)
    {
        auto* p = halvex::test::findHostedParameter (*plugin, name);
        ASSERT_NE (p, nullptr) << name;
        p->setValueNotifyingHost (value);
    }

    plugin->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    plugin->processBlock (buffer, midi);

    struct Case
    {
        const char* parameter;
        const char* typed;
        float expected;
    };
    // A choice is expected at its index divided by the last index: "Punchy" is 1 of 0..3, so 1/3.
    // " safe " has to match in spite of its spaces. "32-bit" is no choice of Dither, so the answer
    // stays at 0.5, the 24-bit set above. An infinity picks the first or last choice, or turns a
    // switch off.
    const Case cases[] = {
        { "Style", "Punchy", 1.0f / 3.0f }, { "Style", " safe ", 1.0f },
        { "Style", "abc", 2.0f / 3.0f }, // unknown text keeps Loud
        { "Style", "", 2.0f / 3.0f },       { "Style", "-inf", 0.0f },
        { "Style", "inf", 1.0f },           { "Dither", "16-bit", 1.0f },
        { "Dither", "Off", 0.0f },          { "Dither", "32-bit", 0.5f },
        { "Noise Shaping", "off", 0.0f },   { "Noise Shaping", "abc", 1.0f },
        { "Noise Shaping", "0", 0.0f },     { "Bypass", "No", 0.0f },
        { "Bypass", "nan", 1.0f },          { "Bypass", "-inf", 0.0f },
        { "Bypass", "TRUE", 1.0f },
    };

    for (const auto& c : cases)
    {
        auto* p = halvex::test::findHostedParameter (*plugin, c.parameter);
        // Thirds have no exact float value, hence a tolerance instead of equality.
        EXPECT_NEAR (p->getValueForText (c.typed), c.expected, 1.0e-6f) << c.parameter << " '" << c.typed << "'";
    }

    plugin->releaseResources();
}
