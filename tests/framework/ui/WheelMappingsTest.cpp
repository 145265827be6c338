/*
 * Checks how one wheel step changes a parameter value, and which mapping a parameter gets by
 * default. A mapping takes the value, a direction and a fine flag and returns the new value; the
 * tests put such calls in tables, and expectSteps runs each row up and down from the same start.
 * The default tests build parameters with different ranges and texts, since the mapping is chosen
 * from those.
 */
#include "framework/processor/ParamBuilders.h"
#include "framework/ui/WheelMappings.h"
#include "product/engine/ParameterIds.h"
#include "product/engine/TarvoProcessor.h"

#include <gtest/gtest.h>

namespace wheel = varnel::wheel;

namespace
{
// The direction is passed as a sign, so a step down is the same call with -1.
constexpr int up = 1;
constexpr int down = -1;

struct StepCase
{
    const char* name;
    wheel::Mapping mapping;
    float from;
    bool fine;
    float expectedUp;
    float expectedDown;
};

void expectSteps (const StepCase& c)
{
    ASSERT_TRUE (c.mapping != nullptr) << c.name;
    // The tolerance grows with the value, because float precision shrinks: 0.00001 up to a value
    // of 1, but 0.05 at 5000.
    const auto tolerance = 1.0e-5f * std::max (1.0f, std::abs (c.from));
    EXPECT_NEAR (c.mapping (c.from, up, c.fine), c.expectedUp, tolerance) << c.name << " from " << c.from;
    EXPECT_NEAR (c.mapping (c.from, down, c.fine), c.expectedDown, tolerance) << c.name << " from " << c.from;
}

/** A parameter stored in seconds whose text shows milliseconds. */
std::unique_ptr<juce::AudioParameterFloat> secondsShownInMs()
{
    // Value and text differ by a factor of 1000 on purpose: the mapping has to step in the unit
    // shown and return the unit stored.
    return std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { "s", 1 }, "Seconds", varnel::params::logRange (0.001f, 10.0f), 0.1f,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction (
            [] (float seconds, int) { return varnel::params::formatTimeMs (seconds * 1000.0f); }));
}

// The minimum is also the default value. The range is linear, so range and text are what tell one
// such parameter from another.
std::unique_ptr<juce::AudioParameterFloat> plainFloat (float minimum, float maximum,
                                                       std::function<juce::String (float, int)> text)
{
    return std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { "p", 1 }, "Plain", juce::NormalisableRange<float> (minimum, maximum), minimum,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction (std::move (text)));
}
} // namespace

TEST (WheelMappings, LinearMovesToTheNextMultipleStrictlyBeyondTheValue)
{
    // A step goes to the next multiple, not by a fixed amount: 3.4 goes up to 4 and down to 3.
    // Fine divides the step by five, so 3.4 moves by 0.2. The 2.9995 row counts as 3 and goes to
    // 4, as going to 3 would hardly move it.
    const StepCase cases[] = {
        { "linear(1)", wheel::linear (1.0f), 3.0f, false, 4.0f, 2.0f },
        { "linear(1)", wheel::linear (1.0f), 3.4f, false, 4.0f, 3.0f },
        { "linear(1) fine", wheel::linear (1.0f), 3.4f, true, 3.6f, 3.2f },
        // Within a thousandth of a step of a multiple counts as on it.
        { "linear(1)", wheel::linear (1.0f), 2.9995f, false, 4.0f, 2.0f },
        { "linear(0.5)", wheel::linear (0.5f), -1.0f, false, -0.5f, -1.5f },
        { "linear(0.1)", wheel::linear (0.1f), 1.5f, false, 1.6f, 1.4f },
        { "linear(0.1) fine", wheel::linear (0.1f), 1.5f, true, 1.52f, 1.48f },
    };
    for (const auto& c : cases)
        expectSteps (c);
}

TEST (WheelMappings, TimeStepsGrowWithTheValueAndTakeTheBandMovedInto)
{
    // At a band edge the two directions use different steps: 100 goes up by 10 but down by 5, and
    // 5000 goes up by 500 but down by 200. Fine divides each by five, so 100 goes to 102 or 99.
    const StepCase cases[] = {
        { "time", wheel::time(), 100.0f, false, 110.0f, 95.0f },
        { "time", wheel::time(), 1000.0f, false, 1100.0f, 950.0f },
        { "time", wheel::time(), 0.05f, false, 0.06f, 0.04f },
        { "time", wheel::time(), 31.6f, false, 32.0f, 30.0f },
        { "time", wheel::time(), 5000.0f, false, 5500.0f, 4800.0f },
        { "time fine", wheel::time(), 100.0f, true, 102.0f, 99.0f },
    };
    for (const auto& c : cases)
        expectSteps (c);
}

TEST (WheelMappings, ListStepsToNeighboursAndStaysAtItsEnds)
{
    const auto ratios = wheel::list ({ 1.0f, 2.0f, 4.0f, 8.0f });
    // A value between entries goes to the nearest one on each side, so 3 gives 4 or 2. At an end
    // the step returns the same value. 4.003 counts as 4, so it goes on to 8 or back to 2. The
    // fine row still moves a whole entry.
    const StepCase cases[] = {
        { "list", ratios, 2.0f, false, 4.0f, 1.0f },
        { "list", ratios, 3.0f, false, 4.0f, 2.0f },
        { "list at its last entry", ratios, 8.0f, false, 8.0f, 4.0f },
        { "list at its first entry", ratios, 1.0f, true, 2.0f, 1.0f },
        { "list within tolerance", ratios, 4.003f, false, 8.0f, 2.0f },
    };
    for (const auto& c : cases)
        expectSteps (c);
}

TEST (WheelMappings, RatioStepsAreCutAtTheMaximumAndEndWithIt)
{
    using List = std::vector<float>;
    // A maximum already in the series is not added twice. Otherwise it ends the list, as 9 does
    // after 8 and 30 after 24. With 0.5 even the first entry is too large, so only the maximum
    // remains.
    EXPECT_EQ (wheel::ratioSteps (10.0f), (List { 1, 2, 3, 4, 6, 8, 10 }));
    EXPECT_EQ (wheel::ratioSteps (9.0f), (List { 1, 2, 3, 4, 6, 8, 9 }));
    EXPECT_EQ (wheel::ratioSteps (30.0f), (List { 1, 2, 3, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 30 }));
    EXPECT_EQ (wheel::ratioSteps (0.5f), (List { 0.5f }));
}

TEST (WheelMappings, DefaultsForTheLimitersParameters)
{
    tarvo::TarvoProcessor processor;
    // getParameter returns null for an unknown id and the result is dereferenced here, so each id
    // has to exist in the processor.
    auto mappingFor = [&] (const char* id) { return wheel::defaultFor (*processor.parameters.getParameter (id)); };

    const StepCase cases[] = {
        { "Gain: linear 1 dB", mappingFor (tarvo::ids::gain), 3.0f, false, 4.0f, 2.0f },
        { "Ceiling: linear 1 dB", mappingFor (tarvo::ids::ceiling), -1.0f, false, 0.0f, -2.0f },
        { "Ceiling fine: 0.2 dB", mappingFor (tarvo::ids::ceiling), -1.0f, true, -0.8f, -1.2f },
        { "Link: linear 5 %", mappingFor (tarvo::ids::link), 50.0f, false, 55.0f, 45.0f },
        { "Release: time in ms", mappingFor (tarvo::ids::release), 100.0f, false, 110.0f, 95.0f },
        { "Lookahead: time in ms", mappingFor (tarvo::ids::lookahead), 1.5f, false, 2.0f, 1.0f },
        { "Lookahead: time in ms", mappingFor (tarvo::ids::lookahead), 0.5f, false, 0.6f, 0.4f },
        { "Style: whole choices", mappingFor (tarvo::ids::style), 1.0f, false, 2.0f, 0.0f },
        { "Auto Release: whole steps", mappingFor (tarvo::ids::autoRelease), 0.0f, false, 1.0f, -1.0f },
    };
    for (const auto& c : cases)
        expectSteps (c);
}

TEST (WheelMappings, DefaultsFollowTheParametersOwnText)
{
    // Narrow ranges get smaller steps than the limiter's: 0.5 dB instead of 1 dB, and 1 % instead
    // of 5 %.
    auto narrowDecibels =
        plainFloat (-5.0f, 5.0f, [] (float v, int) { return varnel::params::formatDecibels (v, true); });
    auto narrowPercent = plainFloat (0.0f, 40.0f, [] (float v, int) { return varnel::params::formatPercent (v); });
    auto ratio = plainFloat (1.0f, 9.0f, [] (float v, int) { return juce::String (v, 1) + ": 1"; });
    auto seconds = secondsShownInMs();

    const StepCase cases[] = {
        { "narrow decibels: 0.5 dB", wheel::defaultFor (*narrowDecibels), 1.0f, false, 1.5f, 0.5f },
        { "narrow percent: 1 %", wheel::defaultFor (*narrowPercent), 10.0f, false, 11.0f, 9.0f },
        { "ratio: listed steps", wheel::defaultFor (*ratio), 4.0f, false, 6.0f, 3.0f },
        { "ratio at its maximum", wheel::defaultFor (*ratio), 9.0f, false, 9.0f, 8.0f },
        // Stored in seconds, stepped in milliseconds: 100 ms goes to 110 and 95 ms.
        { "seconds shown in ms", wheel::defaultFor (*seconds), 0.1f, false, 0.11f, 0.095f },
    };
    for (const auto& c : cases)
        expectSteps (c);

    // The text has no unit to go by, so there is no default mapping. Callers have to check for
    // null before they call the result.
    auto unknown = plainFloat (0.0f, 1.0f, [] (float v, int) { return juce::String (v, 2); });
    EXPECT_TRUE (wheel::defaultFor (*unknown) == nullptr);
}
