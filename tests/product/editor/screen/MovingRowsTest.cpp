// The rows a scrolling drawing spans, block by block: what a frame repaints.
#include "product/editor/screen/MovingRows.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using tarvo::MovingRows;

std::vector<juce::Rectangle<float>> finish (MovingRows& rows)
{
    std::vector<juce::Rectangle<float>> areas;
    rows.finish ([&] (juce::Rectangle<float> area) { areas.push_back (area); });
    return areas;
}

TEST (MovingRows, EachBlockCoversTheRowsOfTheStrokesInItNowAndAtTheLastFrame)
{
    MovingRows rows;
    rows.begin (0.0f, 64.0f, 16.0f);
    rows.include (2.0f, 6.0f, 100.0f, 110.0f);   // block 0
    rows.include (40.0f, 44.0f, 300.0f, 320.0f); // block 2
    EXPECT_FALSE (rows.knowsLastFrame());

    const auto first = finish (rows);
    ASSERT_EQ (first.size(), 2u);
    EXPECT_EQ (first[0], juce::Rectangle<float> (0.0f, 100.0f, 16.0f, 10.0f));
    EXPECT_EQ (first[1], juce::Rectangle<float> (32.0f, 300.0f, 16.0f, 20.0f));

    // The strokes moved: each block repaints where they were and where they are.
    rows.begin (0.0f, 64.0f, 16.0f);
    EXPECT_TRUE (rows.knowsLastFrame());
    rows.include (2.0f, 6.0f, 104.0f, 130.0f);
    const auto second = finish (rows);
    ASSERT_EQ (second.size(), 2u);
    EXPECT_EQ (second[0], juce::Rectangle<float> (0.0f, 100.0f, 16.0f, 30.0f));
    EXPECT_EQ (second[1], juce::Rectangle<float> (32.0f, 300.0f, 16.0f, 20.0f)); // the stroke that went

    // Nothing anywhere for two frames: nothing to repaint.
    rows.begin (0.0f, 64.0f, 16.0f);
    EXPECT_EQ (finish (rows).size(), 1u);
    rows.begin (0.0f, 64.0f, 16.0f);
    EXPECT_TRUE (finish (rows).empty());
}

TEST (MovingRows, AStrokeAcrossBlocksReachesEachAndTheLastBlockEndsAtTheRightEdge)
{
    MovingRows rows;
    rows.begin (10.0f, 50.0f, 16.0f); // blocks from 10, 26 and 42 (8 wide)
    rows.include (20.0f, 45.0f, 0.0f, 5.0f);
    rows.include (-100.0f, 5.0f, 0.0f, 900.0f); // left of everything
    const auto areas = finish (rows);
    ASSERT_EQ (areas.size(), 1u); // equal neighbours merge
    EXPECT_EQ (areas[0], juce::Rectangle<float> (10.0f, 0.0f, 40.0f, 5.0f));
}

TEST (MovingRows, NeighboursMergeOnlyWhileThatPaintsLittleMore)
{
    MovingRows rows;
    rows.begin (0.0f, 48.0f, 16.0f);
    rows.include (1.0f, 2.0f, 100.0f, 110.0f);
    rows.include (17.0f, 18.0f, 101.0f, 111.0f); // nearly the same rows: one rectangle
    rows.include (33.0f, 34.0f, 400.0f, 410.0f); // far away: its own
    const auto areas = finish (rows);
    ASSERT_EQ (areas.size(), 2u);
    EXPECT_EQ (areas[0], juce::Rectangle<float> (0.0f, 100.0f, 32.0f, 11.0f));
    EXPECT_EQ (areas[1], juce::Rectangle<float> (32.0f, 400.0f, 16.0f, 10.0f));
}

TEST (MovingRows, ANewLayoutForgetsTheLastFrame)
{
    MovingRows rows;
    rows.begin (0.0f, 64.0f, 16.0f);
    rows.include (2.0f, 6.0f, 100.0f, 110.0f);
    finish (rows);

    rows.begin (0.0f, 80.0f, 16.0f); // the screen grew
    EXPECT_FALSE (rows.knowsLastFrame());
    EXPECT_TRUE (finish (rows).empty());
}
} // namespace
