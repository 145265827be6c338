#pragma once

#include "product/editor/screen/MovingRows.h"
#include "product/editor/screen/ScrollingTraces.h"
#include "product/engine/MeterPoint.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <optional>

namespace tarvo
{
/** What a frame of the meter screen repaints as its history moves: block of columns by block, the
    rows that the input's peaks, the output's peaks, the loudness line and the lane each span now
    or spanned at the last frame, with the reach of their strokes (MovingRows). Between the input's
    and the output's strokes lies the cut band and below them the output's fill, both of colours
    that run down the rows, and the loudness line mostly runs well below the peaks: the rows
    between these strokes are left out where the strokes leave room. Between the strokes nothing changes as
    the history scrolls: above them lies the backdrop, below them the fills, whose colours run
    down the rows.

    The history is read straight from the screen's ring of points: a frame looks at every visible
    point. Message thread only; allocates nothing. */
class TraceRepaints
{
public:
    /** Where a point's strokes lie (units), as the screen draws them: its peaks, its gain
        reduction in the lane, and its loudness line (none where the line is not drawn). */
    struct PointRows
    {
        ScrollingTraces::Heights traces;
        std::optional<float> loudness;
    };

    /** `rowsOfPoint` places a point as the screen draws it. */
    explicit TraceRepaints (std::function<PointRows (const MeterPoint&)> rowsOfPoint);

    /** Where a frame shows the history (units). */
    struct Frame
    {
        float left = 0.0f;    ///< the repaints' left edge
        float right = 0.0f;   ///< the plot's right edge: where the newest shown point is drawn
        float width = 0.0f;   ///< the repaints' right edge
        float step = 1.0f;    ///< units between two points
        float backlog = 0.0f; ///< points the display trails the newest received one by
        int count = 0;        ///< points to look at, from the newest shown one back
        float reach = 0.0f;   ///< how far the strokes reach beyond their points
        float blockWidth = 1.0f;
    };

    /** The history: a ring of `capacity` points whose newest received one is at `newestIndex`.
        Points further back than the ring holds read as its oldest. */
    struct History
    {
        const MeterPoint* ring = nullptr;
        int capacity = 0;
        int newestIndex = 0;

        const MeterPoint& behind (int k) const noexcept
        {
            const auto clamped = juce::jlimit (0, capacity - 1, k);
            const auto index = newestIndex - clamped;
            return ring[index < 0 ? index + capacity : index];
        }
    };

    /** Calls `repaint` with the areas (units) that this frame changes. Returns false when the last
        frame is unknown (the first frame, a new layout): then the caller repaints everything. */
    template <typename Repaint>
    bool frame (const Frame& frame, const History& history, Repaint&& repaint)
    {
        spans (frame, history);
        const auto known = inputRows.knowsLastFrame() && outputRows.knowsLastFrame() && loudnessRows.knowsLastFrame()
                           && laneRows.knowsLastFrame();
        MovingRows::finishInOrder (inputRows, outputRows, repaint);
        loudnessRows.finish (repaint);
        laneRows.finish (repaint);
        return known;
    }

private:
    void spans (const Frame& frame, const History& history);

    std::function<PointRows (const MeterPoint&)> rowsOf;

    MovingRows inputRows, outputRows, loudnessRows, laneRows;
};
} // namespace tarvo
