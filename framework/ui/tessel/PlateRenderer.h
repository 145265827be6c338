#pragma once

#include "framework/ui/tessel/Finish.h"

#include <juce_graphics/juce_graphics.h>

namespace varnel::tessel
{
/** Plate geometry: plates are designed in units of 0.8 logical pixels and rendered with a bleed of
    40 units (32 pixels) around the panel for the shadows. */
namespace plate
{
    inline constexpr float pixelsPerDesignUnit = 0.8f;
    inline constexpr int bleedPixels = 32;
    inline constexpr float bleedUnits = 40.0f;
    /** Panels at least this wide get the large corner cut. */
    inline constexpr int wideCornerFromWidth = 120;
    inline constexpr float wideCornerCut = 18.0f;
    inline constexpr float narrowCornerCut = 12.0f;
    /** Render scales are clamped to this range (device pixels per logical pixel). */
    inline constexpr float minimumScale = 2.0f;
    inline constexpr float maximumScale = 4.0f;

    /** The corner cut in design units for a panel `panelWidth` pixels wide: 18 from 120 px, else 12. */
    float cornerCutFor (int panelWidth) noexcept;

    /** The centre of the top glow in panel pixels: (0.3 x width, 6.4). */
    juce::Point<float> glowCentreFor (int panelWidth) noexcept;
} // namespace plate

/** The closed octagon of `r` with each corner cut by `cut`, clockwise from (x + cut, y). */
juce::Path chamferedRect (juce::Rectangle<float> r, float cut);

/** Renders a plate for a panel of `panelWidth` x `panelHeight` pixels at `scale` device pixels per
    pixel: an ARGB image of round((W + 64) x scale) x round((H + 64) x scale) pixels (each at least 1)
    whose panel starts at (32 x scale, 32 x scale). The same arguments always give the same pixels.
    `glowCentre` is in panel pixels, `cornerCut` in design units. Expensive (every face pixel and some
    two hundred paths): only the plate cache calls it. Allocates; message thread. */
juce::Image renderPlate (int panelWidth, int panelHeight, float scale, Finish finish, int seed,
                         juce::Point<float> glowCentre, float cornerCut);
} // namespace varnel::tessel
