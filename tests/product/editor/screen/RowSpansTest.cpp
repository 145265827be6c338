// A region walked row by row: every row it covers, once, with its spans sorted and merged.

#include "product/editor/screen/RowSpans.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace
{
using tarvo::RowSpans;

struct Case
{
    const char* what;
    std::vector<juce::Rectangle<int>> rectangles;
};

/** The region's pixels, row by row, as JUCE's rectangle list has them. */
std::map<int, std::vector<bool>> pixelsOf (const std::vector<juce::Rectangle<int>>& rectangles, int width)
{
    // RectangleList keeps its rectangles from overlapping and ignores empty ones, so this
    // reference is independent of the order the input comes in.
    juce::RectangleList<int> region;
    for (const auto& r : rectangles)
        region.add (r);

    std::map<int, std::vector<bool>> rows;
    for (const auto& r : region)
        for (int y = r.getY(); y < r.getBottom(); ++y)
        {
            auto& row = rows[y];
            // Each row gets the full width, so rows compare by content alone. Rectangles must stay
            // within 0 to width - 1, as the writes below are not range checked.
            row.resize ((size_t) width);
            for (int x = r.getX(); x < r.getRight(); ++x)
                row[(size_t) x] = true;
        }
    return rows;
}
} // namespace

TEST (RowSpans, VisitsEachRowOnceWithSortedSeparateSpansCoveringExactlyTheRegion)
{
    constexpr int width = 200;
    // The touching case meets at x = 40 and x = 50, so each of its rows must give one span, 10 to
    // 55. In the overlapping case row 20 holds 20-70, 60-120 and 100-150, which chain into 20 to
    // 150.
    const Case cases[] = {
        { "one", { { 10, 5, 30, 20 } } },
        { "side by side, touching", { { 40, 0, 10, 10 }, { 10, 0, 30, 10 }, { 50, 5, 5, 10 } } },
        { "overlapping, given right to left", { { 100, 10, 50, 40 }, { 60, 20, 60, 5 }, { 20, 0, 50, 100 } } },
        { "apart, rows with gaps between", { { 0, 0, 10, 10 }, { 0, 30, 10, 10 }, { 150, 5, 20, 30 } } },
        { "inside another, and empty ones", { { 10, 10, 100, 100 }, { 20, 20, 5, 5 }, { 50, 50, 0, 10 } } },
        { "a frame's blocks",
          { { 44, 180, 16, 90 }, { 60, 175, 16, 120 }, { 76, 200, 32, 40 }, { 108, 170, 16, 300 } } },
    };

    for (const auto& c : cases)
    {
        RowSpans spans;
        for (const auto& r : c.rectangles)
            spans.add (r);

        std::map<int, std::vector<bool>> visited;
        int lastRow = -1;
        spans.forEachRow (
            [&] (int y, const RowSpans::Span* rowSpans, int count)
            {
            // Strictly greater covers both rules at once: rows come in ascending order and none
            // comes twice.
            EXPECT_GT (y, lastRow) << c.what;
            lastRow = y;
            auto& row = visited[y];
            row.resize ((size_t) width);
            for (int i = 0; i < count; ++i)
            {
                EXPECT_LT (rowSpans[i].left, rowSpans[i].right) << c.what << ", row " << y;
                if (i > 0)
                {
                    // Equal edges fail too, because spans that touch must arrive as one.
                    EXPECT_GT (rowSpans[i].left, rowSpans[i - 1].right) << c.what << ", row " << y;
                }
                for (int x = rowSpans[i].left; x < rowSpans[i].right; ++x)
                    row[(size_t) x] = true;
            }
        });

        // A row visited without spans would still have made a key in the map, so it fails here as
        // well.
        EXPECT_EQ (visited, pixelsOf (c.rectangles, width)) << c.what;
    }
}
