// The scrolling traces draw each column once as it arrives: an update after the display moved
// by a couple of points draws only the new columns and the few whose strokes still depend on the
// newest point; a new layout or a jump draws everything on the screen again.

#include "tests/product/editor/screen/TraceLayouts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using tarvo::ScrollingTraces;
using namespace halvex::test::traces;

TEST (ScrollingTraces, AnUpdateDrawsOnlyTheNewColumnsAndTheLastFew)
{
    for (auto scale : { 1.0f, 2.0f, 1.25f })
    {
        ScrollingTraces traces (heightsOf);
        ASSERT_TRUE (traces.setLayout (layoutAt (scale)));

        auto position = 2000.0;
        traces.update (pointZero (position, scale), (std::int64_t) position - 1);
        const auto visible = traces.getTraceArea().getWidth();
        EXPECT_EQ (traces.getColumnsDrawn(), visible) << "the first update draws what the screen shows";

        // Two points a frame, as at 60 Hz: about two steps of new columns, the strokes' reach
        // before the newest points and the columns right of the plot are drawn again.
        const auto perFrame = (2.0 + 2.0 + 2.0) * step * scale + 2.0 * 5.0 * scale + 4.0 * scale + 3.0;
        for (int frame = 0; frame < 200; ++frame)
        {
            const auto before = traces.getColumnsDrawn();
            position += 2.0;
            traces.update (pointZero (position, scale), (std::int64_t) position - 1);
            EXPECT_LE ((double) (traces.getColumnsDrawn() - before), perFrame) << scale << "x, frame " << frame;
        }

        // 200 frames moved the history by more than the ring's width: every column was drawn
        // again as it arrived, never the whole screen at once.
        EXPECT_GT (traces.getColumnsDrawn() - visible, (std::int64_t) (400 * step * scale));
    }
}

TEST (ScrollingTraces, ANewLayoutOrAJumpDrawsTheScreenAgain)
{
    ScrollingTraces traces (heightsOf);
    ASSERT_TRUE (traces.setLayout (layoutAt (1.0f)));
    traces.update (pointZero (1000.0, 1.0f), 999);
    const auto visible = traces.getColumnsDrawn();

    ASSERT_TRUE (traces.setLayout (layoutAt (1.0f))); // the same layout keeps the ring
    traces.update (pointZero (1000.0, 1.0f), 999);
    EXPECT_LT (traces.getColumnsDrawn(), visible + 40);

    auto ranged = layoutAt (1.0f);
    ranged.rangeDb = 24.0f;
    ASSERT_TRUE (traces.setLayout (ranged)); // a new lane range: the heights changed
    EXPECT_EQ (traces.getColumnsDrawn(), 0);
    traces.update (pointZero (1000.0, 1.0f), 999);
    EXPECT_EQ (traces.getColumnsDrawn(), visible);

    const auto before = traces.getColumnsDrawn();
    traces.update (pointZero (4000.0, 1.0f), 3999); // far beyond the ring
    EXPECT_EQ (traces.getColumnsDrawn() - before, visible);
}

TEST (ScrollingTraces, ALayoutWithoutRoomForTheImageIsRefused)
{
    ScrollingTraces traces (heightsOf);
    auto narrow = layoutAt (1.0f);
    narrow.step = 0.2f; // points closer than half a device pixel
    EXPECT_FALSE (traces.setLayout (narrow));

    auto flat = layoutAt (1.0f);
    flat.height = 150.0f; // no room for the peaks below their band's top
    flat.backdropHeight = 150;
    EXPECT_FALSE (traces.setLayout (flat));

    EXPECT_TRUE (traces.setLayout (layoutAt (1.0f)));
}

TEST (ScrollingTraces, ColumnsDrawnFrameByFrameEqualTheScreenDrawnAtOnce)
{
    // Columns drawn again only in the rows that changed, the rows below the strokes filled by
    // hand: the picture must be the one a fresh ring draws whole at the same place. (Columns drawn
    // beside other neighbours differ by JUCE's rounding of a stroke's coverage at a clip's edge.)
    constexpr int roundingLevels = 3;
    for (auto scale : { 1.0f, 2.0f, 1.25f })
    {
        const auto layout = layoutAt (scale);
        ScrollingTraces stepped (heightsOf), atOnce (heightsOf);
        ASSERT_TRUE (stepped.setLayout (layout));
        ASSERT_TRUE (atOnce.setLayout (layout));

        auto position = 2000.0;
        stepped.update (pointZero (position, scale), (std::int64_t) position - 1);
        for (int frame = 0; frame < 150; ++frame)
        {
            position += frame % 3 == 0 ? 2.0 : 2.5; // whole and half points a frame
            stepped.update (pointZero (position, scale), (std::int64_t) position - 1);
        }
        atOnce.update (pointZero (position, scale), (std::int64_t) position - 1);

        std::vector<std::uint8_t> backdrop ((size_t) layout.backdropWidth * 4, 0x40), a (backdrop), b (backdrop);
        int worst = 0;
        juce::Point<int> where;
        for (int y = 0; y < layout.backdropHeight; ++y)
        {
            stepped.composeRow (y, 0, layout.backdropWidth, backdrop.data(), a.data());
            atOnce.composeRow (y, 0, layout.backdropWidth, backdrop.data(), b.data());
            for (size_t i = 0; i < a.size(); ++i)
                if (const auto d = std::abs ((int) a[i] - (int) b[i]); d > worst)
                {
                    worst = d;
                    where = { (int) i / 4, y };
                }
        }
        EXPECT_LE (worst, roundingLevels) << scale << "x, at " << where.toString();
    }
}
