/*
 * Maps meter values to screen coordinates and back, and tests where a pointer position falls.
 * Everything is computed on each call from width, height and fixed offsets, so a resize takes
 * effect without any update step. Peaks, the ceiling and the LUFS scale all get their y from
 * peakY, so a change there moves them together, and dbAtY has to change with it. The hit tests
 * reuse the rectangles and ceiling positions given out for drawing, which keeps the two aligned.
 */
#include "product/editor/screen/ScreenGeometry.h"

namespace tarvo
{
namespace
{
    constexpr float peakScaleSpanDb = 33.0f;
    constexpr float peakScaleTopDb = 3.0f;

    // Readout boxes and hover text, from the right edge W.
    constexpr float boxTop = 120.0f;
    constexpr float boxHeight = 36.0f;
    // Ends 52 left of W; the GR box ends at W - 484, which leaves a gap of 8 between the two.
    constexpr float loudnessBoxFromRight = 476.0f;
    constexpr float loudnessBoxWidth = 424.0f;
    constexpr float grBoxFromRight = 604.0f;
    constexpr float grBoxWidth = 120.0f;
    constexpr float hoverTextFromRight = 472.0f;
    constexpr float hoverTextTop = 159.0f;
    constexpr float hoverTextWidth = 416.0f;
    constexpr float hoverTextHeight = 16.0f;

    // The LUFS scale box spans the loudness scale from -8 to -16 (in peak-scale dB) and more:
    // from 30 above the top one, 42 wide from the plot's right edge, 2 clear of it.
    constexpr float lufsScaleTopDb = -8.0f;
    constexpr float lufsScaleBottomDb = -16.0f;
    constexpr float lufsBoxFromRight = 42.0f;
    constexpr float lufsBoxWidth = 40.0f;
    constexpr float lufsBoxAbove = 30.0f;
    constexpr float lufsBoxBelow = 10.0f;

    // The ceiling line and its bead, from the plot's right edge R, and their hit areas.
    constexpr float beadFromRight = 12.0f;
    constexpr float beadHitRadius = 11.0f;
    constexpr float lineEndFromRight = 20.0f;
    constexpr float lineHitHalfHeight = 6.0f;
    constexpr float activeBeadGrowth = 1.2f, beadRing = 2.0f;

    /** The height of the peak scale's 33 dB (never below one unit, so that it stays invertible). */
    float peakSpan (float height) noexcept { return juce::jmax (1.0f, height - ScreenGeometry::peakSpanInset); }
} // namespace

float ScreenGeometry::pointsBack (float x) const noexcept
{
    const auto perPoint = step();
    // The step is 0 when the plot has no width, and the division below would then be undefined.
    if (perPoint <= 0.0f)
        return 0.0f;
    // The plot's left edge gives 719, one step per gap between 720 points; positions further left
    // stop at 720.
    return juce::jlimit (0.0f, (float) ScreenHistory::visiblePoints, (pointsRight() - x) / perPoint);
}

// Not clamped, unlike pointX: point 0 moves ever further left as the position grows, so the sum is
// kept in double. With pointsRight 1482, a step of 2 and scale 1, position 721 gives 1482 - 720 x
// 2 = 42.
double ScreenGeometry::pointZeroPixels (double position, float deviceScale) const noexcept
{
    // Point n lies at right - (position - 1 - n) x step: point 0 at right - (position - 1) x step.
    return (double) deviceScale * pointsRight() - (position - 1.0) * ((double) deviceScale * step());
}

float ScreenGeometry::peakY (float dB, float screenHeight) noexcept
{
    return (peakScaleTopDb - dB) / peakScaleSpanDb * peakSpan (screenHeight) + peakTop;
}

// Unclamped like peakY, so a y above peakTop gives more than +3 dB.
float ScreenGeometry::dbAtY (float y, float screenHeight) noexcept
{
    return peakScaleTopDb - (y - peakTop) / peakSpan (screenHeight) * peakScaleSpanDb;
}

float ScreenGeometry::reductionY (float reductionDb, float rangeDb) noexcept
{
    // Only the deep end is limited: -6 dB in a 12 dB range gives 0.5 x 100 + 10 = 60, and -20 dB
    // stays at 110. The range must not be 0.
    return juce::jmin (rangeDb, -reductionDb) / rangeDb * laneHeight + laneTop;
}

ScrollingTraces::Heights ScreenGeometry::place (const MeterPoint& point, float rangeDb) const noexcept
{
    // Never less than peakTop, so the limits below stay in order on a very low screen too.
    const auto bottom = peakBottom();
    return { juce::jlimit (peakTop, bottom, peakY (point.inputPeakDb)),
             juce::jlimit (peakTop, bottom, peakY (point.outputPeakDb)), reductionY (point.gainReductionDb, rangeDb) };
}

juce::Rectangle<float> ScreenGeometry::grBox() const noexcept
{
    return { width - grBoxFromRight, boxTop, grBoxWidth, boxHeight };
}

juce::Rectangle<float> ScreenGeometry::loudnessBox() const noexcept
{
    return { width - loudnessBoxFromRight, boxTop, loudnessBoxWidth, boxHeight };
}

juce::Rectangle<int> ScreenGeometry::hoverTextArea() const noexcept
{
    // Rounded outwards, so a fractional width cannot cut off the text's edges.
    return juce::Rectangle<float> (width - hoverTextFromRight, hoverTextTop, hoverTextWidth, hoverTextHeight)
        .getSmallestIntegerContainer();
}

float ScreenGeometry::lufsScaleTop() const noexcept { return peakY (lufsScaleTopDb); }

juce::Rectangle<float> ScreenGeometry::lufsScaleBox() const noexcept
{
    // At height 596 a dB is 10 units: top is 280, bottom 360, and the box runs from 250 to 370.
    const auto top = lufsScaleTop();
    const auto bottom = peakY (lufsScaleBottomDb);
    return { right() - lufsBoxFromRight, top - lufsBoxAbove, lufsBoxWidth,
             bottom - top + (lufsBoxAbove + lufsBoxBelow) };
}

juce::Rectangle<float> ScreenGeometry::outputArea() const noexcept
{
    return { plotLeft, peakTop, right() - plotLeft, height - peakTop };
}

bool ScreenGeometry::inGrBox (juce::Point<float> p) const noexcept { return grBox().contains (p); }

bool ScreenGeometry::inLoudnessBox (juce::Point<float> p) const noexcept { return loudnessBox().contains (p); }

bool ScreenGeometry::inPlot (juce::Point<float> p) const noexcept
{
    return p.x >= plotLeft && p.x <= right() && p.y > laneTop;
}

juce::Line<float> ScreenGeometry::ceilingLine (float ceilingDb) const noexcept
{
    const auto y = ceilingY (ceilingDb);
    return { plotLeft, y, right() - lineEndFromRight, y };
}

juce::Point<float> ScreenGeometry::ceilingBead (float ceilingDb) const noexcept
{
    return { right() - beadFromRight, ceilingY (ceilingDb) };
}

juce::Rectangle<float> ScreenGeometry::ceilingBounds (float ceilingDb) const noexcept
{
    const auto y = ceilingY (ceilingDb);
    // 7 x 1.2 + 2 = 10.4, always for the enlarged bead, so the bounds do not depend on whether it
    // is active.
    const auto beadReach = beadSize * activeBeadGrowth + beadRing;
    // The text reaches 6 further right than its box, so both are joined; they are relative to the
    // line until moved by y.
    return ceilingTagBox()
        .getUnion (ceilingTagText())
        .translated (0.0f, y)
        .getUnion ({ plotLeft, y - beadReach, right() - plotLeft, 2.0f * beadReach });
}

bool ScreenGeometry::hitsCeiling (juce::Point<float> p, float ceilingDb) const noexcept
{
    // Tested first because the bead's centre lies 8 beyond the line's end, where the line test
    // below fails.
    if (p.getDistanceFrom (ceilingBead (ceilingDb)) < beadHitRadius)
        return true;

    return p.x > plotLeft && p.x < right() - lineEndFromRight
           && std::abs (p.y - ceilingY (ceilingDb)) < lineHitHalfHeight;
}
} // namespace tarvo
