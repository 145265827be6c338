#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

/** Wheel mappings: how one mouse-wheel step moves a knob's parameter, in steps that suit its
    unit. A mapping takes the current plain value, the direction (+1 up, -1 down) and whether
    the fine modifier (Shift) is held, and proposes the next plain value; the knob clamps it into
    the parameter's range. Mappings hold no reference to a parameter. Message thread. */
namespace varnel::wheel
{
/** The wheel delta of one notch of a standard wheel (as JUCE reports it on Windows). */
constexpr float notchDelta = 0.234375f;

/** The whole notches a wheel event turns (vertical, else horizontal travel; reversed wheels
    turned back), at most 1000 each way. Small deltas (a trackpad) add up in `remainder`, which
    the caller keeps between events; a turn the other way drops it. 0 for no travel or a
    non-finite delta (then `remainder` is kept). */
int takeNotches (const juce::MouseWheelDetails& wheel, float& remainder) noexcept;

/** A wheel mapping: (plain value, direction, fine) -> proposed plain value. */
using Mapping = std::function<float (float value, int direction, bool fine)>;

/** To the next multiple of `step` strictly beyond the value (steps x0.2 when fine); a value
    within 0.001 of a step of a multiple counts as on it. */
Mapping linear (float step);

/** To the next listed value beyond the value (tolerance 0.001 x max(1, |value|)), staying on the
    last or first entry at the ends; `values` ascending. Fine is ignored. Allocates (holds a copy). */
Mapping list (std::vector<float> values);

/** Time steps in milliseconds that grow with the value (0.01 ms below 0.1 ms up to 500 ms from
    5 s), x0.2 when fine; a value on a band boundary takes the step of the band it moves into. */
Mapping time();

/** The mapping that suits `parameter`, chosen from its type and its own value text at the middle
    of its range; empty when none fits (the knob then steps a fixed part of its range). */
Mapping defaultFor (juce::RangedAudioParameter& parameter);

/** The ratio list 1, 2, 3, 4, 6, 8 ... 24 cut at `maximum`, ending with `maximum` itself. */
std::vector<float> ratioSteps (float maximum);
} // namespace varnel::wheel
