#pragma once

#include "product/editor/screen/ScrollingTraces.h"
#include "product/editor/screen/ScreenHistory.h"
#include "product/engine/MeterPoint.h"

#include <juce_graphics/juce_graphics.h>

namespace tarvo
{
/** Where the meter screen draws what, in screen units, for a screen of a given size: the plot's
    edges and its step between points, the peak scale and the gain-reduction lane, and the areas
    of the readout boxes, the hover text, the LUFS scale and the ceiling line. Every part of the
    screen places itself through here. Plain values; thread-agnostic. */
struct ScreenGeometry
{
    static constexpr float plotLeft = 44.0f;
    static constexpr float rightInset = 4.0f;
    static constexpr float peakTop = 170.0f;        ///< y of +3 dB
    static constexpr float peakSpanInset = 266.0f;  ///< the peak scale spans height - 266 for 33 dB
    static constexpr float laneTop = 10.0f;         ///< y of no gain reduction
    static constexpr float laneHeight = 100.0f;     ///< the lane's full-range depth
    static constexpr float loudnessOffsetDb = 2.0f; ///< -14 LUFS sits on the -12 dB line

    float width = 0.0f, height = 0.0f;

    //==============================================================================
    /** The plot's right edge, as the scales, the ceiling and the plot's areas are drawn to it. */
    float right() const noexcept { return width - rightInset; }
    /** Where the newest shown point lies: the right edge, but never left of the plot (a screen
        narrower than its plot squeezes every point onto the plot's left edge). */
    float pointsRight() const noexcept { return juce::jmax (plotLeft, right()); }
    /** Units between two points (0 on a screen narrower than its plot). */
    float step() const noexcept { return (pointsRight() - plotLeft) / (float) (ScreenHistory::visiblePoints - 1); }

    /** x of the point `u` places behind the newest received one, with the display `backlog` points
        behind it, moved by `shift`; clamped to the plot. The newest shown point lies on or beyond
        the right edge: it is drawn on the edge (`newestShown`). */
    float pointX (int u, float backlog, float shift, bool newestShown) const noexcept
    {
        const auto edge = pointsRight();
        return newestShown ? edge : juce::jlimit (plotLeft, edge, edge - ((float) u - backlog) * step() + shift);
    }

    /** Points from the plot's right edge back to x, 0 to visiblePoints. */
    float pointsBack (float x) const noexcept;

    /** Device pixels (at `deviceScale`) of point 0's x when the display stands at `position`. */
    double pointZeroPixels (double position, float deviceScale) const noexcept;

    //==============================================================================
    /** y of a peak level (dB) on a screen `screenHeight` high: +3 dB at 170, -30 dB at height - 96. Unclamped. */
    static float peakY (float dB, float screenHeight) noexcept;
    /** The level (dB) at y: the inverse of peakY. */
    static float dbAtY (float y, float screenHeight) noexcept;
    /** y of a gain reduction (dB, 0 or negative) in a lane of `rangeDb`: 10 to 110. */
    static float reductionY (float reductionDb, float rangeDb) noexcept;

    float peakY (float dB) const noexcept { return peakY (dB, height); }
    float dbAtY (float y) const noexcept { return dbAtY (y, height); }
    /** y of a short-term loudness on the peak scale (the loudness line and the LUFS scale). */
    float loudnessY (float lufs) const noexcept { return peakY (lufs + loudnessOffsetDb); }
    /** The peaks' lowest row. */
    float peakBottom() const noexcept { return juce::jmax (peakTop, height); }

    /** Where a point's traces lie: its peaks clamped to the peak area, its reduction in the lane. */
    ScrollingTraces::Heights place (const MeterPoint& point, float rangeDb) const noexcept;

    //==============================================================================
    juce::Rectangle<float> grBox() const noexcept;
    juce::Rectangle<float> loudnessBox() const noexcept;
    juce::Rectangle<int> hoverTextArea() const noexcept;
    /** The LUFS scale's box, at the right of the plot while the pointer hovers over it. */
    juce::Rectangle<float> lufsScaleBox() const noexcept;
    /** y of the top of the loudness scale the LUFS scale's box spans. */
    float lufsScaleTop() const noexcept;
    /** The plot below the peak scale's top, where the output area is shaded. */
    juce::Rectangle<float> outputArea() const noexcept;
    /** Whether p lies in the GR box or the loudness box. */
    bool inGrBox (juce::Point<float> p) const noexcept;
    bool inLoudnessBox (juce::Point<float> p) const noexcept;
    /** Whether p lies in the plot (right of its left edge, below the lane's top, to its right edge). */
    bool inPlot (juce::Point<float> p) const noexcept;

    //==============================================================================
    /** The ceiling line's y for a ceiling of `ceilingDb`. */
    float ceilingY (float ceilingDb) const noexcept { return peakY (ceilingDb); }
    /** The ceiling line from the plot's left edge to where it ends left of its bead. */
    juce::Line<float> ceilingLine (float ceilingDb) const noexcept;
    /** The centre of the ceiling line's bead. */
    juce::Point<float> ceilingBead (float ceilingDb) const noexcept;
    /** What the ceiling draws: the tag above the line, the line, and the bead enlarged while
        active with its ring. */
    juce::Rectangle<float> ceilingBounds (float ceilingDb) const noexcept;
    /** Whether p lies on the ceiling line or its bead. */
    bool hitsCeiling (juce::Point<float> p, float ceilingDb) const noexcept;

    static constexpr float beadSize = 7.0f;
    /** The ceiling tag's box and its text, left of the line's start, above it (y from the line). */
    static juce::Rectangle<float> ceilingTagBox() noexcept { return { 48.0f, -27.0f, 142.0f, 22.0f }; }
    static juce::Rectangle<float> ceilingTagText() noexcept { return { 56.0f, -25.0f, 140.0f, 18.0f }; }
};
} // namespace tarvo
