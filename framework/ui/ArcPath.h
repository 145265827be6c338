#pragma once

#include <juce_graphics/juce_graphics.h>

namespace varnel
{
/** A new path holding one circular arc around `centre`, as a fresh sub-path. Angles are in radians,
    clockwise from twelve o'clock, from `fromAngle` to `toAngle`. Allocates. */
juce::Path arcPath (juce::Point<float> centre, float radius, float fromAngle, float toAngle);
} // namespace varnel
