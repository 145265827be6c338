#pragma once

#include <juce_graphics/juce_graphics.h>

namespace varnel::tessel
{
/** The black glass knob body: eleven ticks, a blurred drop shadow (from the shadow cache, named
    "knob") and contact shadows, a metal side wall `depth` deep, a brushed top face of `radius`
    around `centre`, a grip stripe and a dark pointer along the value angle (-135 degrees at
    `value` 0, +135 at 1; `value` is clamped to 0-1). `hover` (0-1) lifts the rim. Centre and radius
    are snapped to physical pixels so the edges stay crisp at every scale. Message thread only. */
void drawGlassKnob (juce::Graphics& g, juce::Point<float> centre, float radius, float value, bool showTicks,
                    float hover);

namespace glassKnob
{
    /** Degrees swept from the minimum to the maximum, and the angle of the minimum. */
    inline constexpr float sweepDegrees = 270.0f;
    inline constexpr float startDegrees = -135.0f;
    /** The value angle in radians, clockwise from twelve o'clock, for a value clamped to 0-1. */
    float valueAngle (float value) noexcept;
    /** Depth of the side wall below the top face: 0.16 of the radius, at least 3 px. */
    float depthFor (float radius) noexcept;
    /** Number of ticks and the angle between two of them. */
    inline constexpr int tickCount = 11;
    inline constexpr float tickStepDegrees = 27.0f;
    /** The colour of the ticks and of the pointer. */
    inline const juce::Colour tickColour { 0xFFEEEEF2 };
    inline const juce::Colour pointerColour { 0xFF0C0C0E };
} // namespace glassKnob
} // namespace varnel::tessel
