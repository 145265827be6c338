// The meter screen's history on its own: pacing under irregular frames and bursts, the ring
// across its wrap, and what the hover readout summarises at the edges of the plot and the ring.

#include "product/editor/screen/ScreenGeometry.h"
#include "product/editor/screen/ScreenHistory.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
using tarvo::MeterFifo;
using tarvo::MeterPoint;
using tarvo::ScreenGeometry;
using History = tarvo::ScreenHistory;

/** Point n reads -n/16 dB at the input (exact in floats, above the silence floor). */
float inputOf (std::int64_t n) { return (float) -n / 16.0f; }
MeterPoint pointNumbered (int n) { return { inputOf (n), -120.0f, 0.0f, -120.0f }; }

struct HistoryWithQueue
{
    MeterFifo fifo;
    History history;
    int pushed = 0;

    void push (int count)
    {
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE (fifo.push (pointNumbered (pushed++)));
    }
};
} // namespace

TEST (ScreenHistoryAlone, IrregularFramesAndBurstsNeverPassTheNewestPointNorTrailBeyondTheLag)
{
    // Frames at uneven rates with stalls, points in audio blocks of uneven sizes at about the
    // nominal rate; the seed is fixed. A stall of half a second brings 60 points at once, but the
    // frame clock hands the pace at most a tenth of a second (FrameStep).
    HistoryWithQueue h;
    std::mt19937 random (26);
    const double frameSteps[] = { 1.0 / 144.0, 1.0 / 60.0, 1.0 / 30.0, 0.5 };
    constexpr double longestPaceStep = 0.1;
    std::discrete_distribution<int> pickStep ({ 30.0, 50.0, 15.0, 2.0 });
    std::discrete_distribution<int> pickStepWithoutStalls ({ 30.0, 50.0, 15.0 });
    constexpr double stallsUntil = 10.0, end = 20.0, lateFrom = 18.0;

    double pointsDue = 0.0;
    double lastPosition = 0.0;
    double smallestLateBacklog = History::lag;
    for (double t = 0.0; t < end;)
    {
        const auto dt = frameSteps[t < stallsUntil ? pickStep (random) : pickStepWithoutStalls (random)];
        t += dt;
        pointsDue += History::pointsPerSecond * dt;
        while (pointsDue >= 8.0) // blocks of 8 to 24 points
        {
            const auto block = juce::jmin ((int) pointsDue, 8 + (int) (random() % 17));
            h.push (block);
            pointsDue -= block;
        }

        h.history.drain (h.fifo);
        h.history.pace (juce::jmin (dt, longestPaceStep));

        const auto backlog = h.history.backlog();
        ASSERT_GE (backlog, 0.0) << "at " << t << " s";
        ASSERT_LE (backlog, (double) History::lag) << "at " << t << " s";
        ASSERT_GE (h.history.getDisplayPosition(), lastPosition) << "at " << t << " s";
        ASSERT_GE (h.history.getPaceRate(), 0.95);
        ASSERT_LE (h.history.getPaceRate(), 1.1);
        lastPosition = h.history.getDisplayPosition();
        if (t > lateFrom)
            smallestLateBacklog = juce::jmin (smallestLateBacklog, backlog);
    }

    EXPECT_EQ (h.history.getPointsReceived(), (double) h.pushed);
    // Left up to the whole lag behind by the stalls, the pace closed in on the newest points again.
    EXPECT_LT (smallestLateBacklog, 4.0);
}

TEST (ScreenHistoryAlone, PointsAreFoundByNumberAcrossTheRingsWrap)
{
    HistoryWithQueue h;
    h.push (History::capacity - 10);
    EXPECT_EQ (h.history.drain (h.fifo), History::capacity - 10);
    h.push (35); // 10 before the ring's end, 25 from its start
    EXPECT_EQ (h.history.drain (h.fifo), 35);

    const auto newest = (std::int64_t) h.pushed - 1;
    const auto oldestStored = newest - (History::capacity - 1);
    struct Case
    {
        std::int64_t n, expected;
    };
    const Case cases[] = {
        { newest, newest },
        { newest - 24, newest - 24 },       // the ring's first slot
        { newest - 25, newest - 25 },       // its last slot
        { oldestStored, oldestStored },     // the oldest still held
        { oldestStored - 1, oldestStored }, // overwritten: reads the oldest
        { 0, oldestStored },
        { newest + 3, newest }, // not yet received: reads the newest
    };
    for (const auto& c : cases)
        EXPECT_EQ (h.history.point (c.n).inputPeakDb, inputOf (c.expected)) << "point " << c.n;
}

TEST (ScreenHistoryAlone, TheSummaryWindowIsCutAtTheNewestPointAndAtTheOldestTheRingHolds)
{
    HistoryWithQueue h;
    h.push (1000);
    h.history.drain (h.fifo);
    h.history.pace (10.0); // the display reaches the newest point: no backlog
    ASSERT_EQ (h.history.backlog(), 0.0);

    // At the right edge the window starts at the newest point (999) and reaches 60 back.
    auto summary = h.history.summarise (0.0f, 60);
    EXPECT_EQ (summary.inputPeakDb, inputOf (939));
    EXPECT_EQ (summary.shortTermLufs, -120.0f);

    // Six seconds back the window reaches past the oldest point the ring holds: it reads that one.
    summary = h.history.summarise ((float) History::visiblePoints, 60);
    EXPECT_EQ (summary.inputPeakDb, inputOf (1000 - History::capacity));
}

TEST (ScreenHistoryAlone, PlacesOnTheScreenCountPointsBackFromTheRightEdgeWithinTheSixSeconds)
{
    const ScreenGeometry wide { 1000.0f, 480.0f };
    const auto right = wide.pointsRight();
    struct Case
    {
        ScreenGeometry geometry;
        float x, expectedBack;
    };
    const Case cases[] = {
        { wide, right, 0.0f },
        { wide, right + 20.0f, 0.0f },
        { wide, right - wide.step() * 12.0f, 12.0f },
        { wide, ScreenGeometry::plotLeft, (float) (History::visiblePoints - 1) },
        { wide, 0.0f, (float) History::visiblePoints },
        { { 40.0f, 480.0f }, 30.0f, 0.0f }, // narrower than the plot: no place but the newest
    };
    for (const auto& c : cases)
        EXPECT_NEAR (c.geometry.pointsBack (c.x), c.expectedBack, 1.0e-3f) << "x " << c.x;
}
