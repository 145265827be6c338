/*
 * Feeds points to a TraceBuilder, reads the finished juce::Path back as a list of vertices and
 * compares that with the expected list. The builder writes into the caller's path, so each test
 * reads the path only after finish(). Together the tests pin which points of a flat run survive,
 * where a lift splits the trace and what a lone point leaves behind.
 */
#include "product/editor/screen/TraceBuilder.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct Vertex
{
    bool starts;
    float x, y;
    bool operator== (const Vertex& other) const { return starts == other.starts && x == other.x && y == other.y; }
};

std::vector<Vertex> verticesOf (const juce::Path& path)
{
    std::vector<Vertex> vertices;
    // Curve and close elements are skipped, so they would not show up in a comparison.
    for (juce::Path::Iterator i (path); i.next();)
        if (i.elementType == juce::Path::Iterator::startNewSubPath || i.elementType == juce::Path::Iterator::lineTo)
            vertices.push_back ({ i.elementType == juce::Path::Iterator::startNewSubPath, i.x1, i.y1 });
    return vertices;
}
} // namespace

TEST (TraceBuilder, ARunOfEqualHeightsKeepsItsFirstAndLastPointSoAStepIsDrawnWhereItHappened)
{
    juce::Path path;
    tarvo::TraceBuilder trace (path);
    // Points 0 to 3 share height 5 and leave (0, 5) and (3, 5). Without (3, 5) the path would
    // slope from 0 to 4 instead of stepping between 3 and 4.
    const float heights[] = { 5, 5, 5, 5, 7, 7, 7, 6 };
    for (int i = 0; i < 8; ++i)
        trace.add ((float) i, heights[i]);
    trace.finish();

    const std::vector<Vertex> expected {
        { true, 0, 5 }, { false, 3, 5 }, { false, 4, 7 }, { false, 6, 7 }, { false, 7, 6 }
    };
    EXPECT_EQ (verticesOf (path), expected);
}

TEST (TraceBuilder, ALiftEndsTheRunAndTheSubPath)
{
    juce::Path path;
    tarvo::TraceBuilder trace (path);
    trace.add (0, 3);
    trace.add (1, 3);
    trace.add (2, 3);
    trace.lift();
    trace.lift(); // a gap of several points
    // The height is 3 again, yet the run must not join across the gap: (5, 3) opens a new
    // sub-path.
    trace.add (5, 3);
    trace.add (6, 4);
    trace.finish();

    const std::vector<Vertex> expected { { true, 0, 3 }, { false, 2, 3 }, { true, 5, 3 }, { false, 6, 4 } };
    EXPECT_EQ (verticesOf (path), expected);
}

TEST (TraceBuilder, AConstantTraceIsOneSegmentAndASinglePointStaysAPoint)
{
    juce::Path path;
    tarvo::TraceBuilder trace (path);
    for (int i = 0; i < 721; ++i)
        trace.add ((float) i, 10.0f);
    trace.finish();
    EXPECT_EQ (verticesOf (path), (std::vector<Vertex> { { true, 0, 10 }, { false, 720, 10 } }));

    juce::Path single;
    tarvo::TraceBuilder one (single);
    one.add (4, 2);
    one.finish();
    EXPECT_EQ (verticesOf (single), (std::vector<Vertex> { { true, 4, 2 } }));
}
