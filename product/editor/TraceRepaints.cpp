/*
 * Works out which rows of the screen the scrolling traces touch. The history is walked from the
 * newest visible point to older ones; each point becomes a pair of row spans, and each
 * neighbouring pair is entered into peakRows and laneRows as one box, widened by the stroke's
 * reach. Both trackers must have begun their frame before anything is included.
 */
#include "product/editor/TraceRepaints.h"

#include <cmath>

namespace tarvo
{
namespace
{
    /** The rows a point's lines lie on (units): peaks with the loudness line, and the lane. */
    struct Rows
    {
        MovingRows::Span peaks, lane;
    };

    Rows rowsOf (const TraceRepaints::Placement& p, const MeterPoint& point) noexcept
    {
        Rows rows;
        const auto peakY = [&] (float dB) { return p.peakZeroDbY - dB * p.peakUnitsPerDb; };
        rows.peaks.include (juce::jlimit (p.peakTop, p.peakBottom, peakY (point.inputPeakDb)));
        rows.peaks.include (juce::jlimit (p.peakTop, p.peakBottom, peakY (point.outputPeakDb)));
        if (p.loudnessLine && point.shortTermLufs > p.loudnessFloorLufs)
            rows.peaks.include (peakY (point.shortTermLufs + p.loudnessOffsetDb));
        // Reduction is zero or negative, so negating it gives a depth that grows downwards from
        // laneTop, capped at the lane's range.
        rows.lane.include (juce::jmin (p.laneRangeDb, -point.gainReductionDb) * p.laneUnitsPerDb + p.laneTop);
        return rows;
    }
} // namespace

void TraceRepaints::spans (const Placement& placement, const Frame& frame, const History& history) noexcept
{
    peakRows.begin (frame.left, frame.width, frame.blockWidth);
    laneRows.begin (frame.left, frame.width, frame.blockWidth);

    // Each segment between two neighbouring points, with the reach of its strokes.
    const auto newest = (int) std::floor (frame.backlog);
    // With a backlog of 2.25 the newest point is 2: it would lie 0.25 steps past the right edge
    // and is clamped to it, while point 3 lies 0.75 steps inside.
    const auto xOf = [&] (int u)
    { return juce::jmin (frame.right, frame.right + (frame.backlog - (float) u) * frame.step); };

    auto newer = rowsOf (placement, history.behind (newest));
    for (int u = newest + 1; u <= newest + frame.count; ++u)
    {
        const auto older = rowsOf (placement, history.behind (u));
        const auto x1 = xOf (u) - frame.reach, x2 = xOf (u - 1) + frame.reach;
        const auto peaks = older.peaks.with (newer.peaks), lane = older.lane.with (newer.lane);
        peakRows.include (x1, x2, peaks.top - frame.reach, peaks.bottom + frame.reach);
        laneRows.include (x1, x2, lane.top - frame.reach, lane.bottom + frame.reach);
        newer = older;
    }
}
} // namespace tarvo
