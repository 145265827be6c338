/*
 * Pins down what a host and a user see of the processor's parameters: their order, ids, ranges and
 * defaults, the texts shown for values, and how typed text is read back. Each test builds its own
 * processor, so no values carry over. Text and typing go through normalised values from 0 to 1,
 * which the parameter's own range converts to plain units.
 */
#include "product/engine/TarvoProcessor.h"

#include <gtest/gtest.h>

namespace
{
// One expected parameter in plain units; choices and switches are given as index ranges, such as 0
// to 4 for five choices.
struct ParameterRow
{
    const char* id;
    const char* name;
    float minimum;
    float maximum;
    float defaultValue;
    bool automatable;
};

// The host-visible layout, in host order.
const ParameterRow layoutRows[] = {
    { "gain", "Gain", -12.0f, 30.0f, 0.0f, true },
    { "ceiling", "Ceiling", -30.0f, 0.0f, -1.0f, true },
    { "release", "Release", 1.0f, 1000.0f, 80.0f, true },
    { "lookahead", "Lookahead", 0.1f, 5.0f, 1.5f, false },
    { "style", "Style", 0.0f, 3.0f, 0.0f, true },
    { "oversampling", "True Peak", 0.0f, 4.0f, 2.0f, false },
    { "dither", "Dither", 0.0f, 2.0f, 0.0f, true },
    { "autoRelease", "Auto Release", 0.0f, 1.0f, 0.0f, false },
    { "noiseShaping", "Noise Shaping", 0.0f, 1.0f, 0.0f, true },
    { "link", "Stereo Link", 0.0f, 100.0f, 100.0f, true },
    { "bypass", "Bypass", 0.0f, 1.0f, 0.0f, true },
};
} // namespace

TEST (TarvoProcessor, ExposesElevenParametersInLayoutOrderWithBypassLast)
{
    tarvo::TarvoProcessor processor;
    const auto& list = processor.getParameters();
    // This must stop the test on a mismatch, since the loop indexes layoutRows by the processor's
    // list size.
    ASSERT_EQ (list.size(), (int) std::size (layoutRows));

    for (int i = 0; i < list.size(); ++i)
    {
        const auto& row = layoutRows[i];
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (list[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->paramID, row.id);
        EXPECT_EQ (p->getName (64), row.name);
        EXPECT_EQ (p->getVersionHint(), 1) << row.id;
        EXPECT_FLOAT_EQ (p->getNormalisableRange().start, row.minimum) << row.id;
        EXPECT_FLOAT_EQ (p->getNormalisableRange().end, row.maximum) << row.id;
        // The stored default is normalised, so it is converted back to plain units before
        // comparing, with room for rounding.
        EXPECT_NEAR (p->convertFrom0to1 (p->getDefaultValue()), row.defaultValue, 1e-4f) << row.id;
        EXPECT_EQ (p->isAutomatable(), row.automatable) << row.id;
    }
}

TEST (TarvoProcessor, ValueTextsAtTheEndsAndMiddleOfTheRanges)
{
    tarvo::TarvoProcessor processor;
    auto text = [&] (const char* id, float normalised)
    { return processor.parameters.getParameter (id)->getText (normalised, 64); };

    EXPECT_EQ (text ("gain", 1.0f), "+30.0 dB");
    EXPECT_EQ (text ("ceiling", 0.0f), "-30.0 dB");
    // The middle of the release range is the geometric mean, sqrt (1 * 1000) = 31.6, so the range
    // is logarithmic.
    EXPECT_EQ (text ("release", 0.5f), "31.6 ms");
    // At 1000 ms the text changes its unit to seconds.
    EXPECT_EQ (text ("release", 1.0f), "1.00 s");
    EXPECT_EQ (text ("release", 0.0f), "1.00 ms");
    EXPECT_EQ (text ("lookahead", 1.0f), "5.00 ms");
    EXPECT_EQ (processor.lookahead->getCurrentValueAsText(), "1.50 ms");
    EXPECT_EQ (text ("style", 0.0f), "Transparent");
    // Choices spread their indices evenly over 0 to 1: here 1.0 is index 4 of 0 to 4, and 0.5 for
    // the dither is index 1 of 0 to 2.
    EXPECT_EQ (text ("oversampling", 1.0f), "16x");
    EXPECT_EQ (text ("dither", 0.5f), "24-bit");
    EXPECT_EQ (text ("link", 1.0f), "100%");
}

TEST (TarvoProcessor, TypedTextIsReadAndLimitedByTheRange)
{
    tarvo::TarvoProcessor processor;
    auto typed = [&] (const char* id, const char* text)
    {
        auto* p = processor.parameters.getParameter (id);
        // Going to the normalised value and back applies the range, so 9 ms typed for the
        // lookahead ends at its maximum of 5 ms.
        return p->convertFrom0to1 (p->getValueForText (text));
    };

    EXPECT_NEAR (typed ("lookahead", "0.002 s"), 2.0f, 1e-4f);
    EXPECT_NEAR (typed ("lookahead", "9 ms"), 5.0f, 1e-4f);
    EXPECT_NEAR (typed ("release", "0.25 s"), 250.0f, 0.01f);
    // A decimal comma counts the same as a point.
    EXPECT_NEAR (typed ("ceiling", "-3,5 dB"), -3.5f, 1e-4f);
    EXPECT_NEAR (typed ("link", "50 %"), 50.0f, 1e-3f);
    // Text without a number reads as 0, which lies inside the gain range of -12 to 30.
    EXPECT_NEAR (typed ("gain", "loud"), 0.0f, 1e-4f);

    for (auto id : { "gain", "ceiling", "release", "lookahead", "link" })
        for (auto text : { "1e999", "-1e999", "nan", "inf" })
            EXPECT_TRUE (std::isfinite (typed (id, text))) << id << " " << text;
}

TEST (TarvoProcessor, CachesEveryParameterPointer)
{
    tarvo::TarvoProcessor processor;
    EXPECT_EQ (processor.gain, processor.parameters.getParameter ("gain"));
    EXPECT_EQ (processor.link, processor.parameters.getParameter ("link"));
    EXPECT_EQ (processor.noiseShaping, processor.parameters.getParameter ("noiseShaping"));
    // Index 2 is the default from the layout, read through the cached pointer.
    EXPECT_EQ (processor.oversampling->getIndex(), 2);
}
