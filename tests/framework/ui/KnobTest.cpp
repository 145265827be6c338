// The knob on real parameters of the limiter's processor: every input path writes through host
// gestures, and each action is exactly one undo step. Mouse input is synthetic MouseEvents, keys
// are KeyPresses, menus are driven through their items' actions; the text entry, focus and the
// pointer use a real window under Xvfb.
#include "framework/processor/ParamBuilders.h"
#include "framework/ui/Knob.h"
#include "framework/ui/LookAndFeel.h"
#include "framework/ui/Palette.h"
#include "product/engine/ParameterIds.h"
#include "product/engine/TarvoProcessor.h"
#include "tests/support/DesktopHost.h"
#include "tests/support/MouseEvents.h"
#include "tests/support/ScopedPalette.h"
#include "tests/framework/ui/InterfaceDriver.h"
#include "tests/support/UndoSteps.h"

#include <gtest/gtest.h>

namespace
{
using varnel::Knob;

const juce::ModifierKeys noKeys;
const juce::ModifierKeys shift { juce::ModifierKeys::shiftModifier };
const juce::ModifierKeys ctrl { juce::ModifierKeys::ctrlModifier };
const juce::ModifierKeys alt { juce::ModifierKeys::altModifier };

/** Synthetic mouse input for one component; the press point stays the drag's start. */
struct Pointer
{
    juce::Component& target;
    // Also the place where wheel events happen, so wheel tests give it a start value without
    // pressing.
    juce::Point<float> downAt;

    juce::MouseEvent event (juce::Point<float> at, juce::ModifierKeys mods, int clicks, bool dragged) const
    {
        return halvex::test::mouseEventAt (target, at, mods, downAt, clicks, dragged);
    }

    // The button is merged with the held keys into one set of flags, as a real event carries them.
    // A click count of 2 makes this the second press of a double click.
    void press (juce::Point<float> at, juce::ModifierKeys keys = {}, int clicks = 1,
                juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
    {
        downAt = at;
        target.mouseDown (event (at, keys.withFlags (button.getRawFlags()), clicks, false));
    }

    void dragTo (juce::Point<float> at, juce::ModifierKeys keys = {})
    {
        target.mouseDrag (event (at, keys.withFlags (juce::ModifierKeys::leftButtonModifier), 1, true));
    }

    // No button is down any more, so the flags are empty. The event counts as dragged only if it
    // ends away from the press point, even when the pointer wandered and came back.
    void release (juce::Point<float> at) { target.mouseUp (event (at, {}, 1, at != downAt)); }

    void doubleClick (juce::Point<float> at, juce::ModifierKeys keys = {})
    {
        downAt = at;
        // Calls the double click handler alone, without the presses that come before it in real
        // input; the second press has its own test.
        target.mouseDoubleClick (event (at, keys.withFlags (juce::ModifierKeys::leftButtonModifier), 2, false));
    }

    void wheel (float deltaX, float deltaY, juce::ModifierKeys keys = {}, bool reversed = false)
    {
        // Value initialisation clears the remaining flags, so the wheel is neither smooth nor
        // inertial.
        juce::MouseWheelDetails details {};
        details.deltaX = deltaX;
        details.deltaY = deltaY;
        details.isReversed = reversed;
        target.mouseWheelMove (event (downAt, keys, 0, false), details);
    }
};

/** Counts the host gestures and value changes of one parameter. */
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    // Registers itself for its own lifetime, so the parameter must outlive it. Tests create it
    // after their automate calls, so that those writes aren't counted.
    explicit GestureCounter (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~GestureCounter() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

    juce::AudioProcessorParameter& parameter;
    int begins = 0, ends = 0, changes = 0;
};

using halvex::test::undoAll;

// A plain char pointer is only meant for ASCII in juce::String; the infinity and minus signs need
// their bytes read as UTF-8.
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

using halvex::test::pumpUntil;

// For normalised values; plain values in dB or ms are compared with wider margins.
constexpr float tolerance = 1.0e-5f;

struct KnobTest : ::testing::Test
{
    tarvo::TarvoProcessor processor;
    // Refers into the processor, so it must stay declared after it.
    juce::UndoManager& undoManager = processor.undoManager;

    juce::RangedAudioParameter& param (const char* id) { return *processor.parameters.getParameter (id); }

    // Reads the parameter itself and not the knob, so the tests check what was really written.
    float plain (const char* id) { return param (id).convertFrom0to1 (param (id).getValue()); }

    /** Sets a value as automation would: no gesture, so no undo record. The tree takes the value
        on its timer; copyState flushes it now, so that an undo returns exactly here. */
    void automate (const char* id, float normalised)
    {
        param (id).setValueNotifyingHost (normalised);
        processor.parameters.copyState();
    }

    std::unique_ptr<Knob> makeKnob (const char* id, int width = 64, int height = 106)
    {
        auto knob =
            std::make_unique<Knob> (param (id), &undoManager, param (id).getName (64), Knob::Style::fromMinimum);
        knob->setSize (width, height);
        return knob;
    }
};

/** A processor with parameters the limiter doesn't have. */
class ParameterHost : public varnel::VarnelProcessor
{
public:
    ParameterHost() : varnel::VarnelProcessor (makeParameters(), "Test", {}) {}

    // Static, because it runs as an argument to the base constructor, before the object exists.
    static ParameterList makeParameters()
    {
        ParameterList list;
        // Whole steps only, so a quarter-step wheel mapping snaps back unless asked again.
        list.push_back (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "coarse", 1 }, "Coarse",
                                                                     juce::NormalisableRange<float> (0.0f, 10.0f, 1.0f),
                                                                     3.0f));
        // JUCE's own text: no wheel mapping fits it.
        list.push_back (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "plain", 1 }, "Plain",
                                                                     juce::NormalisableRange<float> (0.0f, 1.0f),
                                                                     0.5f));
        return list;
    }

    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    // Only the parameters are used, so there is no sound processing to set up.
    void prepareDsp (double, int) override {}
    void processDsp (juce::AudioBuffer<float>&, juce::AudioBuffer<float>*) override {}

    juce::RangedAudioParameter& param (const char* id) { return *parameters.getParameter (id); }
};
} // namespace

//==============================================================================
TEST_F (KnobTest, ShowsTheParametersValueAtOnceWithoutEasingIn)
{
    automate (tarvo::ids::gain, 0.75f);
    auto knob = makeKnob (tarvo::ids::gain);

    EXPECT_FLOAT_EQ (knob->getNormalisedValue(), 0.75f);
    // Current equals target from the start: a knob that opened at the default and eased to 0.75
    // would fail here.
    EXPECT_FLOAT_EQ (knob->getValueAnimation().current, 0.75f);
    EXPECT_FLOAT_EQ (knob->getValueAnimation().target, 0.75f);
    EXPECT_EQ (knob->valueText(), param (tarvo::ids::gain).getText (0.75f, 32));
    EXPECT_EQ (knob->getTitle(), "Gain");
    EXPECT_TRUE (knob->getWantsKeyboardFocus());
    // The knob can be reached by keyboard, but clicking it leaves the focus where it was.
    EXPECT_FALSE (knob->getMouseClickGrabsKeyboardFocus());
}

TEST_F (KnobTest, APressWithTwoPixelsOfMovementWritesNothing)
{
    auto knob = makeKnob (tarvo::ids::ceiling);
    GestureCounter gestures (param (tarvo::ids::ceiling));
    const auto before = param (tarvo::ids::ceiling).getValue();

    Pointer pointer { *knob, {} };
    // Distances count from this press: 2 px up, then 1.6 px right. A drag needs 3 px, as the next
    // test shows.
    pointer.press ({ 32, 50 });
    pointer.dragTo ({ 32, 48 });
    pointer.dragTo ({ 33.6f, 50 }); // 1.6 px: also under the threshold once rounded
    pointer.release ({ 32, 48 });

    EXPECT_FALSE (knob->isDragging());
    EXPECT_EQ (gestures.begins, 0);
    EXPECT_EQ (gestures.changes, 0);
    // Compared exactly, because even a write of the same value would be a write; the change
    // counter above covers that case.
    EXPECT_EQ (param (tarvo::ids::ceiling).getValue(), before);
    EXPECT_FALSE (undoManager.canUndo());
}

TEST_F (KnobTest, DraggingTwoHundredTwentyPixelsUpSweepsTheRangeInOneUndoStep)
{
    automate (tarvo::ids::ceiling, 0.0f);
    auto knob = makeKnob (tarvo::ids::ceiling);
    GestureCounter gestures (param (tarvo::ids::ceiling));

    Pointer pointer { *knob, {} };
    pointer.press ({ 32, 50 });
    pointer.dragTo ({ 32, 47 }); // 3 px: the drag begins here, without moving the value
    EXPECT_TRUE (knob->isDragging());
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (param (tarvo::ids::ceiling).getValue(), 0.0f);

    // The distance counts from where the drag began, y = 47, not from the press at 50: 110 of 220
    // px is half the range. The pointer may leave the knob's bounds on the way.
    pointer.dragTo ({ 32, 47 - 110 });
    EXPECT_NEAR (param (tarvo::ids::ceiling).getValue(), 0.5f, tolerance);
    // The dial follows the pointer without easing while dragging.
    EXPECT_FLOAT_EQ (knob->getValueAnimation().current, knob->getNormalisedValue());

    pointer.dragTo ({ 32, 47 - 220 });
    EXPECT_FLOAT_EQ (param (tarvo::ids::ceiling).getValue(), 1.0f);
    pointer.release ({ 32, 47 - 220 });

    EXPECT_FALSE (knob->isDragging());
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    // All moves between press and release share one gesture, so one undo takes the value from the
    // maximum back to -30 dB, where automate had put it.
    EXPECT_EQ (undoAll (undoManager), 1);
    EXPECT_FLOAT_EQ (plain (tarvo::ids::ceiling), -30.0f);
}

TEST_F (KnobTest, SidewaysCountsAQuarterAndShiftATenth)
{
    struct Case
    {
        const char* name;
        juce::Point<float> move;
        juce::ModifierKeys keys;
        float expected;
    };
    // Full travel is 220 px upwards. Sideways it brings 0.25, with Shift 0.1, and the two
    // directions add: 110 / 220 + 0.25 = 0.75. Moving left from 0 would give -0.25 and is held at
    // 0.
    const Case cases[] = {
        { "220 px right", { 220, 0 }, noKeys, 0.25f },
        { "220 px left", { -220, 0 }, noKeys, 0.0f },
        { "220 px up with Shift", { 0, -220 }, shift, 0.1f },
        { "110 px up and 220 px right", { 220, -110 }, noKeys, 0.75f },
    };

    for (const auto& c : cases)
    {
        automate (tarvo::ids::link, 0.0f);
        auto knob = makeKnob (tarvo::ids::link);
        Pointer pointer { *knob, {} };
        const juce::Point<float> start { 32, 50 };
        pointer.press (start, c.keys);
        // Spends the 3 px that start the drag, so that the next move counts in full.
        pointer.dragTo (start + juce::Point<float> (0, -3), c.keys);
        pointer.dragTo (start + juce::Point<float> (0, -3) + c.move, c.keys);
        // Ends 3 px away from the last drag point; the expected values hold because a release
        // doesn't move the value.
        pointer.release (start + c.move);
        EXPECT_NEAR (param (tarvo::ids::link).getValue(), c.expected, tolerance) << c.name;
    }
}

TEST_F (KnobTest, PressingOrReleasingShiftMidDragContinuesWithoutAJump)
{
    automate (tarvo::ids::ceiling, 0.0f);
    auto knob = makeKnob (tarvo::ids::ceiling);
    auto& ceiling = param (tarvo::ids::ceiling);

    Pointer pointer { *knob, {} };
    pointer.press ({ 32, 200 });
    pointer.dragTo ({ 32, 197 });
    pointer.dragTo ({ 32, 197 - 110 });
    EXPECT_NEAR (ceiling.getValue(), 0.5f, tolerance);

    // The same point with Shift down. If the whole way were scaled anew, the value would fall from
    // 0.5 to 0.05; only movement from here on may count a tenth.
    pointer.dragTo ({ 32, 197 - 110 }, shift);
    EXPECT_NEAR (ceiling.getValue(), 0.5f, tolerance);
    // 22 px at a tenth of the speed: 22 / 220 x 0.1 = 0.01. The same 22 px without Shift, further
    // down, bring 0.1.
    pointer.dragTo ({ 32, 197 - 132 }, shift);
    EXPECT_NEAR (ceiling.getValue(), 0.51f, tolerance);

    pointer.dragTo ({ 32, 197 - 132 });
    EXPECT_NEAR (ceiling.getValue(), 0.51f, tolerance);
    pointer.dragTo ({ 32, 197 - 154 });
    EXPECT_NEAR (ceiling.getValue(), 0.61f, tolerance);
    pointer.release ({ 32, 197 - 154 });

    // Changing speed twice doesn't split the drag; it is still one gesture and one undo step.
    EXPECT_EQ (undoAll (undoManager), 1);
}

TEST_F (KnobTest, CtrlOrAltClickResetsInOneUndoStepAndStartsNoDrag)
{
    for (auto keys : { ctrl, alt })
    {
        auto knob = makeKnob (tarvo::ids::gain);
        // Away from the default of 0 dB, so that the reset is visible and undo has somewhere to
        // return to.
        automate (tarvo::ids::gain, 0.9f);
        GestureCounter gestures (param (tarvo::ids::gain));

        Pointer pointer { *knob, {} };
        pointer.press ({ 32, 50 }, keys);
        // The reset happens on the press itself, before any release.
        EXPECT_NEAR (plain (tarvo::ids::gain), 0.0f, 1.0e-4f);
        // 50 px would be far enough for a drag; the value and the single gesture below show that
        // none was started.
        pointer.dragTo ({ 32, 0 }, keys);
        pointer.release ({ 32, 0 });

        EXPECT_NEAR (plain (tarvo::ids::gain), 0.0f, 1.0e-4f);
        EXPECT_EQ (gestures.begins, 1);
        EXPECT_EQ (gestures.ends, 1);
        EXPECT_EQ (undoAll (undoManager), 1);
        EXPECT_FLOAT_EQ (param (tarvo::ids::gain).getValue(), 0.9f);
    }
}

TEST_F (KnobTest, ResetUsesTheResetHookWhenSet)
{
    auto knob = makeKnob (tarvo::ids::ceiling);
    // The hook returns a plain value, here in dB, not a normalised one. Without it the knob would
    // go to the parameter's default of -1 dB.
    knob->resetValue = [] { return -6.0f; };
    knob->resetToDefault();
    EXPECT_NEAR (plain (tarvo::ids::ceiling), -6.0f, 1.0e-4f);
}

TEST_F (KnobTest, TheSecondPressOfADoubleClickDoesNotArmADrag)
{
    auto knob = makeKnob (tarvo::ids::gain);
    GestureCounter gestures (param (tarvo::ids::gain));
    Pointer pointer { *knob, {} };
    pointer.press ({ 32, 50 }, {}, 2);
    // Moves 50 px, far past the 3 px that start a drag after a single press.
    pointer.dragTo ({ 32, 0 });
    pointer.release ({ 32, 0 });
    EXPECT_EQ (gestures.begins, 0);
}

TEST_F (KnobTest, KeysStepAsOneUndoStepEach)
{
    struct Case
    {
        const char* name;
        juce::KeyPress key;
        float expected; // normalised, from 0.5
    };
    using K = juce::KeyPress;
    // Normalised: 0 dB lies 12 / 42 of the way up gain's range, about 0.286.
    const auto gainDefault = param (tarvo::ids::gain).getDefaultValue();
    // Page keys move a tenth of the range, arrows 0.02 and arrows with Shift 0.005. Home and End
    // go to the ends, Backspace and Delete to the default.
    const Case cases[] = {
        { "Page Up", K (K::pageUpKey), 0.6f },
        { "Page Down", K (K::pageDownKey), 0.4f },
        { "Home", K (K::homeKey), 0.0f },
        { "End", K (K::endKey), 1.0f },
        { "Up", K (K::upKey), 0.52f },
        { "Right", K (K::rightKey), 0.52f },
        { "Down", K (K::downKey), 0.48f },
        { "Left", K (K::leftKey), 0.48f },
        { "Shift+Up", K (K::upKey, shift, 0), 0.505f },
        { "Shift+Left", K (K::leftKey, shift, 0), 0.495f },
        { "Backspace", K (K::backspaceKey), gainDefault },
        { "Delete", K (K::deleteKey), gainDefault },
    };

    auto knob = makeKnob (tarvo::ids::gain);
    for (const auto& c : cases)
    {
        // Each case starts again from 0.5, and because this write leaves no undo record, the
        // single step counted below is the key's own.
        automate (tarvo::ids::gain, 0.5f);
        EXPECT_TRUE (knob->keyPressed (c.key)) << c.name;
        EXPECT_NEAR (param (tarvo::ids::gain).getValue(), c.expected, tolerance) << c.name;
        EXPECT_EQ (undoAll (undoManager), 1) << c.name;
        EXPECT_FLOAT_EQ (param (tarvo::ids::gain).getValue(), 0.5f) << c.name;
    }

    // Returning false leaves the key to the parent components; a disabled knob does so even for
    // keys it knows.
    EXPECT_FALSE (knob->keyPressed (K ('a', {}, 'a')));
    knob->setEnabled (false);
    EXPECT_FALSE (knob->keyPressed (K (K::pageUpKey)));
    EXPECT_FALSE (undoManager.canUndo());
}

TEST_F (KnobTest, OneStandardWheelNotchIsOneStepAndQuarterNotchesAddUp)
{
    auto knob = makeKnob (tarvo::ids::gain);
    Pointer pointer { *knob, { 32, 50 } };
    constexpr float notch = Knob::wheelNotchDelta;
    // Exactly representable in binary, as is its quarter, so equality is reliable and four quarter
    // notches add up to a whole one without rounding loss.
    ASSERT_EQ (notch, 0.234375f);

    pointer.wheel (0.0f, notch);
    // Gain starts at its default of 0 dB, and one notch is one dB.
    EXPECT_NEAR (plain (tarvo::ids::gain), 1.0f, 1.0e-4f);
    EXPECT_EQ (undoAll (undoManager), 1);

    GestureCounter gestures (param (tarvo::ids::gain));
    for (int i = 0; i < 3; ++i)
        pointer.wheel (0.0f, notch / 4.0f);
    // Three quarters are only carried along: no gesture may open until the fourth completes the
    // step, or the host would record empty edits.
    EXPECT_EQ (gestures.begins, 0);
    pointer.wheel (0.0f, notch / 4.0f);
    EXPECT_NEAR (plain (tarvo::ids::gain), 1.0f, 1.0e-4f);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (undoAll (undoManager), 1);
}

TEST_F (KnobTest, TurningTheWheelBackDropsTheCarriedFraction)
{
    auto knob = makeKnob (tarvo::ids::gain);
    Pointer pointer { *knob, { 32, 50 } };
    constexpr float quarter = Knob::wheelNotchDelta / 4.0f;

    for (int i = 0; i < 3; ++i)
        pointer.wheel (0.0f, quarter);
    // Three quarters carried upward are dropped; four quarters down make a whole step.
    for (int i = 0; i < 4; ++i)
        pointer.wheel (0.0f, -quarter);
    // With the carry kept, the sum would be 3/4 - 4/4 = -1/4 and nothing would move. Dropping it
    // at the turn makes the four quarters one full step down.
    EXPECT_NEAR (plain (tarvo::ids::gain), -1.0f, 1.0e-4f);
}

TEST_F (KnobTest, WheelReadsSidewaysDeltasReversedWheelsAndShiftForFineSteps)
{
    auto knob = makeKnob (tarvo::ids::gain);
    Pointer pointer { *knob, { 32, 50 } };
    constexpr float notch = Knob::wheelNotchDelta;

    pointer.wheel (notch, 0.0f);
    EXPECT_NEAR (plain (tarvo::ids::gain), 1.0f, 1.0e-4f);
    // The delta is positive, but the reversed flag turns it round, so the value goes back down
    // from 1 to 0 dB.
    pointer.wheel (0.0f, notch, {}, true);
    EXPECT_NEAR (plain (tarvo::ids::gain), 0.0f, 1.0e-4f);
    pointer.wheel (0.0f, notch, shift);
    EXPECT_NEAR (plain (tarvo::ids::gain), 0.2f, 1.0e-4f);
    // Three notches in one event. From 0.2 dB the steps land on whole dB, 1, 2 and 3, rather than
    // on 3.2.
    pointer.wheel (0.0f, 3.0f * notch);
    EXPECT_NEAR (plain (tarvo::ids::gain), 3.0f, 1.0e-4f);
    // One undo step per event: the threefold notch counts once.
    EXPECT_EQ (undoAll (undoManager), 4);
}

TEST_F (KnobTest, ADisabledKnobPassesTheWheelToItsParent)
{
    // Takes the place of a scrolling view around the knob: a wheel turn over a disabled knob
    // should still reach it. It is declared before the knob and so outlives it.
    struct Parent : juce::Component
    {
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheelEvents; }
        int wheelEvents = 0;
    } parent;

    auto knob = makeKnob (tarvo::ids::gain);
    parent.addAndMakeVisible (*knob);
    knob->setEnabled (false);
    Pointer pointer { *knob, { 32, 50 } };
    pointer.wheel (0.0f, Knob::wheelNotchDelta);

    EXPECT_EQ (parent.wheelEvents, 1);
    EXPECT_FALSE (undoManager.canUndo());
}

TEST (KnobWheel, StepsFinerThanTheIntervalAreAskedAgainAndTheRangeEndDoesNothing)
{
    ParameterHost host;
    auto& coarse = host.param ("coarse");
    Knob knob (coarse, &host.undoManager, "Coarse", Knob::Style::fromMinimum);
    // A quarter step from 3 asks for 3.25, which the whole-number range snaps back to 3. A single
    // notch must nevertheless reach 4, and the next one down must reach 3.
    knob.wheelMapping = varnel::wheel::linear (0.25f);
    Pointer pointer { knob, {} };

    pointer.wheel (0.0f, Knob::wheelNotchDelta);
    EXPECT_FLOAT_EQ (coarse.convertFrom0to1 (coarse.getValue()), 4.0f);
    pointer.wheel (0.0f, -Knob::wheelNotchDelta);
    EXPECT_FLOAT_EQ (coarse.convertFrom0to1 (coarse.getValue()), 3.0f);

    // The top of the range, where another notch can't change anything. The knob must then not even
    // open a gesture, so neither counter moves.
    coarse.setValueNotifyingHost (1.0f);
    GestureCounter gestures (coarse);
    pointer.wheel (0.0f, Knob::wheelNotchDelta);
    EXPECT_EQ (gestures.begins, 0);
    EXPECT_EQ (gestures.changes, 0);
}

TEST (KnobWheel, WithoutAMappingANotchMovesTheDefaultStep)
{
    ParameterHost host;
    auto& p = host.param ("plain");
    Knob knob (p, &host.undoManager, "Plain", Knob::Style::fromCentre);
    // The constructor found no mapping for this parameter, so the knob moves by a share of the
    // range instead: 0.04 for a notch and 0.005 with Shift.
    ASSERT_TRUE (knob.wheelMapping == nullptr);
    Pointer pointer { knob, {} };

    pointer.wheel (0.0f, Knob::wheelNotchDelta);
    EXPECT_NEAR (p.getValue(), 0.54f, tolerance);
    pointer.wheel (0.0f, -Knob::wheelNotchDelta, shift);
    EXPECT_NEAR (p.getValue(), 0.535f, tolerance);
}

TEST_F (KnobTest, DisablingMidDragEndsTheGestureOnce)
{
    automate (tarvo::ids::ceiling, 0.0f);
    auto knob = makeKnob (tarvo::ids::ceiling);
    GestureCounter gestures (param (tarvo::ids::ceiling));

    Pointer pointer { *knob, {} };
    pointer.press ({ 32, 50 });
    pointer.dragTo ({ 32, 47 });
    // 44 of 220 px, which brings the value to 0.2.
    pointer.dragTo ({ 32, 47 - 44 });
    knob->setEnabled (false);
    // The drag ends inside setEnabled itself, without waiting for a mouse release. The host gets
    // its gesture end, and the mouse is no longer in unbounded movement.
    EXPECT_FALSE (knob->isDragging());
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_FALSE (juce::Desktop::getInstance().getMainMouseSource().isUnboundedMouseMovementEnabled());

    // The rest of the drag still arrives, as it would from a real mouse, but must be ignored:
    // followed, it would lead to 0.4 and a second gesture or a second end.
    pointer.dragTo ({ 32, 47 - 88 });
    pointer.release ({ 32, 47 - 88 });
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_NEAR (param (tarvo::ids::ceiling).getValue(), 0.2f, tolerance);
    // The drag look fades out as well, although no release was handled.
    EXPECT_FLOAT_EQ (knob->getDragAnimation().target, 0.0f);
    EXPECT_EQ (undoAll (undoManager), 1);
}

TEST_F (KnobTest, TypedTextIsReadAsTheParameterReadsIt)
{
    struct Case
    {
        // The minus sign U+2212 below is written as two adjacent literals, because a hex escape
        // takes in all hex digits after it and would swallow the 12.
        juce::String typed;
        bool accepted;
        float expectedDb;
    };
    // Ceiling runs from -30 to 0 dB and starts at -1 dB.
    const Case cases[] = {
        { "-3,5", true, -3.5f },
        { " -6 dB ", true, -6.0f },
        { "abc", false, -1.0f },
        { "", false, -1.0f },
        { "nan", false, -1.0f },
        { "-inf", true, -30.0f }, // not 0 dB, the maximum
        { "-Infinity dB", true, -30.0f },
        { utf8 ("-\xe2\x88\x9e"), true, -30.0f },
        { "-1e999", true, -30.0f },
        { "inf", true, 0.0f },
        { utf8 ("\xe2\x88\x9e"), true, 0.0f },
        { "1e999", true, 0.0f },
        { utf8 ("\xe2\x88\x92"
                "12"),
          true, -12.0f }, // the minus sign U+2212
        { "-99", true, -30.0f },
    };

    auto knob = makeKnob (tarvo::ids::ceiling);
    for (const auto& c : cases)
    {
        // Refused text leaves the value alone. Accepted text is limited to the range: -99 and
        // minus infinity become -30 dB, plus infinity 0 dB.
        EXPECT_EQ (knob->applyText (c.typed), c.accepted) << c.typed;
        EXPECT_NEAR (plain (tarvo::ids::ceiling), c.expectedDb, 1.0e-4f) << c.typed;
        // Also puts the value back to -1 dB, so each case starts from the same place and a refused
        // one is seen to leave no undo step.
        EXPECT_EQ (undoAll (undoManager), c.accepted && c.expectedDb != -1.0f ? 1 : 0) << c.typed;
    }

    knob->setEnabled (false);
    EXPECT_FALSE (knob->applyText ("-6"));
}

TEST_F (KnobTest, TypedTimesAndChoicesReachTheParametersOwnReading)
{
    auto release = makeKnob (tarvo::ids::release);
    // The unit is read too: a quarter of a second becomes 250 ms.
    EXPECT_TRUE (release->applyText ("0.25 s"));
    EXPECT_NEAR (plain (tarvo::ids::release), 250.0f, 0.01f);
    // Minus infinity means the lowest value, which is 1 ms for this parameter.
    EXPECT_TRUE (release->applyText ("-inf"));
    EXPECT_NEAR (plain (tarvo::ids::release), 1.0f, 1.0e-4f);
    EXPECT_FALSE (release->applyText ("fast"));
    EXPECT_NEAR (plain (tarvo::ids::release), 1.0f, 1.0e-4f);

    auto style = makeKnob (tarvo::ids::style);
    EXPECT_TRUE (style->applyText ("Loud"));
    // For a choice the plain value is the index of the entry, so "Loud" is entry 2.
    EXPECT_FLOAT_EQ (plain (tarvo::ids::style), 2.0f);
}

TEST_F (KnobTest, TheMenuListsResetEnterCopyAndPasteInOrder)
{
    auto knob = makeKnob (tarvo::ids::ceiling);
    // Paste is enabled only while the clipboard holds a number, so the text must be there before
    // the menu is built.
    juce::SystemClipboard::copyTextToClipboard ("-3.5 dB");

    const auto rows = halvex::test::menuItems (knob->createMenu());
    // Stops the test here if the count differs, as the rows are indexed below.
    ASSERT_EQ (rows.size(), 6u);
    EXPECT_TRUE (rows[0].isSectionHeader);
    EXPECT_EQ (rows[0].text, "Ceiling");
    EXPECT_EQ (rows[1].itemID, 1);
    EXPECT_EQ (rows[1].text, "Reset to default");
    EXPECT_EQ (rows[2].itemID, 2);
    EXPECT_EQ (rows[2].text, "Enter value...");
    EXPECT_TRUE (rows[3].isSeparator);
    EXPECT_EQ (rows[4].itemID, 3);
    EXPECT_EQ (rows[4].text, "Copy value");
    EXPECT_EQ (rows[5].itemID, 4);
    EXPECT_EQ (rows[5].text, "Paste value");
    for (const auto& row : rows)
        EXPECT_TRUE (row.isEnabled) << row.text;

    knob->resetValue = [] { return -6.0f; };
    // With a hook the target is no longer the parameter's default, and the item's text drops that
    // promise.
    EXPECT_EQ (halvex::test::menuItems (knob->createMenu())[1].text, "Reset");
}

TEST_F (KnobTest, PasteIsOfferedOnlyForShortClipboardTextWithADigit)
{
    struct Case
    {
        juce::String clipboard;
        bool offered;
    };
    // The text must contain a digit and be shorter than 24 characters once trimmed: 23 ones pass
    // and 24 don't, while 23 with white space around them do.
    const Case cases[] = {
        { "-3.5 dB", true },
        { "  -6  ", true },
        { "abc", false },
        { "", false },
        { juce::String::repeatedString ("1", 23), true },
        { juce::String::repeatedString ("1", 24), false },
        { "   " + juce::String::repeatedString ("1", 23) + "\n\t ", true }, // trimmed first
    };

    auto knob = makeKnob (tarvo::ids::ceiling);
    for (const auto& c : cases)
    {
        juce::SystemClipboard::copyTextToClipboard (c.clipboard);
        EXPECT_EQ (Knob::clipboardHasNumber(), c.offered) << c.clipboard;

        // Built anew for each case, since an item's enabled state is fixed when the menu is
        // created.
        const auto paste = halvex::test::menuItems (knob->createMenu()).back();
        ASSERT_EQ (paste.itemID, 4);
        EXPECT_EQ (paste.isEnabled, c.offered) << c.clipboard;
    }
}

TEST_F (KnobTest, MenuActionsResetCopyAndPasteAsOneUndoStepEach)
{
    auto knob = makeKnob (tarvo::ids::release);
    knob->textOverride = [] { return juce::String ("Auto"); };
    automate (tarvo::ids::release, 0.5f);

    // Builds a fresh menu each time, so that Paste sees the current clipboard, and calls the
    // item's action directly without opening a window.
    auto run = [&] (int id)
    {
        for (const auto& item : halvex::test::menuItems (knob->createMenu()))
            if (item.itemID == id)
                item.action();
    };

    // Copy takes the parameter's own text, not the override.
    run (3);
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), "31.6 ms");

    juce::SystemClipboard::copyTextToClipboard ("250 ms");
    run (4);
    EXPECT_NEAR (plain (tarvo::ids::release), 250.0f, 0.01f);
    EXPECT_EQ (undoAll (undoManager), 1);

    // The undo just before put the value back to 0.5, or 31.6 ms, so the reset to 80 ms is a real
    // change and makes a step of its own.
    run (1);
    EXPECT_NEAR (plain (tarvo::ids::release), 80.0f, 0.01f);
    EXPECT_EQ (undoAll (undoManager), 1);

    // An action that outlives its knob does nothing.
    const auto items = halvex::test::menuItems (knob->createMenu());
    // The items keep their actions after the knob is gone, as an open menu would. Running them
    // must neither touch the knob nor write to the parameter.
    knob.reset();
    // The section header and the separator have no action to call.
    for (const auto& item : items)
        if (item.action != nullptr)
            item.action();
    EXPECT_FALSE (undoManager.canUndo());
}

TEST_F (KnobTest, AccessibilityShowsTheKnobsTextAndReadsTypedTextLikeTheEntry)
{
    auto knob = makeKnob (tarvo::ids::ceiling);
    // JUCE hands out handlers only for components in a window; the knob's own is tested directly.
    const auto handler = knob->createAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::slider);
    EXPECT_TRUE (handler->getActions().contains (juce::AccessibilityActionType::showMenu));

    auto* value = handler->getValueInterface();
    ASSERT_NE (value, nullptr);
    EXPECT_FALSE (value->isReadOnly());
    EXPECT_EQ (value->getCurrentValueAsString(), "-1.0 dB");
    // The numeric side works in normalised values from 0 to 1, while the text side speaks in dB.
    EXPECT_EQ (value->getRange().getMinimumValue(), 0.0);
    EXPECT_EQ (value->getRange().getMaximumValue(), 1.0);
    EXPECT_EQ (value->getRange().getInterval(), 0.01);

    value->setValue (0.5);
    EXPECT_NEAR (value->getCurrentValue(), 0.5, tolerance);
    // The write is one undo step, and undoing it returns the value to -1 dB before the typed
    // cases.
    EXPECT_EQ (undoAll (undoManager), 1);

    struct Case
    {
        juce::String typed;
        float expectedDb;
    };
    // The cases build on each other: "abc" and "nan" are refused and therefore keep the -3.5 dB
    // left by the first.
    const Case cases[] = {
        { "-3,5 dB", -3.5f }, { "abc", -3.5f }, { "nan", -3.5f }, { "-inf", -30.0f }, { utf8 ("\xe2\x88\x9e"), 0.0f },
    };
    for (const auto& c : cases)
    {
        value->setValueAsString (c.typed);
        EXPECT_NEAR (plain (tarvo::ids::ceiling), c.expectedDb, 1.0e-4f) << c.typed;
    }

    knob->textOverride = [] { return juce::String ("Auto"); };
    // A screen reader gets the text the knob displays, unlike Copy, which takes the parameter's
    // own.
    EXPECT_EQ (value->getCurrentValueAsString(), "Auto");
}

TEST_F (KnobTest, ValuesEaseOnDisplayFramesAndSettle)
{
    auto knob = makeKnob (tarvo::ids::gain);
    const auto start = knob->getNormalisedValue();
    // Changed after the knob was built: the target moves at once, but the shown value waits for a
    // display frame.
    automate (tarvo::ids::gain, 1.0f);
    EXPECT_FLOAT_EQ (knob->getValueAnimation().target, 1.0f);
    EXPECT_FLOAT_EQ (knob->getValueAnimation().current, start);

    // The first frame counts as a sixtieth of a second: 1 - exp(-16.67 / 45) of the way.
    knob->advanceFrame (10.0);
    // Gain starts at about 0.286. The first frame covers about 31 percent of the remaining way,
    // which gives roughly 0.507.
    const auto expected = start + (1.0f - start) * (1.0f - std::exp (-1000.0f / 60.0f / Knob::valueTauMs));
    EXPECT_NEAR (knob->getValueAnimation().current, expected, 1.0e-5f);

    for (int frame = 1; frame <= 60; ++frame)
        knob->advanceFrame (10.0 + frame / 60.0);
    // Compared exactly: easing by fractions only approaches its target, so the animation has to
    // end on it for the knob to count as settled.
    EXPECT_EQ (knob->getValueAnimation().current, 1.0f);

    // This Pointer exists only to build the event.
    knob->mouseEnter (Pointer { *knob, {} }.event ({ 1, 1 }, {}, 0, false));
    EXPECT_EQ (knob->getHoverAnimation().target, 1.0f);
    knob->advanceFrame (11.1);
    EXPECT_GT (knob->getHoverAnimation().current, 0.0f);
    knob->mouseExit (Pointer { *knob, {} }.event ({ 1, 1 }, {}, 0, false));
    EXPECT_EQ (knob->getHoverAnimation().target, 0.0f);
}

TEST_F (KnobTest, APressOutsideTheEntryClosesItAndOneInsideDoesNot)
{
    // Off screen, so that no focus change of a real window can close the entry on its own.
    auto knob = makeKnob (tarvo::ids::ceiling);
    juce::Component elsewhere;
    knob->showTextEntry();
    auto* entry = knob->getTextEntry();
    ASSERT_NE (entry, nullptr);
    // Listens for presses elsewhere, and should be registered only as long as an entry is open.
    auto& watcher = knob->getOutsideClickWatcher();
    EXPECT_TRUE (watcher.registered);
    entry->setText ("-12");

    ASSERT_GT (entry->getNumChildComponents(), 0);
    // A click into the text may land on the editor's inner child instead of the editor itself, so
    // both must count as inside.
    for (auto* pressed : { static_cast<juce::Component*> (entry), entry->getChildComponent (0) })
        watcher.mouseDown (Pointer { *pressed, {} }.event ({ 2, 2 }, {}, 1, false));
    // Closing is posted, so a wrongly posted close has to be given the chance to run before the
    // entry is checked.
    halvex::test::runPostedMessages();
    ASSERT_EQ (knob->getTextEntry(), entry);

    watcher.mouseDown (Pointer { elsewhere, {} }.event ({ 2, 2 }, {}, 1, false));
    EXPECT_EQ (knob->getTextEntry(), entry); // closed by a posted message
    EXPECT_TRUE (pumpUntil ([&] { return knob->getTextEntry() == nullptr; }));
    EXPECT_FALSE (watcher.registered);
    // The typed -12 is dropped: a press outside cancels the entry and doesn't apply it.
    EXPECT_NEAR (plain (tarvo::ids::ceiling), -1.0f, 1.0e-4f);
    EXPECT_FALSE (undoManager.canUndo());
}

TEST_F (KnobTest, ALateCloseMessageForAReplacedEntryOrAGoneKnobDoesNothing)
{
    // Off screen, so that no focus change of a real window can close an entry on its own.
    auto knob = makeKnob (tarvo::ids::ceiling);
    knob->showTextEntry();
    knob->getTextEntry()->onFocusLost(); // posts the close of this entry
    // Closes at once, ahead of the message just posted, which then arrives while the second entry
    // is open and must not close that one.
    knob->closeTextEntry();
    knob->showTextEntry();
    auto* replacement = knob->getTextEntry();
    halvex::test::runPostedMessages();
    EXPECT_EQ (knob->getTextEntry(), replacement);

    knob->getTextEntry()->onEscapeKey();
    // Here the pending close outlives the knob itself. There is no value left to check; the test
    // passes if running the message does no harm.
    knob.reset();
    halvex::test::runPostedMessages();
}

TEST (KnobLayout, PartsFollowTheSkin)
{
    halvex::test::ScopedPalette keep;
    tarvo::TarvoProcessor processor;
    auto& gain = *processor.parameters.getParameter (tarvo::ids::gain);
    varnel::Accent accent {};

    struct Case
    {
        varnel::Skin skin;
        int width, height;
        // A bare knob is only its well: the dial and the label are empty and the well fills the
        // component.
        bool bare;
        int sizeClass;
        juce::Rectangle<float> dial;
        juce::Rectangle<int> label, well;
    };
    using RF = juce::Rectangle<float>;
    using RI = juce::Rectangle<int>;
    // At 64 by 106 the dial centres in the 67 px from the caption's end at 16 to 4 px above the
    // well, so it starts at 16 + 1.5 = 17.5; at 50 by 60 just 21 px remain. The instrument dials
    // of 100, 70 and 52 px share the centre (60, 55), and their labels follow 4 px below.
    const Case cases[] = {
        // The plate's glass knob: caption on top, a 58 px well at the bottom, a 64 px dial between.
        { varnel::Skin::blackGlass, 64, 106, false, 1, RF (0, 17.5f, 64, 64), RI (0, 0, 64, 16), RI (3, 87, 58, 19) },
        { varnel::Skin::blackGlass, 50, 60, false, 1, RF (14.5f, 16, 21, 21), RI (0, 0, 50, 16), RI (2, 41, 46, 19) },
        { varnel::Skin::blackGlass, 70, 20, true, 1, RF(), RI(), RI (0, 0, 70, 20) },
        { varnel::Skin::studio, 100, 136, false, 1, RF (0, 0, 100, 100), RI (0, 100, 100, 17), RI (0, 117, 100, 17) },
        { varnel::Skin::studio, 80, 136, false, 1, RF (0, 10, 80, 80), RI (0, 100, 80, 17), RI (0, 117, 80, 17) },
        { varnel::Skin::instrument, 120, 150, false, 1, RF (25, 20, 70, 70), RI (0, 94, 120, 17),
          RI (0, 111, 120, 17) },
        { varnel::Skin::instrument, 120, 150, false, 0, RF (10, 5, 100, 100), RI (0, 109, 120, 17),
          RI (0, 126, 120, 17) },
        { varnel::Skin::instrument, 120, 150, false, 2, RF (34, 29, 52, 52), RI (0, 85, 120, 17),
          RI (0, 102, 120, 17) },
    };

    for (const auto& c : cases)
    {
        // Applied before the knob is built, so that its layout works with this case's skin.
        varnel::applySkin (c.skin, accent);
        Knob knob (gain, &processor.undoManager, "Gain", Knob::Style::fromMinimum);
        // Both are set before the size, so the first layout already takes them into account.
        knob.bare = c.bare;
        knob.sizeClass = c.sizeClass;
        knob.setSize (c.width, c.height);
        knob.resized();
        const auto name = juce::String ((int) c.skin) + " " + juce::String (c.width) + "x" + juce::String (c.height);
        EXPECT_EQ (knob.getDialBounds(), c.dial) << name << " " << knob.getDialBounds().toString();
        EXPECT_EQ (knob.getLabelBounds(), c.label) << name << " " << knob.getLabelBounds().toString();
        EXPECT_EQ (knob.getWellBounds(), c.well) << name << " " << knob.getWellBounds().toString();
    }
}

//==============================================================================
/** The knob in a focused window on the X display, for the text entry, focus and the pointer. */
struct KnobWindowTest : KnobTest
{
    halvex::test::ScopedPalette keep;
    std::shared_ptr<varnel::LookAndFeel> lookAndFeel = varnel::sharedLookAndFeel();
    halvex::test::DesktopHost host;

    void SetUp() override
    {
        varnel::Accent accent {};
        varnel::applySkin (varnel::Skin::blackGlass, accent);
        // Follows applySkin, because it reads the palette that call makes current.
        varnel::applyPaletteToLookAndFeel (*lookAndFeel);
        host.setLookAndFeel (lookAndFeel.get());
        // A fatal failure in SetUp makes the test framework skip the test's body, so no test runs
        // against a window without focus.
        ASSERT_TRUE (host.isReady()) << "the window did not get the keyboard focus";
    }

    void TearDown() override { host.setLookAndFeel (nullptr); }

    std::unique_ptr<Knob> makeShownKnob (const char* id, juce::Rectangle<int> bounds = { 40, 40, 64, 106 })
    {
        auto knob = makeKnob (id);
        knob->setBounds (bounds);
        // The host doesn't own the knob. The caller does, and the knob leaves the window when its
        // pointer goes.
        host.addAndMakeVisible (*knob);
        return knob;
    }

    void clickOnPeer (juce::Point<float> positionInHost)
    {
        auto& peer = *host.getPeer();
        // Sent through the window, so JUCE itself finds the component under the point and tells
        // its global listeners, unlike the Pointer's direct calls. The second call carries no
        // button and is the release.
        halvex::test::sendToPeer (peer, positionInHost, juce::ModifierKeys::leftButtonModifier);
        halvex::test::sendToPeer (peer, positionInHost);
    }
};

TEST_F (KnobWindowTest, TheEntrySitsCentredOnTheWellAtMostEightyFourPixelsWide)
{
    struct Case
    {
        juce::Rectangle<int> bounds;
        juce::Rectangle<int> entry;
    };
    // The entry takes the knob's width up to 84 px and centres on the well. In the wide knob the
    // well runs from 31 to 89, centre 60, so the entry runs from 18 to 102.
    const Case cases[] = {
        // The plate's 64 x 106 knob: the 58 x 19 well at (3, 87); the entry is the knob's width.
        { { 40, 40, 64, 106 }, { 0, 87, 64, 20 } },
        // A wide knob: the well is 58 px at x 31, the entry 84 px, overhanging it evenly.
        { { 40, 40, 120, 106 }, { 18, 87, 84, 20 } },
    };

    for (const auto& c : cases)
    {
        auto knob = makeShownKnob (tarvo::ids::ceiling, c.bounds);
        knob->showTextEntry();
        auto* entry = knob->getTextEntry();
        ASSERT_NE (entry, nullptr);
        EXPECT_EQ (entry->getBounds(), c.entry) << entry->getBounds().toString();
        EXPECT_EQ (entry->getText(), "-1.0 dB");
        // All seven characters of "-1.0 dB" are selected, so typing replaces the old value.
        EXPECT_EQ (entry->getHighlightedRegion(), juce::Range<int> (0, 7));
        EXPECT_EQ (entry->getTitle(), "Ceiling");
        // True lets focus in a child of the editor count as well.
        EXPECT_TRUE (entry->hasKeyboardFocus (true));
    }
}

TEST_F (KnobWindowTest, ReturnAppliesTheTypedTextAndClosesTheEntry)
{
    auto knob = makeShownKnob (tarvo::ids::ceiling);
    // On the knob Return opens the entry; inside the entry the same key applies the text.
    EXPECT_TRUE (knob->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    auto* entry = knob->getTextEntry();
    ASSERT_NE (entry, nullptr);

    entry->setText ("-3,5");
    entry->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // The entry closes through a posted message, so the test has to let messages run before it
    // checks.
    EXPECT_TRUE (pumpUntil ([&] { return knob->getTextEntry() == nullptr; }));
    EXPECT_NEAR (plain (tarvo::ids::ceiling), -3.5f, 1.0e-4f);
    EXPECT_EQ (undoAll (undoManager), 1);
}

TEST_F (KnobWindowTest, UnreadableTextEscapeAndAnOutsideClickLeaveTheValue)
{
    auto knob = makeShownKnob (tarvo::ids::ceiling);
    juce::Component outside;
    outside.setBounds (200, 40, 80, 80);
    host.addAndMakeVisible (outside);

    knob->showTextEntry();
    // Return tries to apply this, but the text can't be read, so the entry closes without a write.
    knob->getTextEntry()->setText ("abc");
    knob->getTextEntry()->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (pumpUntil ([&] { return knob->getTextEntry() == nullptr; }));

    knob->showTextEntry();
    // A readable value this time: if Escape applied it, ceiling would end at -12 dB instead of -1.
    knob->getTextEntry()->setText ("-12");
    knob->getTextEntry()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (pumpUntil ([&] { return knob->getTextEntry() == nullptr; }));

    knob->showTextEntry();
    knob->getTextEntry()->setText ("-12");
    // The middle of the outside component, which spans x 200 to 280 and y 40 to 120.
    clickOnPeer ({ 240, 80 });
    EXPECT_TRUE (pumpUntil ([&] { return knob->getTextEntry() == nullptr; }));

    EXPECT_NEAR (plain (tarvo::ids::ceiling), -1.0f, 1.0e-4f);
    EXPECT_FALSE (undoManager.canUndo());
}

TEST_F (KnobWindowTest, DoubleClickOpensTheEntryUnlessAModifierIsHeld)
{
    auto knob = makeShownKnob (tarvo::ids::gain);
    Pointer pointer { *knob, {} };

    // With Ctrl or Alt a click already means reset, so a double click with them must not open the
    // entry as well.
    for (auto keys : { ctrl, alt })
    {
        pointer.doubleClick ({ 32, 50 }, keys);
        EXPECT_EQ (knob->getTextEntry(), nullptr);
    }

    pointer.doubleClick ({ 32, 50 });
    EXPECT_NE (knob->getTextEntry(), nullptr);

    // Disabling closes the entry at once.
    knob->setEnabled (false);
    // Checked without letting messages run, because disabling doesn't post the close. The next
    // request must be refused while the knob is disabled.
    EXPECT_EQ (knob->getTextEntry(), nullptr);
    knob->showTextEntry();
    EXPECT_EQ (knob->getTextEntry(), nullptr);
}

TEST_F (KnobWindowTest, ThePointerReappearsAtTheDialCentreAfterADrag)
{
    auto knob = makeShownKnob (tarvo::ids::gain);
    auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    // Parks the real pointer far from the knob, so that it can't be at the dial's centre by
    // chance.
    mouse.setScreenPosition ({ 5, 5 });

    Pointer pointer { *knob, {} };
    pointer.press ({ 32, 50 });
    // 30 px, enough to start a drag; a plain click would not test the return of the pointer.
    pointer.dragTo ({ 32, 20 });
    pointer.release ({ 32, 20 });

    const auto centre = knob->localPointToGlobal (knob->getDialBounds().getCentre());
    // Both are screen positions; one pixel of slack allows for the pointer landing on whole
    // pixels.
    EXPECT_LE (mouse.getScreenPosition().getDistanceFrom (centre), 1.0f)
        << mouse.getScreenPosition().toString() << " vs " << centre.toString();
}

TEST_F (KnobWindowTest, TheRealMenuResetsTheValueWhenItsFirstItemIsChosen)
{
    auto knob = makeShownKnob (tarvo::ids::gain);
    automate (tarvo::ids::gain, 0.9f);

    Pointer pointer { *knob, {} };
    // The right button opens the menu from the press, and no release is needed.
    pointer.press ({ 32, 50 }, {}, 1, juce::ModifierKeys::rightButtonModifier);

    juce::Component* menuWindow = nullptr;
    // The menu's window appears only after messages have run, so it is polled for.
    EXPECT_TRUE (pumpUntil ([&] { return (menuWindow = halvex::test::findMenuWindow()) != nullptr; }));
    ASSERT_NE (menuWindow, nullptr);

    // The first Down skips the section header, which can't be chosen, and lands on the reset item;
    // Return then chooses it.
    menuWindow->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menuWindow->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // The chosen action also arrives by message, so the test waits until gain has gone from 0.9 to
    // its default of 0 dB.
    EXPECT_TRUE (pumpUntil ([&] { return std::abs (plain (tarvo::ids::gain)) < 1.0e-4f; }));
    EXPECT_EQ (undoAll (undoManager), 1);
    // Takes away any menu still open, so that it can't reach into the next test.
    halvex::test::dismissMenus();
}
