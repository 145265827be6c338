#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace tarvo
{
/** A region of rectangles walked row by row: each row as its spans of columns from left to right,
    overlapping and touching rectangles merged.

    A frame's region is a few dozen narrow, tall rectangles. Written rectangle after rectangle,
    every row of every rectangle starts on another page of each image it touches; written row after
    row, the pixels of a row that several rectangles share are neighbours in memory.

    Message thread only. Adding and walking allocate only beyond the most rectangles and spans so far. */
class RowSpans
{
public:
    /** Columns `left` (inclusive) to `right` (exclusive) of a row. */
    struct Span
    {
        int left = 0, right = 0;
    };

    void clear() noexcept { rectangles.clear(); }

    /** Adds a rectangle to the region (empty ones are ignored). */
    void add (juce::Rectangle<int> area);

    bool isEmpty() const noexcept { return rectangles.empty(); }

    /** Calls `visit (y, spans, count)` for every row that the region reaches, from the top down,
        with its spans sorted from left to right, none overlapping or touching another. */
    template <typename Visit>
    void forEachRow (Visit&& visit)
    {
        if (rectangles.empty())
            return;

        int top = rectangles.front().getY(), bottom = rectangles.front().getBottom();
        for (const auto& r : rectangles)
        {
            top = juce::jmin (top, r.getY());
            bottom = juce::jmax (bottom, r.getBottom());
        }

        // The spans change only where a rectangle starts or ends.
        int nextChange = top;
        for (int y = top; y < bottom; ++y)
        {
            if (y == nextChange)
                nextChange = spansOfRow (y, bottom);
            if (! spans.empty())
                visit (y, spans.data(), (int) spans.size());
        }
    }

private:
    /** Fills `spans` for row `y`; returns the next row whose spans may differ (at most `bottom`). */
    int spansOfRow (int y, int bottom);

    std::vector<juce::Rectangle<int>> rectangles;
    std::vector<Span> spans;
};
} // namespace tarvo
