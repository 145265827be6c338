#include "framework/ui/Animated.h"
#include "framework/ui/FrameStep.h"

#include <gtest/gtest.h>

namespace
{
TEST (Animated, OneSixtiethOfASecondWithTau45CoversThirtyOnePercentOfTheWay)
{
    varnel::Animated a { 0.0f, 1.0f, 45.0f };
    EXPECT_TRUE (a.advance (1.0f / 60.0f));
    EXPECT_NEAR (a.current, 0.3095f, 5.0e-5f);
}

TEST (Animated, SnapsWithinTheSnapDistanceAndThenStopsMoving)
{
    varnel::Animated a { 0.0f, 1.0f, 45.0f };
    int frames = 0;
    while (a.advance (1.0f / 60.0f))
        ++frames;

    EXPECT_EQ (a.current, 1.0f);
    EXPECT_GT (frames, 10);
    EXPECT_LT (frames, 40);
    EXPECT_FALSE (a.advance (1.0f / 60.0f));
}

TEST (Animated, AZeroStepReportsAMoveButLeavesTheValue)
{
    varnel::Animated a { 0.25f, 1.0f, 80.0f };
    EXPECT_TRUE (a.advance (0.0f));
    EXPECT_EQ (a.current, 0.25f);
}

TEST (FrameStep, FirstFrameIsASixtiethThenDifferencesClampedToZeroAndATenth)
{
    struct Case
    {
        double now;
        double expected;
    };
    const Case frames[] = {
        { 100.0, 1.0 / 60.0 }, // first frame
        { 100.02, 0.02 },
        { 100.01, 0.0 }, // clock ran backwards
        { 100.5, 0.1 },  // a long stall counts as a tenth of a second
        { 100.5 + 1.0 / 120.0, 1.0 / 120.0 },
    };

    varnel::FrameStep step;
    for (const auto& f : frames)
        EXPECT_NEAR (step.next (f.now), f.expected, 1.0e-9) << f.now;
}

TEST (FramePacer, AdmitsEveryTickUpToSixtyPerSecondAndEverySecondOfAHundredHertzTimer)
{
    struct Case
    {
        double tickHz;
        int admittedOfTwelve;
    };
    // 100 Hz is JUCE's Linux fallback when the display reports no rate.
    const Case cases[] = { { 50.0, 12 }, { 60.0, 12 }, { 100.0, 6 }, { 120.0, 6 }, { 144.0, 6 } };

    for (const auto& c : cases)
    {
        varnel::FramePacer pacer;
        int admitted = 0;
        for (int tick = 0; tick < 12; ++tick)
            admitted += pacer.admit (10.0 + tick / c.tickHz) ? 1 : 0;
        EXPECT_EQ (admitted, c.admittedOfTwelve) << c.tickHz << " Hz";
    }
}

TEST (FramePacer, EveryCallbackOfAnAdmittedTickIsAdmittedAndNoneOfASkippedOne)
{
    // The window's animated components are called one after the other in the same tick: they
    // must agree, or the window paints twice per frame.
    varnel::FramePacer pacer;
    EXPECT_TRUE (pacer.admit (10.0));
    EXPECT_TRUE (pacer.admit (10.0003));
    EXPECT_TRUE (pacer.admit (10.0006));
    EXPECT_FALSE (pacer.admit (10.01));
    EXPECT_FALSE (pacer.admit (10.0103));
    EXPECT_TRUE (pacer.admit (10.02));
    EXPECT_TRUE (pacer.admit (10.0202));
}

TEST (FramePacer, AClockThatRanBackwardsOrALongPauseAdmitsTheNextTick)
{
    varnel::FramePacer pacer;
    EXPECT_TRUE (pacer.admit (10.0));
    EXPECT_TRUE (pacer.admit (9.5)); // backwards: start again from here
    EXPECT_FALSE (pacer.admit (9.51));
    EXPECT_TRUE (pacer.admit (30.0));
}
} // namespace
