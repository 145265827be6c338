#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace tarvo
{
/** Draws the meter screen's peak and gain-reduction traces from points placed on the screen.

    Long jagged traces drawn as whole paths pile thousands of edges onto the same scanlines of
    JUCE's edge table, which then grows, and is copied, for every line of the path's height: with
    dense, steadily limited material a frame would take tens of milliseconds. So the traces are
    drawn in vertical slabs, as many as the traces' crowding asks for (usually one): each slab is
    clipped to its own columns and drawn from the points that reach into it, so every column is
    drawn exactly as whole paths would draw it, once. Runs of equal heights are drawn as single
    segments (see TraceBuilder).

    Message thread only; paths keep their storage, so painting does not allocate once warmed up. */
class TracePainter
{
public:
    static constexpr int numPoints = 721; ///< the visible points and one more: the points a new painter holds

    TracePainter() { setNumPoints (numPoints); }

    /** Point j: x rising with j; the clamped peak heights and the lane height of its reduction. */
    std::vector<float> x, inputY, outputY, reductionY;

    /** Sets how many points the painter holds (at least 2); allocates only beyond the largest count so far. */
    void setNumPoints (int count);
    int getNumPoints() const noexcept { return (int) x.size(); }

    /** Segments of the most jagged trace per unit of its vertical extent: about how many of its
        segments cross one line. Call after placing the points. */
    float crowding() const noexcept;

    /** How many slabs a crowding asks for at a device scale (pixels per unit): 1 to 12. */
    static int slabsFor (float crowding, float deviceScale) noexcept;

    /** Draws the cut region and the input and output traces. `drawAboveOutput` is called clipped to
        the plot above the output trace, from `top` down: the screen draws its plain layer there
        over the one shaded for the output area. */
    void paintPeaks (juce::Graphics& g, int slabs, float top, const std::function<void()>& drawAboveOutput);

    /** Draws the same peaks onto a transparent layer: the output area (below the output trace,
        down to `bottom`) filled with `areaFill`, then the cut region and the two traces. */
    void paintPeaksWithArea (juce::Graphics& g, int slabs, float bottom, const juce::ColourGradient& areaFill);

    /** Draws the gain-reduction area, hanging from `laneTop`, with `fill`, and the glowing line. */
    void paintReduction (juce::Graphics& g, int slabs, float laneTop, const juce::ColourGradient& fill);

    /** How far past its edges a slab's paths reach: beyond half the widest stroke and its mitre. */
    static constexpr float slabMargin = 12.0f;

    /** How far any drawing of a point reaches beyond it (units): a mitred joint ends at most three
        thicknesses past the stroke's edge (4.55 for the 1.3-unit output trace), the glow's round
        stroke at 2. Columns further from a point than this do not depend on it. */
    static constexpr float strokeReach = 5.0f;

private:
    template <typename PaintSlab>
    void forEachSlab (juce::Graphics& g, int slabs, PaintSlab&& paintSlab);
    void buildPeakPaths (int first, int last, float areaEdge);
    void strokePeaks (juce::Graphics& g);
    void addCutRun (int first, int last);
    void buildReductionPaths (int first, int last, float laneTop);

    /** The output trace closed along a horizontal edge: everything of the plot above the trace
        (edge at the top) or the output area below it (edge at the bottom). */
    juce::Path inputPath, outputPath, outputSide, cutRegion, reductionLine, reductionArea;
};
} // namespace tarvo
