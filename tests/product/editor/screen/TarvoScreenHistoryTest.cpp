// The meter screen's data: the paced history drained from the engine's queue, the loudness and
// gain-reduction readouts, the hover readout and the two settings kept in the state.

#include "framework/processor/StateKeys.h"
#include "product/editor/screen/ScreenText.h"
#include "tests/product/editor/screen/ScreenFixture.h"
#include "tests/support/MouseEvents.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace
{
using halvex::test::ScreenFixture;
using tarvo::MeterPoint;
using tarvo::TarvoScreen;

// The readouts use U+2212 for negative numbers, built from its code so the source stays plain
// ASCII. The dash for "no value" is an ordinary hyphen, so the two must not be swapped in the
// expected texts.
const juce::String minus = juce::String::charToString ((juce::juce_wchar) 0x2212);

struct ScreenHistory : ::testing::Test, ScreenFixture
{
    // Points received but not yet scrolled into view. It can be fractional, because the display
    // position moves by parts of a point.
    double backlog() const { return screen->getPointsReceived() - screen->getDisplayPosition(); }
};
} // namespace

TEST_F (ScreenHistory, HundredWaitingPointsLeaveATrailOfFortyEightAtTheFirstFrame)
{
    push (100);
    frame();

    EXPECT_EQ (screen->getPointsReceived(), 100.0);
    // The first frame does not scroll from 0. The display may trail by at most 48 points, so it
    // jumps to 100 - 48.
    EXPECT_EQ (screen->getDisplayPosition(), 52.0);
}

TEST_F (ScreenHistory, BurstsOfTenPointsScrollTwoPointsPerFrameAtSixtyHertzNeverPassingTheNewest)
{
    // Each burst lasts exactly five frames: the backlog after them is 8, 6, 4, 2 and 0, then the
    // next ten arrive. Stopping at 55 frames stays short of the sixtieth, where the rate would be
    // set anew.
    for (int f = 0; f < 55; ++f)
    {
        if (f % 5 == 0)
            push (10); // one audio block's worth, 120 points per second on average

        const auto before = screen->getDisplayPosition();
        frame();
        EXPECT_NEAR (screen->getDisplayPosition() - before, 2.0, 1.0e-9) << "frame " << f;
        EXPECT_LE (screen->getDisplayPosition(), screen->getPointsReceived());
        EXPECT_LE (backlog(), TarvoScreen::lag);
    }
    EXPECT_EQ (screen->getPaceRate(), 1.0) << "the rate changes only once a second";
}

TEST_F (ScreenHistory, TheRateFollowsTheSmallestBacklogOfThePastSecond)
{
    // The new rate is 1 + (smallest backlog - 2) / 120, limited to 10 % above normal. With two
    // points per frame the backlog stays at 48 after every frame, which would give 1.383 and is
    // cut to 1.1. With none, the 48 left after the first frame run out 24 frames later, so the
    // smallest is 0.
    struct Case
    {
        const char* what;
        int pointsPerFrame;
        double expectedRate;
    };
    const Case cases[] = {
        { "a backlog held at the lag limit", 2, 1.1 },        // 1 + (48 - 2) / 120, clamped to +10 %
        { "a backlog that reached 0", 0, 1.0 - 2.0 / 120.0 }, // 0.98333
    };

    for (const auto& c : cases)
    {
        // A fixture of its own for each case, since the rate, the history and the smallest backlog
        // would carry over from the case before.
        ScreenFixture fixture;
        fixture.push (100);
        for (int f = 0; f < 59; ++f)
        {
            fixture.frame();
            // Pushed after the frame, so these points count only from the next one on.
            fixture.push (c.pointsPerFrame);
        }
        EXPECT_EQ (fixture.screen->getPaceRate(), 1.0) << c.what;

        fixture.frame(); // the sixtieth frame completes the second
        EXPECT_NEAR (fixture.screen->getPaceRate(), c.expectedRate, 1.0e-12) << c.what;
    }
}

TEST_F (ScreenHistory, ANewRateScrollsFasterWithoutPassingTheNewestPoint)
{
    push (100);
    // The sixtieth frame sets the rate to 1.1, and the push after it leaves 50 points waiting.
    for (int f = 0; f < 60; ++f)
    {
        frame();
        push (2);
    }
    ASSERT_NEAR (screen->getPaceRate(), 1.1, 1.0e-12);

    // The display now gains 0.2 points per frame on a backlog of 48 + 2 arriving.
    const auto before = screen->getDisplayPosition();
    // 2 points times 1.1 is 2.2, which brings the backlog from 50 to 47.8. That is under the limit
    // of 48, so the whole step comes from the rate and none of it from the lag rule.
    frame();
    EXPECT_NEAR (screen->getDisplayPosition() - before, 2.2, 1.0e-9);
}

TEST_F (ScreenHistory, WithoutNewPointsTheDisplayStopsAtTheNewestAndNoLongerRepaints)
{
    push (30);
    // 30 points are fewer than the permitted lag, so nothing is skipped: at 2 per frame the
    // display needs 15 frames, and the other five must not carry it past the newest point.
    frames (20);
    EXPECT_EQ (screen->getDisplayPosition(), 30.0);

    auto& recorder = recordRepaints();
    // Two seconds take in several readout refreshes and rate updates. With unchanged texts and a
    // display at rest, none of them may cause a repaint.
    frames (120);
    EXPECT_EQ (screen->getDisplayPosition(), 30.0);
    EXPECT_TRUE (recorder.areas.empty());
}

TEST_F (ScreenHistory, AStalledFrameAdvancesAtMostATenthOfASecondAndABackwardClockNothing)
{
    push (500);
    frame();
    ASSERT_EQ (screen->getDisplayPosition(), 500.0 - TarvoScreen::lag);
    push (20); // received 520: the lag rule allows 472

    // Time adds nothing here, but the lag rule still applies: it lifts the display from 452 to 520
    // - 48 = 472.
    frame (-5.0); // a clock running backwards: dt = 0
    EXPECT_EQ (screen->getDisplayPosition(), 472.0);

    // Uncapped, 30 s would be 3600 points and the display would run straight to the newest, 520.
    // The cap gives 472 + 12.
    frame (30.0); // a stall: 0.1 s = 12 points at most before the lag rule
    EXPECT_EQ (screen->getDisplayPosition(), 484.0);
}

TEST_F (ScreenHistory, TheRingAddressesTheNewestPointsAndReadsTheOldestBeyondIt)
{
    // Each point carries its own index as its input peak, so the value read back tells which point
    // it was: k points behind the newest reads -(999 - k).
    for (int i = 0; i < 1000; ++i)
        push (1, { (float) -i, -120.0f, 0.0f, -120.0f });
    frame();

    EXPECT_EQ (screen->pointBehind (0).inputPeakDb, -999.0f);
    EXPECT_EQ (screen->pointBehind (5).inputPeakDb, -994.0f);
    const auto oldest = -(1000.0f - TarvoScreen::historyCapacity);
    EXPECT_EQ (screen->pointBehind (TarvoScreen::historyCapacity - 1).inputPeakDb, oldest);
    // Indices outside the ring are clamped at both ends: too far back gives the oldest point, a
    // negative one the newest.
    EXPECT_EQ (screen->pointBehind (5000).inputPeakDb, oldest);
    EXPECT_EQ (screen->pointBehind (-3).inputPeakDb, -999.0f);
}

TEST_F (ScreenHistory, AtMostOneQueueOfPointsIsDrainedPerFrame)
{
    // The engine's queue holds at most 2047; the rest were dropped and never arrive.
    for (int i = 0; i < 3000; ++i)
        processor.meterFifo.push ({});
    frame();
    EXPECT_EQ (screen->getPointsReceived(), (double) tarvo::MeterFifo::capacity - 1);
}

//==============================================================================
TEST (ScreenText, LoudnessReadoutsUseTheTrueMinusAndADashForNoValue)
{
    struct Case
    {
        float lufs;
        juce::String text;
    };
    // The limit for "no value" is tested before rounding: -70 itself gives the dash, while -69.96
    // is a value although it reads 70.0. A value that rounds to zero loses its sign, and positive
    // ones get no plus.
    const Case cases[] = {
        { -120.0f, "-" },           { -70.0f, "-" },   { -69.96f, minus + "70.0" },
        { -14.2f, minus + "14.2" }, { -0.04f, "0.0" }, { 1.27f, "1.3" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (tarvo::formatLoudness (c.lufs), c.text) << c.lufs;
}

TEST (ScreenText, LaneTicksAreWholeNumbersOrOneDecimalWithTheTrueMinus)
{
    // The argument is the depth below the top of the lane, a positive number; the formatter adds
    // the minus.
    EXPECT_EQ (tarvo::formatLaneTick (3.0f), minus + "3");
    EXPECT_EQ (tarvo::formatLaneTick (12.0f), minus + "12");
    EXPECT_EQ (tarvo::formatLaneTick (1.5f), minus + "1.5");
    EXPECT_EQ (tarvo::formatLaneTick (4.5f), minus + "4.5");
}

TEST_F (ScreenHistory, LoudnessReadoutsAreBuiltAtTheFirstFrameThenFourTimesASecond)
{
    auto& meter = processor.loudnessMeter;
    meter.integratedLufs = -69.96f;
    meter.momentaryLufs = -70.0f;
    meter.shortTermLufs = -9.04f;
    meter.loudnessRangeLu = 0.0f;

    frame();
    EXPECT_EQ (screen->getIntegratedText(), minus + "70.0");
    EXPECT_EQ (screen->getMomentaryText(), "-");
    EXPECT_EQ (screen->getShortTermText(), minus + "9.0");
    EXPECT_EQ (screen->getRangeText(), "0.0");

    meter.integratedLufs = -14.0f;
    meter.loudnessRangeLu = 6.3f;
    // 14 frames are 0.233 s, just short of the quarter second, so the old text must still stand.
    frames (14);
    EXPECT_EQ (screen->getIntegratedText(), minus + "70.0");

    frame(); // 15 frames at 60 Hz: a quarter of a second
    EXPECT_EQ (screen->getIntegratedText(), minus + "14.0");
    EXPECT_EQ (screen->getRangeText(), "6.3");
}

TEST_F (ScreenHistory, TheGainReductionReadoutHoldsThenFallsAndRepaintsOnlyItsBox)
{
    constexpr double dt = 1.0 / 64.0; // exact in binary, so the hold ends on a known frame
    // Without this frame the first build of the loudness texts would repaint their own boxes and
    // break the check at the end that only the reduction's box was touched.
    frame (dt);                       // builds the loudness readouts
    auto& recorder = recordRepaints();

    processor.gainReductionDb = -6.0f;
    frame (dt);
    EXPECT_EQ (screen->getGrText(), minus + "6.0");

    processor.gainReductionDb = 0.0f;
    frames (96, dt); // 1.5 s
    EXPECT_EQ (screen->getGrText(), minus + "6.0");

    // One step down from 6 gives 5.6875, shown as 5.7.
    frame (dt); // the hold is over: 20 dB/s, 0.3125 dB per frame
    EXPECT_EQ (screen->getGrText(), minus + "5.7");

    // 19 steps in all take off 5.9375 and leave 0.0625, which still rounds to 0.1. The twentieth
    // would pass zero, so the value stops there.
    frames (18, dt);
    EXPECT_EQ (screen->getGrText(), minus + "0.1");
    frame (dt); // about 0.3 s after the hold
    EXPECT_EQ (screen->getGrText(), "0.0");

    const juce::Rectangle<int> grBox (ScreenFixture::width - 604, 120, 120, 36);
    ASSERT_FALSE (recorder.areas.empty());
    for (const auto& area : recorder.areas)
        EXPECT_EQ (area, grBox);
}

TEST_F (ScreenHistory, ADeeperReductionInsideTheHoldRestartsIt)
{
    constexpr double dt = 1.0 / 64.0;
    processor.gainReductionDb = -3.0f;
    frame (dt);
    processor.gainReductionDb = 0.0f;
    // Half a second of the first hold is left, 32 frames. Had the deeper value not restarted it,
    // the readout would be falling well before the next 96 frames are over.
    frames (64, dt); // 1 s into the hold

    processor.gainReductionDb = -4.0f;
    frame (dt);
    processor.gainReductionDb = 0.0f;
    frames (96, dt); // a new hold of 1.5 s from the deeper value
    EXPECT_EQ (screen->getGrText(), minus + "4.0");
    frame (dt);
    EXPECT_LT (screen->getShownGainReduction(), 4.0f);
}

TEST_F (ScreenHistory, TheHeldReductionIsTakenSoNoPeakBetweenFramesIsLost)
{
    // The readout takes the deeper of the held and the current value. Reading the hold also sets
    // it back to 0, so the same peak is not counted again in a later frame.
    processor.gainReductionHoldDb = -9.0f; // a short peak the last chunk no longer shows
    processor.gainReductionDb = -2.0f;
    frame();

    EXPECT_EQ (screen->getGrText(), minus + "9.0");
    EXPECT_EQ (processor.gainReductionHoldDb.load(), 0.0f);
}

TEST (ScreenConstruction, AHoldFromBeforeTheScreenIsDropped)
{
    tarvo::TarvoProcessor processor;
    // Set before the screen exists. If it were kept, the first frame would show 12 dB of reduction
    // that happened while nobody was watching.
    processor.gainReductionHoldDb = -12.0f;
    tarvo::TarvoScreen screen (processor);
    screen.setSize (ScreenFixture::width, ScreenFixture::height);
    screen.onVBlank (1.0);
    EXPECT_EQ (screen.getGrText(), "0.0");
}

//==============================================================================
TEST_F (ScreenHistory, HoverReadsTheAgeAndThePeaksAroundThePointer)
{
    push (200, { -6.0f, -1.0f, -5.0f, -14.0f });
    // The first frame leaves 48 points waiting and 24 more use them up, so 30 frames bring the
    // newest point to the right edge, where the age reads NOW.
    frames (30);
    ASSERT_EQ (backlog(), 0.0);

    const auto right = (float) width - TarvoScreen::rightInset;
    // Pixels per point: the visible points have one gap fewer between them than their number.
    const auto step = (right - TarvoScreen::plotLeft) / (float) (TarvoScreen::visiblePoints - 1);

    EXPECT_EQ (screen->describeHistoryAt (right),
               "NOW   IN " + minus + "6.0   OUT " + minus + "1.0   GR " + minus + "5.0   ST " + minus + "14.0");
    // 360 points at 120 per second are 3.0 s. Only the age is checked, as the 200 pushed points
    // reach back less than 1.7 s.
    EXPECT_TRUE (screen->describeHistoryAt (right - 360.0f * step).startsWith (minus + "3.0 S   IN "));

    // Far back lie only the silent points of the fresh ring.
    EXPECT_EQ (screen->describeHistoryAt (TarvoScreen::plotLeft), minus + "6.0 S   IN -inf   OUT -inf   GR 0.0   ST -");

    screen->setLoudnessLineVisible (false);
    EXPECT_FALSE (screen->describeHistoryAt (right).contains ("ST"));
}

TEST_F (ScreenHistory, HoverPeaksAtOrBelowMinus119ReadMinusInf)
{
    // One value on the limit and one just above it: -119.0 counts as silence, while -118.9 is
    // still written as a number.
    push (200, { -119.0f, -118.9f, 0.0f, -120.0f });
    frames (30);
    const auto text = screen->describeHistoryAt ((float) width - TarvoScreen::rightInset);
    EXPECT_TRUE (text.contains ("IN -inf")) << text;
    EXPECT_TRUE (text.contains ("OUT " + minus + "118.9")) << text;
}

TEST_F (ScreenHistory, AHoverWindowPastTheOldestStoredPointReadsTheOldest)
{
    // Pushed first, and followed by exactly enough points to fill the ring, this louder peak is
    // the oldest one stored. One more point would overwrite it.
    push (1, { -3.0f, -120.0f, 0.0f, -120.0f });
    push (TarvoScreen::historyCapacity - 1, { -20.0f, -120.0f, 0.0f, -120.0f });
    // A single frame keeps the display a full lag behind, so its left edge reaches as far back as
    // it can. Further frames would shrink the backlog and move that edge to newer points.
    frame();
    ASSERT_EQ (backlog(), (double) TarvoScreen::lag);

    // The window around the oldest shown point reaches 60 points past the end of the ring.
    EXPECT_TRUE (screen->describeHistoryAt (TarvoScreen::plotLeft).contains ("IN " + minus + "3.0"));
    // Further right the window no longer reaches the oldest point, so its peak must not show
    // there.
    EXPECT_TRUE (screen->describeHistoryAt (400.0f).contains ("IN " + minus + "20.0"));
}

TEST_F (ScreenHistory, TheHoverTextIsBuiltAtTheNextFrameAndShownEvenWhenTheDisplayStandsStill)
{
    push (200, { -6.0f, -1.0f, -5.0f, -14.0f });
    frames (30);
    auto& recorder = recordRepaints();

    screen->mouseMove (halvex::test::mouseEventAt (*screen, { 600.0f, 300.0f }));
    // Drops whatever the mouse move itself repainted, so the one area expected below belongs to
    // the frame.
    recorder.areas.clear();
    EXPECT_TRUE (screen->getHoverText().isEmpty());

    frame();
    EXPECT_TRUE (screen->getHoverText().contains ("IN " + minus + "6.0"));
    ASSERT_EQ (recorder.areas.size(), 1u);
    EXPECT_EQ (recorder.areas[0], juce::Rectangle<int> (width - 472, 159, 416, 16));
}

//==============================================================================
TEST (ScreenSettings, TheStoredRangeIsAdoptedOnlyWhenItIsOneOfTheFour)
{
    struct Case
    {
        juce::var stored;
        float shown;
    };
    // The number may be stored as a float, an int or a double. A number that is not a lane scale,
    // a text and a missing property all fall back to 12.
    const Case cases[] = { { 24.0f, 24.0f }, { 6, 6.0f },      { 48.0, 48.0f },
                           { 30.0f, 12.0f }, { "nan", 12.0f }, { juce::var(), 12.0f } };

    for (const auto& c : cases)
    {
        tarvo::TarvoProcessor processor;
        // A void entry stands for a state that never had the property, so nothing is written for
        // it.
        if (! c.stored.isVoid())
            processor.parameters.state.setProperty (varnel::keys::grRange, c.stored, nullptr);
        tarvo::TarvoScreen screen (processor);
        EXPECT_EQ (screen.getGrRange(), c.shown) << c.stored.toString();
    }
}

TEST (ScreenSettings, TheLoudnessLineSettingIsReadAtConstruction)
{
    tarvo::TarvoProcessor processor;
    // Without a stored setting the line is shown.
    EXPECT_TRUE (tarvo::TarvoScreen (processor).isLoudnessLineVisible());

    processor.parameters.state.setProperty (varnel::keys::loudnessLine, false, nullptr);
    EXPECT_FALSE (tarvo::TarvoScreen (processor).isLoudnessLineVisible());
}

TEST_F (ScreenHistory, SettingsAreWrittenToTheStateWithoutUndo)
{
    const auto& state = processor.parameters.state;

    screen->setGrRange (48.0f);
    screen->setLoudnessLineVisible (false);
    EXPECT_EQ ((float) state[varnel::keys::grRange], 48.0f);
    EXPECT_FALSE ((bool) state[varnel::keys::loudnessLine]);
    // The settings bypass the undo manager, so changing the view never becomes a step that the
    // user's undo would take back.
    EXPECT_FALSE (processor.undoManager.canUndo());

    // A refused range must leave both the screen and the stored value as they were.
    screen->setGrRange (30.0f); // not a lane scale: ignored
    EXPECT_EQ (screen->getGrRange(), 48.0f);
    EXPECT_EQ ((float) state[varnel::keys::grRange], 48.0f);

    // A fresh screen (the editor opened again) comes back with them.
    tarvo::TarvoScreen reopened (processor);
    EXPECT_EQ (reopened.getGrRange(), 48.0f);
    EXPECT_FALSE (reopened.isLoudnessLineVisible());
}

TEST_F (ScreenHistory, FramesBetweenReadoutRefreshesAllocateNothing)
{
    // Warm up: the ring filled, the readouts built, the display trailing by two points.
    push (800, { -6.0f, -1.0f, -5.0f, -14.0f });
    processor.gainReductionDb = -5.0f;
    frames (61); // the readouts were just refreshed (frames 1, 16, 31, 46, 61)

    // Counting starts after the warm-up, so what the first frames and the filling of the ring
    // allocate is left out.
    halvex::test::AllocationCounter counter;
    // The next refresh is due at frame 76, and these twelve end at frame 73.
    for (int f = 0; f < 12; ++f) // inside one quarter of a second: no readout refresh
    {
        push (2, { -6.0f, -1.0f, -5.0f, -14.0f });
        // Each frame takes the hold and clears it, so it is set again every time. The depth stays
        // at 5 dB, so the readout's text has no reason to change.
        processor.gainReductionHoldDb = -5.0f;
        frame();
    }
    EXPECT_EQ (counter.allocations(), 0);
}
