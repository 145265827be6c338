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
    buffer.clear();
    juce::MidiBuffer midi;
    plugin->processBlock (buffer, midi);

    const auto utf8 = [] (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); };
    const juce::String toMinimum[] = { "-inf", "-Infinity dB", "-1e999", utf8 ("-\xe2\x88\x9e"),
                                       utf8 ("\xe2\x88\x92\xe2\x88\x9e") };
    const juce::String toMaximum[] = { "inf", "+INF", "1e999", utf8 ("\xe2\x88\x9e") };
    const juce::String keepTheValue[] = { "abc", "nan", "-", "" };

    for (auto name : numeric)
    {
        auto* p = halvex::test::findHostedParameter (*plugin, name);
        EXPECT_NEAR (p->getValue(), current, 1.0e-6f) << name;
        for (const auto& typed : toMinimum)
            EXPECT_EQ (p->getValueForText (typed), 0.0f) << name << " " << typed;
        for (const auto& typed : toMaximum)
            EXPECT_EQ (p->getValueForText (typed), 1.0f) << name << " " << typed;
        for (const auto& typed : keepTheValue)
            EXPECT_NEAR (p->getValueForText (typed), current, 1.0e-6f) << name << " '" << typed << "'";
    }

    EXPECT_EQ (halvex::test::findHostedParameter (*plugin, "Ceiling")
                   ->getText (halvex::test::findHostedParameter (*plugin, "Ceiling")->getValueForText ("-inf"), 64),
               "-30.0 dB");
    plugin->releaseResources();
}
