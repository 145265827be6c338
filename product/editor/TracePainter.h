#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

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
    static constexpr int numPoints = 721; ///< the visible points and one more, oldest first

    /** Point j: x rising with j; the clamped peak heights and the lane height of its reduction. */
    std::array<float, numPoints> x {}, inputY {}, outputY {}, reductionY {};

    /** Segments of the most jagged trace per unit of its vertical extent: about how many of its
        segments cross one line. Call after placing the points. */
    float crowding() const noexcept;

    /** How many slabs a crowding asks for at a device scale (pixels per unit): 1 to 12. */
    static int slabsFor (float crowding, float deviceScale) noexcept;

    /** Draws the cut region and the input and output traces. `drawAboveOutput` is called clipped to
        the plot above the output trace, from `top` down: the screen draws its plain layer there
        over the one shaded for the output area. */
    void paintPeaks (juce::Graphics& g, int slabs, float top, const std::function<void()>& drawAboveOutput);

    /** Draws the gain-reduction area, hanging from `laneTop`, with `fill`, and the glowing line. */
    void paintReduction (juce::Graphics& g, int slabs, float laneTop, const juce::ColourGradient& fill);

    /** How far past its edges a slab's paths reach: beyond half the widest stroke and its mitre. */
    static constexpr float slabMargin = 12.0f;

private:
    template <typename PaintSlab>
    void forEachSlab (juce::Graphics& g, int slabs, PaintSlab&& paintSlab);
    void buildPeakPaths (int first, int last, float top);
    void addCutRun (int first, int last);
    void buildReductionPaths (int first, int last, float laneTop);

    juce::Path inputPath, outputPath, aboveOutput, cutRegion, reductionLine, reductionArea;
};
} // namespace tarvo
