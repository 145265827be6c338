// The meter screen under the pointer: dragging, double-clicking and wheeling the ceiling, the
// clicks on the readout boxes, the hover state with its cursors and help texts.

#include "framework/processor/StateKeys.h"
#include "framework/ui/Help.h"
#include "tests/product/editor/screen/ScreenFixture.h"
#include "tests/support/MouseEvents.h"

#include <gtest/gtest.h>

namespace
{
using halvex::test::mouseEventAt;
using halvex::test::ScreenFixture;
using tarvo::TarvoScreen;

// The three texts are compared in full with what varnel::findHelp returns, so rewording a help
// text on the screen fails the pointer tests until the same words stand here.
const juce::String ceilingHelp =
    "Ceiling: drag the line or its bead, wheel = 1 dB, Shift = fine, double-click = default (-1 dBTP)";
const juce::String loudnessHelp = "Loudness (EBU R128): integrated, momentary (0.4 s), short-term (3 s), "
                                  "loudness range. Click to start measuring again";
const juce::String screenHelp =
    "Peaks: input grey, output pearl, cut peaks lit, gain reduction from the top, short-term loudness dashed "
    "(LUFS scale on hover). GR readout: deepest reduction, held 1.5 s, click to reset";

// Joins gtest's per-test setup to ScreenFixture, so each TEST_F starts with a fresh processor and
// screen and a ceiling of -1 dB. The helpers call the screen's mouse handlers directly, then read
// the result from the processor's parameter rather than from the picture.
struct ScreenInteraction : ::testing::Test, ScreenFixture
{
    void setCeiling (float dB)
    {
        // setValueNotifyingHost takes a normalised value from 0 to 1, hence the conversion from
        // decibels. Without the flush that follows, the state tree would still hold the old
        // ceiling when a gesture begins, and an undo could not be relied on to come back to this
        // value.
        auto* ceiling = processor.ceiling;
        ceiling->setValueNotifyingHost (ceiling->convertTo0to1 (dB));
        processor.parameters.copyState(); // flushes the value into the state, as the tree's timer would
    }

    float ceiling() const { return processor.ceiling->get(); }

    // The bead's centre for the ceiling the screen has at the moment of the call. It moves with
    // the ceiling, so a test that measures several drag points from one origin has to store the
    // result first.
    juce::Point<float> bead() const
    {
        return { (float) width - TarvoScreen::rightInset - 12.0f,
                 TarvoScreen::peakY (screen->getCeilingDb(), (float) height) };
    }

    /** A press at `from`, drags through `to` (each with its modifiers), and the release. */
    void drag (juce::Point<float> from, std::initializer_list<std::pair<juce::Point<float>, juce::ModifierKeys>> to)
    {
        // The press position `from` also goes into the later drag and release events as their
        // mouse-down point, as JUCE does for a real gesture. The drags keep the left button set
        // beside their own modifiers; the release carries none.
        screen->mouseDown (mouseEventAt (*screen, from, juce::ModifierKeys::leftButtonModifier));
        juce::Point<float> last = from;
        for (const auto& [point, modifiers] : to)
        {
            screen->mouseDrag (
                mouseEventAt (*screen, point, modifiers.withFlags (juce::ModifierKeys::leftButtonModifier), from));
            last = point;
        }
        screen->mouseUp (mouseEventAt (*screen, last, {}, from));
    }

    const juce::ModifierKeys shift { juce::ModifierKeys::shiftModifier };
};
} // namespace

// The full rate is 0.132 dB per pixel, so 25 pixels down give -1 - 3.3 = -4.3. Shift scales that
// by 0.15 to 0.495 dB, which gives -1.495.
TEST_F (ScreenInteraction, ADragOfTwentyFivePixelsMovesTheCeilingBy3Point3DbOr0Point495WithShift)
{
    const auto start = bead();
    drag (start, { { start.translated (0.0f, 25.0f), {} } });
    EXPECT_NEAR (ceiling(), -4.3f, 1.0e-4f);

    // The first drag left the ceiling at -4.3, so it is put back to -1 and the bead's place is
    // worked out again before the second one.
    setCeiling (-1.0f);
    drag (bead(), { { bead().translated (0.0f, 25.0f), shift } });
    EXPECT_NEAR (ceiling(), -1.495f, 1.0e-4f);
}

TEST_F (ScreenInteraction, TheDragIsRelativeSoShiftAndTheRangeEndNeverMakeItJump)
{
    const auto start = bead();
    // Each event adds the movement since the previous one at the rate its own modifiers ask for.
    // The fourth event goes up 225 pixels, or 29.7 dB, from -1.495 and stops at 0. The overshoot
    // is forgotten, so 25 pixels back down act at once and give -3.3. A ceiling computed from the
    // total distance since the press would jump whenever Shift changed.
    drag (start, {
                     { start.translated (0.0f, 25.0f), {} },    // -4.3
                     { start.translated (0.0f, 50.0f), shift }, // fine from here: -4.795
                     { start.translated (0.0f, 25.0f), {} },    // back at full rate: -1.495
                     { start.translated (0.0f, -200.0f), {} },  // far past 0 dB: clamped
                     { start.translated (0.0f, -175.0f), {} },  // 25 px down from there: -3.3
                 });
    EXPECT_NEAR (ceiling(), -3.3f, 1.0e-4f);

    // At the full rate 400 pixels are 52.8 dB, far beyond the single decibel left above the lower
    // end, so the value must stop at -30.
    setCeiling (-29.0f);
    drag (bead(), { { bead().translated (0.0f, 400.0f), {} } });
    EXPECT_EQ (ceiling(), -30.0f);
}

TEST_F (ScreenInteraction, ADragIsOneUndoStep)
{
    const auto start = bead();
    drag (start, { { start.translated (0.0f, 5.0f), {} },
                   { start.translated (0.0f, 15.0f), {} },
                   { start.translated (0.0f, 25.0f), {} } });
    // An assertion, because the undo check expects the starting value and would also pass if the
    // drag had never moved anything.
    ASSERT_NEAR (ceiling(), -4.3f, 1.0e-4f);

    // The three drag events passed through -1.66 and -2.98 on the way to -4.3. A single undo has
    // to skip both and return to the value before the press.
    processor.undoManager.undo();
    EXPECT_NEAR (ceiling(), -1.0f, 1.0e-4f);
}

// The limits are exclusive: less than 6 units above or below the line, x greater than 44, and less
// than 11 units from the bead's centre, which lies 12 left of `right`. The last case is 10.5 units
// to the right of that centre, so it still counts as the bead.
TEST_F (ScreenInteraction, TheLineAndTheBeadAreTheCeilingsHitArea)
{
    const auto y = TarvoScreen::peakY (-1.0f, (float) height);
    const auto right = (float) width - TarvoScreen::rightInset;
    struct Case
    {
        juce::Point<float> point;
        bool hits;
    };
    const Case cases[] = {
        { { 300.0f, y }, true },
        { { 300.0f, y + 5.9f }, true },
        { { 300.0f, y - 6.0f }, false },
        { { 44.0f, y }, false },
        { { 44.5f, y }, true },
        { { right - 20.5f, y }, true },
        { { right - 12.0f, y + 10.9f }, true }, // within 11 of the bead
        { { right - 12.0f, y + 11.0f }, false },
        { { right - 1.5f, y }, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (screen->hitsCeilingLine (c.point), c.hits) << c.point.toString();

    // A press off the line starts no drag.
    drag ({ 300.0f, y + 30.0f }, { { { 300.0f, y + 80.0f }, {} } });
    // Had the press been accepted, the 50 pixel drag would have moved the ceiling by 6.6 dB to
    // -7.6.
    EXPECT_EQ (ceiling(), -1.0f);
}

TEST_F (ScreenInteraction, ADoubleClickOnTheLineSetsTheDefaultAsOneUndoStep)
{
    // Starts away from the default of -1, otherwise neither the reset nor its undo would change
    // the value.
    setCeiling (-7.0f);
    const juce::Point<float> onLine (300.0f, TarvoScreen::peakY (-7.0f, (float) height));

    // JUCE's order: press, release, press, release, then the double click.
    for (int click = 1; click <= 2; ++click)
    {
        screen->mouseDown (mouseEventAt (*screen, onLine, juce::ModifierKeys::leftButtonModifier, onLine, click));
        screen->mouseUp (mouseEventAt (*screen, onLine, {}, onLine, click));
    }
    screen->mouseDoubleClick (mouseEventAt (*screen, onLine, {}, onLine, 2));
    EXPECT_NEAR (ceiling(), -1.0f, 1.0e-4f);

    // Undo must lead to -7, not further back: the two presses and releases before the double click
    // add no step of their own, and the reset does not merge with the change made by setCeiling.
    processor.undoManager.undo();
    EXPECT_NEAR (ceiling(), -7.0f, 1.0e-4f);

    const juce::Point<float> offLine (300.0f, 400.0f);
    screen->mouseDoubleClick (mouseEventAt (*screen, offLine, {}, offLine, 2));
    EXPECT_NEAR (ceiling(), -7.0f, 1.0e-4f) << "off the line a double click does nothing";
}

TEST_F (ScreenInteraction, AClickOnTheGainReductionBoxClearsItsHold)
{
    processor.gainReductionDb = -6.0f;
    frame();
    processor.gainReductionDb = 0.0f;
    frame();
    // The present reduction is already 0 here, so a text other than "0.0" proves that the deepest
    // value is being held and that there is something to clear.
    ASSERT_NE (screen->getGrText(), "0.0");

    // No frame runs between the press and the two checks, so the click itself has to reset both
    // the text and the shown value.
    screen->mouseDown (mouseEventAt (*screen, { (float) width - 604.0f + 60.0f, 138.0f }));
    EXPECT_EQ (screen->getGrText(), "0.0");
    EXPECT_EQ (screen->getShownGainReduction(), 0.0f);

    // The next frame shows the present reduction again, with a fresh hold.
    processor.gainReductionDb = -2.0f;
    frame();
    EXPECT_NE (screen->getGrText(), "0.0");
}

TEST_F (ScreenInteraction, AClickOnTheLoudnessBoxRequestsARestartAndRebuildsTheReadoutsNextFrame)
{
    // The test plays the audio thread's part by writing the meter's values itself. The first frame
    // builds the text from -14; the -120 stored after it reaches the readout with the next frame.
    auto& meter = processor.loudnessMeter;
    meter.integratedLufs = -14.0f;
    frame();
    meter.integratedLufs = -120.0f; // what the audio thread publishes after the restart

    screen->mouseDown (mouseEventAt (*screen, { (float) width - 476.0f + 100.0f, 138.0f }));
    // The click leaves a request for the meter instead of resetting it directly. The true-peak
    // request is separate and must stay untouched.
    EXPECT_EQ (meter.resetRequested.load(), 1);
    EXPECT_EQ (meter.truePeakResetRequested.load(), 0);

    frame();
    EXPECT_EQ (screen->getIntegratedText(), "-");
}

// One point lies on the plot. The other two are at the same height as the clicks that hit the
// readout boxes, so they check the loudness box's horizontal limits.
TEST_F (ScreenInteraction, ClicksElsewhereRequestNothing)
{
    for (auto point : { juce::Point<float> (300.0f, 300.0f), juce::Point<float> ((float) width - 480.0f, 138.0f),
                        juce::Point<float> ((float) width - 52.0f, 138.0f) })
        screen->mouseDown (mouseEventAt (*screen, point));

    EXPECT_EQ (processor.loudnessMeter.resetRequested.load(), 0);
}

TEST_F (ScreenInteraction, CursorsAndHelpTextsFollowThePointer)
{
    // The cases run in order on one screen, so each move must also replace the cursor, help and
    // hover text left by the one before.
    struct Case
    {
        const char* where;
        juce::Point<float> point;
        juce::MouseCursor::StandardCursorType cursor;
        const juce::String& help;
        bool hoverReadout;
    };
    const auto lineY = TarvoScreen::peakY (-1.0f, (float) height);
    const Case cases[] = {
        { "on the line", { 300.0f, lineY }, juce::MouseCursor::UpDownResizeCursor, ceilingHelp, false },
        { "on the bead", bead(), juce::MouseCursor::UpDownResizeCursor, ceilingHelp, false },
        { "on the loudness box",
          { (float) width - 300.0f, 140.0f },
          juce::MouseCursor::PointingHandCursor,
          loudnessHelp,
          false },
        { "on the plot", { 300.0f, 300.0f }, juce::MouseCursor::NormalCursor, screenHelp, true },
        { "on the gain-reduction box",
          { (float) width - 560.0f, 140.0f },
          juce::MouseCursor::NormalCursor,
          screenHelp,
          true },
        { "left of the plot", { 20.0f, 300.0f }, juce::MouseCursor::NormalCursor, screenHelp, false },
    };

    // Fills the plot with points first, so that the hover readout has values under the pointer.
    push (200, { -6.0f, -1.0f, -5.0f, -14.0f });
    frames (30);
    for (const auto& c : cases)
    {
        screen->mouseMove (mouseEventAt (*screen, c.point));
        frame();
        EXPECT_TRUE (screen->getMouseCursor() == c.cursor) << c.where;
        EXPECT_EQ (varnel::findHelp (screen.get()), c.help) << c.where;
        EXPECT_EQ (screen->getHoverText().isNotEmpty(), c.hoverReadout) << c.where;
    }

    // The exit event's position lies on the ceiling line. Handling it like a move would bring up
    // the ceiling's help instead of the screen's.
    screen->mouseExit (mouseEventAt (*screen, { 300.0f, lineY }));
    EXPECT_EQ (varnel::findHelp (screen.get()), screenHelp);
    EXPECT_TRUE (screen->getHoverText().isEmpty());
}

TEST_F (ScreenInteraction, WhileDraggingTheHelpIsTheCeilingsAndEveryFrameRepaints)
{
    screen->mouseDown (mouseEventAt (*screen, bead(), juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (varnel::findHelp (screen.get()), ceilingHelp);

    // Recording starts after the press, so a repaint caused by the press itself is not counted. No
    // points are pushed in this test, which leaves the drag as the reason for one repaint per
    // frame.
    auto& recorder = recordRepaints();
    frames (3);
    EXPECT_EQ (recorder.areas.size(), 3u);

    // The release is on the bead, yet the screen's help returns: the test sends no mouseMove, so
    // no hover has been set. The list is cleared next because the release may ask for a repaint of
    // its own.
    screen->mouseUp (mouseEventAt (*screen, bead()));
    EXPECT_EQ (varnel::findHelp (screen.get()), screenHelp);
    recorder.areas.clear();
    frames (3);
    EXPECT_TRUE (recorder.areas.empty());
}

//==============================================================================
namespace
{
// The vertical delta comes first because most cases use it alone, whereas JUCE's struct begins
// with deltaX. The wheel is neither smooth nor inertial, like that of an ordinary mouse.
juce::MouseWheelDetails wheelOf (float deltaY, float deltaX = 0.0f, bool reversed = false)
{
    juce::MouseWheelDetails wheel {};
    wheel.deltaX = deltaX;
    wheel.deltaY = deltaY;
    wheel.isReversed = reversed;
    wheel.isSmooth = false;
    wheel.isInertial = false;
    return wheel;
}

// The delta that counts as one step. A delta of 0.1 is about 0.43 of it.
constexpr float notch = TarvoScreen::wheelNotch;
} // namespace

TEST_F (ScreenInteraction, OneWheelNotchMovesTheCeilingToTheNextWholeDbOrTwoTenthsWithShift)
{
    struct Case
    {
        float from;
        juce::MouseWheelDetails wheel;
        bool fine;
        float to;
    };
    // A step goes to the neighbouring whole decibel rather than adding 1, so -0.5 becomes 0 or -1,
    // not 0.5 or -1.5. With Shift a step adds 0.2. The horizontal delta works when the vertical
    // one is 0, and a reversed wheel flips the sign. Deltas are whole notches because a leftover
    // fraction would carry over into the next case on the same screen.
    const Case cases[] = {
        { -1.0f, wheelOf (notch), false, 0.0f },
        { -1.0f, wheelOf (-notch), false, -2.0f },
        { -1.0f, wheelOf (notch), true, -0.8f },
        { -0.5f, wheelOf (notch), false, 0.0f },
        { -0.5f, wheelOf (-notch), false, -1.0f },
        { -1.0f, wheelOf (0.0f, notch), false, 0.0f },
        { -1.0f, wheelOf (notch, 0.0f, true), false, -2.0f }, // reversed
        { 0.0f, wheelOf (notch), false, 0.0f },               // at the top of the range
        { -29.5f, wheelOf (-3.0f * notch), false, -30.0f },   // three steps, clamped at the bottom
        { -5.0f, wheelOf (2.0f * notch), false, -3.0f },
    };

    for (const auto& c : cases)
    {
        setCeiling (c.from);
        const auto modifiers = c.fine ? shift : juce::ModifierKeys();
        // The pointer is well away from the line: unlike dragging and double-clicking, the wheel
        // does not need to be over it.
        screen->mouseWheelMove (mouseEventAt (*screen, { 300.0f, 400.0f }, modifiers), c.wheel);
        EXPECT_NEAR (ceiling(), c.to, 1.0e-4f)
            << "from " << c.from << " by " << c.wheel.deltaY << "/" << c.wheel.deltaX;
    }
}

TEST_F (ScreenInteraction, SmallWheelDeltasAddUpAndATurnTheOtherWayDropsTheFraction)
{
    const auto at = mouseEventAt (*screen, { 300.0f, 400.0f });
    screen->mouseWheelMove (at, wheelOf (0.1f));
    screen->mouseWheelMove (at, wheelOf (0.1f));
    EXPECT_EQ (ceiling(), -1.0f) << "0.85 of a step so far";
    // Three deltas make 1.28 steps. The whole step is applied and the remainder waits for the next
    // event.
    screen->mouseWheelMove (at, wheelOf (0.1f));
    EXPECT_NEAR (ceiling(), 0.0f, 1.0e-4f) << "1.28 steps: one, 0.28 kept";

    setCeiling (-5.0f);
    screen->mouseWheelMove (at, wheelOf (-0.1f)); // the kept 0.28 goes; -0.43
    screen->mouseWheelMove (at, wheelOf (-0.1f)); // -0.85
    EXPECT_EQ (ceiling(), -5.0f);
    screen->mouseWheelMove (at, wheelOf (-0.1f)); // -1.28
    EXPECT_NEAR (ceiling(), -6.0f, 1.0e-4f);
}

// Unlike the events of one drag, two wheel events in direct succession must not merge, so two
// undos are needed to get from -3 back to -1.
TEST_F (ScreenInteraction, EachWheelStepIsOneUndoStep)
{
    const auto at = mouseEventAt (*screen, { 300.0f, 400.0f });
    screen->mouseWheelMove (at, wheelOf (-notch));
    screen->mouseWheelMove (at, wheelOf (-notch));
    ASSERT_NEAR (ceiling(), -3.0f, 1.0e-4f);

    processor.undoManager.undo();
    EXPECT_NEAR (ceiling(), -2.0f, 1.0e-4f);
    processor.undoManager.undo();
    EXPECT_NEAR (ceiling(), -1.0f, 1.0e-4f);
}

TEST_F (ScreenInteraction, TheWheelOverTheRangeSwitchMovesTheCeiling)
{
    // Lays out the children, so that the switch has its real bounds and the point (10, 10), given
    // in the switch's own coordinates, lies inside it.
    screen->resized();
    auto& rangeSwitch = screen->getGrRangeSwitch();
    ASSERT_EQ (rangeSwitch.getBounds(), juce::Rectangle<int> (3, 40, 38, 22));

    // The switch has no wheel handling of its own: JUCE hands the event to the screen.
    rangeSwitch.mouseWheelMove (mouseEventAt (rangeSwitch, { 10.0f, 10.0f }), wheelOf (-notch));
    EXPECT_NEAR (ceiling(), -2.0f, 1.0e-4f);
}

//==============================================================================
TEST_F (ScreenInteraction, TheRangeSwitchKeepsItsOwnHelpTextAndSetsTheLaneRange)
{
    auto& rangeSwitch = screen->getGrRangeSwitch();
    EXPECT_EQ (varnel::findHelp (&rangeSwitch),
               "GR range: how many dB the gain reduction lane shows. Click to choose 6 / 12 / 24 / 48 dB");
    EXPECT_FALSE (varnel::findHelp (&rangeSwitch).contains ("Shift"));

    // The choices are 6, 12, 24 and 48 dB, with indices 0 to 3. Up goes from 12 to 24; the three
    // downs then pass 12 and 6 and wrap to 48.
    EXPECT_EQ (rangeSwitch.currentIndex(), 1); // 12 dB
    rangeSwitch.keyPressed (juce::KeyPress (juce::KeyPress::upKey));
    EXPECT_EQ (screen->getGrRange(), 24.0f);
    // The range is also written to the parameter state, from which a new screen takes its first
    // choice.
    EXPECT_EQ ((float) processor.parameters.state[varnel::keys::grRange], 24.0f);
    rangeSwitch.keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    rangeSwitch.keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    rangeSwitch.keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    EXPECT_EQ (screen->getGrRange(), 48.0f) << "wraps round";
    // The range is a display setting stored outside the undo history, so undo after changing it
    // cannot take back an edit of the sound by surprise.
    EXPECT_FALSE (processor.undoManager.canUndo());
}

TEST (ScreenSettings, TheSwitchShowsTheStoredRangeOrTwelve)
{
    // 30 is not one of the choices, so the switch falls back to 12 dB rather than to the nearest
    // one.
    for (auto [stored, shown] :
         { std::pair<float, const char*> { 24.0f, "24 dB" }, { 30.0f, "12 dB" }, { 6.0f, "6 dB" } })
    {
        tarvo::TarvoProcessor processor;
        // The property has to be stored before the screen is built, as the test checks what the
        // switch shows straight after construction. The null undo manager keeps this setup out of
        // the undo history.
        processor.parameters.state.setProperty (varnel::keys::grRange, stored, nullptr);
        tarvo::TarvoScreen screen (processor);
        // Reads the shown text through the accessibility value, which needs neither painting nor a
        // window.
        auto handler = screen.getGrRangeSwitch().createAccessibilityHandler();
        ASSERT_NE (handler->getValueInterface(), nullptr);
        EXPECT_EQ (handler->getValueInterface()->getCurrentValueAsString(), shown) << stored;
    }
}
