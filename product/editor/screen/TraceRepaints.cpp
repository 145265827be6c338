#include "product/editor/screen/TraceRepaints.h"

#include <cmath>

namespace tarvo
{
namespace
{
    /** The rows a point's lines lie on (units): the input's and the output's peaks, the loudness
        line and the lane. */
    struct Rows
    {
        MovingRows::Span input, output, loudness, lane;
    };

    Rows rowsOf (const TraceRepaints::Placement& p, const MeterPoint& point) noexcept
    {
        Rows rows;
        const auto peakY = [&] (float dB) { return p.peakZeroDbY - dB * p.peakUnitsPerDb; };
        rows.input.include (juce::jlimit (p.peakTop, p.peakBottom, peakY (point.inputPeakDb)));
        rows.output.include (juce::jlimit (p.peakTop, p.peakBottom, peakY (point.outputPeakDb)));
        if (p.loudnessLine && point.shortTermLufs > p.loudnessFloorLufs)
            rows.loudness.include (peakY (point.shortTermLufs + p.loudnessOffsetDb));
        rows.lane.include (juce::jmin (p.laneRangeDb, -point.gainReductionDb) * p.laneUnitsPerDb + p.laneTop);
        return rows;
    }
} // namespace

void TraceRepaints::spans (const Placement& placement, const Frame& frame, const History& history) noexcept
{
    inputRows.begin (frame.left, frame.width, frame.blockWidth);
    outputRows.begin (frame.left, frame.width, frame.blockWidth);
    loudnessRows.begin (frame.left, frame.width, frame.blockWidth);
    laneRows.begin (frame.left, frame.width, frame.blockWidth);

    // Each segment between two neighbouring points, with the reach of its strokes.
    const auto newest = (int) std::floor (frame.backlog);
    const auto xOf = [&] (int u)
    { return juce::jmin (frame.right, frame.right + (frame.backlog - (float) u) * frame.step); };

    auto newer = rowsOf (placement, history.behind (newest));
    for (int u = newest + 1; u <= newest + frame.count; ++u)
    {
        const auto older = rowsOf (placement, history.behind (u));
        const auto x1 = xOf (u) - frame.reach, x2 = xOf (u - 1) + frame.reach;
        const auto input = older.input.with (newer.input), output = older.output.with (newer.output);
        const auto lane = older.lane.with (newer.lane);
        inputRows.include (x1, x2, input.top - frame.reach, input.bottom + frame.reach);
        outputRows.include (x1, x2, output.top - frame.reach, output.bottom + frame.reach);
        laneRows.include (x1, x2, lane.top - frame.reach, lane.bottom + frame.reach);

        // The line lifts where the loudness falls to the floor: a lone point still spans its row.
        const auto loudness = older.loudness.with (newer.loudness);
        if (! loudness.isEmpty())
            loudnessRows.include (x1, x2, loudness.top - frame.reach, loudness.bottom + frame.reach);
        newer = older;
    }
}
} // namespace tarvo
