/*
 * Turns placed points into paths and paints them slab by slab. The caller sets the point count,
 * fills x and the heights, converts crowding into a slab count and then calls a paint method. Each
 * slab rebuilds the member paths from the points that reach it, so they hold just the latest slab
 * and must be painted before the next one is built. Areas go down first and lines over them.
 */
#include "product/editor/screen/TracePainter.h"

#include "framework/ui/Palette.h"
#include "product/editor/screen/ScreenDrawing.h"
#include "product/editor/screen/TraceBuilder.h"

#include <cmath>

namespace tarvo
{
namespace
{
    using varnel::tessel::pearl;

    constexpr float crowdingPerSlab = 60.0f; ///< device-pixel crowding one slab takes
    constexpr int maximumSlabs = 12;

    constexpr float cutAlpha = 0.42f;
    constexpr float sameHeight = 0.02f; ///< input and output closer than this leave no visible cut
    constexpr float inputAlpha = 0.35f;
    constexpr float inputThickness = 1.0f;
    constexpr float outputAlpha = 0.85f;
    constexpr float outputThickness = 1.3f;
    constexpr float reductionThickness = 1.6f;

    float crowdingOf (const std::vector<float>& y) noexcept
    {
        auto travel = 0.0f;
        auto lowest = y[0], highest = y[0];
        for (size_t j = 1; j < y.size(); ++j)
        {
            travel += std::abs (y[j] - y[j - 1]);
            lowest = juce::jmin (lowest, y[j]);
            highest = juce::jmax (highest, y[j]);
        }
        // The added 1 keeps a flat trace from dividing by zero. Heights 10, 20, 10, 20 travel 30
        // over an extent of 10, giving 30 / 11, about 2.7.
        return travel / (highest - lowest + 1.0f);
    }
} // namespace

void TracePainter::setNumPoints (int count)
{
    // All four vectors share one length, so an index valid in x is valid in the heights; two
    // points are the least that form a segment.
    const auto size = (size_t) juce::jmax (2, count);
    for (auto* values : { &x, &inputY, &outputY, &reductionY })
        values->resize (size);
}

float TracePainter::crowding() const noexcept
{
    return juce::jmax (crowdingOf (inputY), crowdingOf (outputY), crowdingOf (reductionY));
}

int TracePainter::slabsFor (float crowding, float deviceScale) noexcept
{
    // A crowding of 100 at scale 2 gives 200 / 60, rounded up to 4 slabs; a flat trace still gets
    // 1.
    return juce::jlimit (1, maximumSlabs, (int) std::ceil (crowding * deviceScale / crowdingPerSlab));
}

template <typename PaintSlab>
void TracePainter::forEachSlab (juce::Graphics& g, int slabs, PaintSlab&& paintSlab)
{
    const auto clip = g.getClipBounds();
    const auto plotLeft = x.front();
    const auto plotRight = x.back();
    auto left = clip.getX();
    // Carried from slab to slab: x rises and the left edge never moves back, so the search needn't
    // restart.
    int first = 0;

    for (int slab = 0; slab < slabs; ++slab)
    {
        // Slabs split the plot evenly; the first and last reach to the clip's edges.
        const auto end =
            slab == slabs - 1
                ? clip.getRight()
                : juce::roundToInt (plotLeft + (plotRight - plotLeft) * (float) (slab + 1) / (float) slabs);
        const auto reachLeft = (float) left - slabMargin;
        const auto reachRight = (float) end + slabMargin;

        const auto count = getNumPoints();
        // Stops one point before the reach, and the loop below one point past it, so segments
        // crossing either limit are kept whole.
        while (first < count - 1 && x[(size_t) first + 1] < reachLeft)
            ++first;
        auto last = first;
        while (last < count - 1 && x[(size_t) last] <= reachRight)
            ++last;

        // Slabs outside the clip are skipped. With a plot from 100 to 700 in 3 slabs and a clip
        // starting at 400, the first ends at 300 and paints nothing, and the second covers 400 to
        // 500.
        if (end > left)
        {
            juce::Graphics::ScopedSaveState saved (g);
            if (g.reduceClipRegion (left, clip.getY(), end - left, clip.getHeight()))
                paintSlab (first, last);
        }
        left = juce::jmax (left, end);
    }
}

void TracePainter::paintPeaks (juce::Graphics& g, int slabs, float top, const std::function<void()>& drawAboveOutput)
{
    forEachSlab (g, slabs,
                 [&] (int first, int last)
                 {
        buildPeakPaths (first, last, top);
        {
            // The inner state confines this clip to the callback; otherwise the strokes would lose
            // the half lying below the output trace.
            juce::Graphics::ScopedSaveState saved (g);
            if (g.reduceClipRegion (outputSide))
                drawAboveOutput();
        }
        strokePeaks (g);
    });
}

void TracePainter::paintPeaksWithArea (juce::Graphics& g, int slabs, float bottom, const juce::ColourGradient& areaFill)
{
    forEachSlab (g, slabs,
                 [&] (int first, int last)
                 {
        buildPeakPaths (first, last, bottom);
        g.setGradientFill (areaFill);
        g.fillPath (outputSide);
        strokePeaks (g);
    });
}

void TracePainter::strokePeaks (juce::Graphics& g)
{
    g.setColour (juce::Colours::white.withAlpha (cutAlpha));
    g.fillPath (cutRegion);

    // The output line goes last, so it stays on top where both traces coincide.
    g.setColour (pearl.withAlpha (inputAlpha));
    g.strokePath (inputPath, juce::PathStrokeType (inputThickness));
    g.setColour (pearl.withAlpha (outputAlpha));
    g.strokePath (outputPath, juce::PathStrokeType (outputThickness));
}

void TracePainter::paintReduction (juce::Graphics& g, int slabs, float laneTop, const juce::ColourGradient& fill)
{
    forEachSlab (g, slabs,
                 [&] (int first, int last)
                 {
        buildReductionPaths (first, last, laneTop);
        g.setGradientFill (fill);
        g.fillPath (reductionArea);
        strokeGlowLine (g, reductionLine, reductionThickness);
    });
}

void TracePainter::buildPeakPaths (int first, int last, float areaEdge)
{
    for (auto* path : { &inputPath, &outputPath, &outputSide, &cutRegion })
        path->clear();

    TraceBuilder input (inputPath), output (outputPath), side (outputSide);
    // Starting and ending on the edge makes the closing segment run along it.
    side.add (x[(size_t) first], areaEdge);

    auto cutStart = -1;
    for (int j = first; j <= last; ++j)
    {
        const auto index = (size_t) j;
        input.add (x[index], inputY[index]);
        output.add (x[index], outputY[index]);
        side.add (x[index], outputY[index]);

        // The cut region lights where the input peaks stood above the output peaks: one polygon
        // per run where the two differ, from the point before it to the point after it (where the
        // region's width is nil, so nothing else of it is drawn).
        const auto differs = std::abs (inputY[index] - outputY[index]) > sameHeight;
        // If only points 7 and 8 differ, the run starts at 6 and is closed at 9. The clamp keeps
        // it within this slab's points, and a run still open at the last point ends there.
        if (differs && cutStart < 0)
            cutStart = juce::jmax (first, j - 1);
        if (cutStart >= 0 && (! differs || j == last))
        {
            addCutRun (cutStart, j);
            cutStart = -1;
        }
    }
    // A trace ending in a flat stretch would otherwise stop at that stretch's first point.
    input.finish();
    output.finish();

    side.add (x[(size_t) last], areaEdge);
    side.finish();
    outputSide.closeSubPath();
}

void TracePainter::addCutRun (int first, int last)
{
    TraceBuilder cut (cutRegion);
    for (int j = first; j <= last; ++j)
        cut.add (x[(size_t) j], inputY[(size_t) j]);
    // Returning along the output trace in reverse makes the two traces the polygon's opposite
    // sides.
    for (int j = last; j >= first; --j)
        cut.add (x[(size_t) j], outputY[(size_t) j]);
    cut.finish();
    cutRegion.closeSubPath();
}

void TracePainter::buildReductionPaths (int first, int last, float laneTop)
{
    reductionLine.clear();
    reductionArea.clear();

    // The line stays open so that its stroke follows the trace alone; just the area is closed
    // along the lane's top.
    TraceBuilder line (reductionLine), area (reductionArea);
    area.add (x[(size_t) first], laneTop);
    for (int j = first; j <= last; ++j)
    {
        line.add (x[(size_t) j], reductionY[(size_t) j]);
        area.add (x[(size_t) j], reductionY[(size_t) j]);
    }
    line.finish();

    area.add (x[(size_t) last], laneTop);
    area.finish();
    reductionArea.closeSubPath();
}
} // namespace tarvo
