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

    Rows spansOf (const TraceRepaints::PointRows& placed) noexcept
    {
        Rows rows;
        rows.input.include (placed.traces.input);
        rows.output.include (placed.traces.output);
        if (placed.loudness.has_value())
            rows.loudness.include (*placed.loudness);
        rows.lane.include (placed.traces.reduction);
        return rows;
    }
} // namespace

TraceRepaints::TraceRepaints (std::function<PointRows (const MeterPoint&)> rowsOfPoint)
    : rowsOf (std::move (rowsOfPoint))
{}

void TraceRepaints::spans (const Frame& frame, const History& history)
{
    inputRows.begin (frame.left, frame.width, frame.blockWidth);
    outputRows.begin (frame.left, frame.width, frame.blockWidth);
    loudnessRows.begin (frame.left, frame.width, frame.blockWidth);
    laneRows.begin (frame.left, frame.width, frame.blockWidth);

    // Each segment between two neighbouring points, with the reach of its strokes.
    const auto newest = (int) std::floor (frame.backlog);
    const auto xOf = [&] (int u)
    { return juce::jmin (frame.right, frame.right + (frame.backlog - (float) u) * frame.step); };

    auto newer = spansOf (rowsOf (history.behind (newest)));
    for (int u = newest + 1; u <= newest + frame.count; ++u)
    {
        const auto older = spansOf (rowsOf (history.behind (u)));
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
