/*
 * Turns raw wheel travel into whole notches and works out the value a knob should move to next.
 * The linear and time mappings both end in nextMultiple, which snaps to a grid of multiples of the
 * step, while list searches fixed values. defaultFor picks one of these by probing the parameter
 * once, and the mapping it returns keeps only copied numbers. The only state carried from event to
 * event is the caller's `remainder`. Results are not limited to the parameter's range here, so a
 * step down from 0 gives a negative proposal.
 */
#include "framework/ui/WheelMappings.h"

#include <algorithm>
#include <cmath>

namespace varnel::wheel
{
namespace
{
    constexpr float maxNotchesPerEvent = 1000.0f;
    // Absorbs float rounding: without it a value stored a hair below a multiple would step up onto
    // that same multiple and the knob would seem stuck.
    constexpr double onStepTolerance = 0.001; // in steps
    constexpr float fineFactor = 0.2f;
    constexpr float listTolerance = 0.001f; // relative, at least absolute below 1
    constexpr float msPerSecond = 1000.0f;

    // From this value up, a band boundary is crossed in the direction of travel.
    constexpr float boundaryNudgeUp = 1.0001f;
    constexpr float boundaryNudgeDown = 0.9999f;

    struct TimeBand
    {
        float below; // the band holds values below this, in ms
        float step;  // in ms
    };

    // Must stay in ascending order of `below`, because the first band that matches wins.
    constexpr TimeBand timeBands[] = { { 0.1f, 0.01f },    { 1.0f, 0.1f },      { 5.0f, 0.5f },     { 20.0f, 1.0f },
                                       { 50.0f, 2.0f },    { 100.0f, 5.0f },    { 200.0f, 10.0f },  { 500.0f, 20.0f },
                                       { 1000.0f, 50.0f }, { 2000.0f, 100.0f }, { 5000.0f, 200.0f } };
    constexpr float longestTimeStep = 500.0f;

    // Ratios of a ratio list before it is cut at the maximum.
    constexpr float firstRatios[] = { 1.0f, 2.0f, 3.0f, 4.0f };
    constexpr float evenRatioStart = 6.0f;
    constexpr float evenRatioEnd = 24.0f;
    constexpr float evenRatioStep = 2.0f;
    constexpr float ratioTolerance = 0.001f;

    // A seconds-based parameter whose text shows milliseconds reads about 1000 times its plain value.
    constexpr float secondsShownAsMs = 1000.0f;
    constexpr float secondsShownAsMsTolerance = 50.0f;

    constexpr float narrowDecibelSpan = 12.0f;
    constexpr float narrowPercentSpan = 50.0f;

    // Works in whole steps, so an off-grid value lands on the grid first: with step 1, 2.3 goes up
    // to 3 and down to 2, while 3 goes to 4 or 2.
    float nextMultiple (float value, float step, int direction)
    {
        const auto steps = (double) value / (double) step;
        const auto next =
            direction > 0 ? std::floor (steps + onStepTolerance) + 1.0 : std::ceil (steps - onStepTolerance) - 1.0;
        return (float) (next * (double) step);
    }

    // The nudge decides the band at a boundary: 1 ms going up is looked up as 1.0001 and steps by
    // 0.5 to 1.5, going down as 0.9999 and steps by 0.1 to 0.9.
    float timeStepFor (float value, int direction)
    {
        const auto c = value * (direction > 0 ? boundaryNudgeUp : boundaryNudgeDown);
        for (const auto& band : timeBands)
            if (c < band.below)
                return band.step;

        return longestTimeStep;
    }

    float nextTime (float valueMs, int direction, bool fine)
    {
        const auto step = timeStepFor (valueMs, direction) * (fine ? fineFactor : 1.0f);
        return nextMultiple (valueMs, step, direction);
    }
} // namespace

int takeNotches (const juce::MouseWheelDetails& wheel, float& remainder) noexcept
{
    auto delta = wheel.deltaY != 0.0f ? wheel.deltaY : wheel.deltaX;
    if (wheel.isReversed)
        delta = -delta;

    if (delta == 0.0f || ! std::isfinite (delta))
        return 0;

    // Turning back drops the fraction carried in the other direction.
    if (remainder * delta < 0.0f)
        remainder = 0.0f;

    // Clamped before the cast, since converting a float beyond the int range is undefined. With
    // 0.6 carried over, half a notch makes 1.1: one notch is returned and 0.1 kept.
    const auto notches = juce::jlimit (-maxNotchesPerEvent, maxNotchesPerEvent, delta / notchDelta + remainder);
    const auto whole = (int) notches; // toward zero
    remainder = notches - (float) whole;
    return whole;
}

Mapping linear (float step)
{
    return [step] (float value, int direction, bool fine)
    { return nextMultiple (value, fine ? step * fineFactor : step, direction); };
}

Mapping list (std::vector<float> values)
{
    return [values = std::move (values)] (float value, int direction, bool) -> float
    {
        if (values.empty())
            return value;

        // Skips the entry the value already sits on despite rounding: 3.9999 going up passes over
        // 4 and takes 6.
        const auto tolerance = listTolerance * std::max (1.0f, std::abs (value));
        if (direction > 0)
        {
            for (auto v : values)
                if (v > value + tolerance)
                    return v;

            return values.back();
        }

        for (auto it = values.rbegin(); it != values.rend(); ++it)
            if (*it < value - tolerance)
                return *it;

        return values.front();
    };
}

Mapping time() { return nextTime; }

Mapping defaultFor (juce::RangedAudioParameter& parameter)
{
    if (dynamic_cast<juce::AudioParameterChoice*> (&parameter) != nullptr
        || dynamic_cast<juce::AudioParameterInt*> (&parameter) != nullptr
        || dynamic_cast<juce::AudioParameterBool*> (&parameter) != nullptr)
        return linear (1.0f);

    // Normalised 0.5 is also the point `mid` is taken from below, so the shown number and the
    // plain value can be compared.
    const auto probe = parameter.getText (0.5f, 32).trim();
    const auto& range = parameter.getNormalisableRange();
    const auto span = range.end - range.start;

    if (probe.endsWith (" dB"))
        return linear (span < narrowDecibelSpan ? 0.5f : 1.0f);

    const bool inMs = probe.endsWith (" ms");
    const bool inSeconds = ! inMs && probe.endsWith (" s");
    if (inMs || inSeconds)
    {
        const auto mid = parameter.convertFrom0to1 (0.5f);
        const auto shown = probe.retainCharacters ("0123456789.").getFloatValue() * (inSeconds ? msPerSecond : 1.0f);

        // The parameter stores seconds while its text speaks milliseconds: step in milliseconds.
        if (mid > 0.0f && std::abs (shown / mid - secondsShownAsMs) < secondsShownAsMsTolerance)
            return [] (float valueSeconds, int direction, bool fine)
            { return nextTime (valueSeconds * msPerSecond, direction, fine) / msPerSecond; };

        return time();
    }

    if (probe.endsWith (": 1"))
        return list (ratioSteps (range.end));

    if (probe.endsWith ("%"))
        return linear (span < narrowPercentSpan ? 1.0f : 5.0f);

    return {};
}

std::vector<float> ratioSteps (float maximum)
{
    std::vector<float> ratios (std::begin (firstRatios), std::end (firstRatios));
    for (auto r = evenRatioStart; r <= evenRatioEnd; r += evenRatioStep)
        ratios.push_back (r);

    ratios.erase (std::remove_if (ratios.begin(), ratios.end(),
                                  [maximum] (float r) { return r > maximum + ratioTolerance; }),
                  ratios.end());

    // The empty test comes first because back() needs an element. A maximum of 5 gives 1, 2, 3, 4,
    // 5; a maximum of 10 is already listed and is not added twice.
    if (ratios.empty() || ratios.back() < maximum - ratioTolerance)
        ratios.push_back (maximum);

    return ratios;
}
} // namespace varnel::wheel
