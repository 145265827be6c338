/*
 * Drives a release knob with simulated mouse, keyboard and typed input, and checks that the linked
 * auto-release switch follows it. The fixture joins a real processor, the knob and the link
 * through one undo manager, so a knob edit and the switch change it causes can be undone together.
 * Each test moves the release, reads the switch and the knob's text, and in most cases then
 * unwinds the undo history to count its steps. Host automation goes straight to the parameter and
 * must leave both switch and history alone.
 */
#include "framework/ui/AutoReleaseLink.h"
#include "product/engine/ParameterIds.h"
#include "product/engine/TarvoProcessor.h"
#include "tests/framework/ui/InterfaceDriver.h"
#include "tests/support/MouseEvents.h"
#include "tests/support/UndoSteps.h"

#include <gtest/gtest.h>

namespace
{
using varnel::Knob;

/** A left-button event on `target` of a press at `downAt`. */
juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<float> at, juce::Point<float> downAt, bool dragged)
{
    return halvex::test::mouseEventAt (target, at, juce::ModifierKeys::leftButtonModifier, downAt, 1, dragged);
}

/** Counts the value changes of one parameter. */
struct ChangeCounter : juce::AudioProcessorParameter::Listener
{
    // Registers itself here and unregisters in the destructor, so the parameter must outlive the
    // counter. A counter local to a test body meets this, because the fixture's processor is
    // destroyed later.
    explicit ChangeCounter (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~ChangeCounter() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool) override {}

    juce::AudioProcessorParameter& parameter;
    int changes = 0;
};

struct AutoReleaseLinkTest : ::testing::Test
{
    tarvo::TarvoProcessor processor;
    juce::RangedAudioParameter& release = *processor.parameters.getParameter (tarvo::ids::release);
    juce::AudioParameterBool& autoRelease =
        *dynamic_cast<juce::AudioParameterBool*> (processor.parameters.getParameter (tarvo::ids::autoRelease));
    // Members are built in this order and destroyed in reverse, so the link goes before the knob
    // it refers to, and both go before the processor that owns the parameters and the undo
    // manager.
    Knob knob { release, &processor.undoManager, "Release", Knob::Style::fromMinimum };
    varnel::AutoReleaseLink link { knob, release, autoRelease, &processor.undoManager };

    AutoReleaseLinkTest() { knob.setSize (64, 106); }

    float releaseMs() const { return release.convertFrom0to1 (release.getValue()); }

    // Leaves the button down, so a test can send more drag events before releaseMouse ends the
    // gesture. The first point of a path, 3 px from the press, only starts the drag: travel counts
    // from there, with 220 px for the whole range.
    void drag (juce::Point<float> downAt, std::initializer_list<juce::Point<float>> path)
    {
        knob.mouseDown (mouseEvent (knob, downAt, downAt, false));
        for (auto at : path)
            knob.mouseDrag (mouseEvent (knob, at, downAt, true));
    }

    void releaseMouse (juce::Point<float> at) { knob.mouseUp (mouseEvent (knob, at, at, true)); }

    // Empties the undo history and returns how many steps that took. Undoing writes to the
    // parameters again, so a test reads its change counter first.
    int undoAll() { return halvex::test::undoAll (processor.undoManager); }
};
} // namespace

TEST_F (AutoReleaseLinkTest, DraggingToTheMinimumSwitchesAutoReleaseOnInsideTheSameUndoStep)
{
    ASSERT_FALSE (autoRelease.get());
    ASSERT_NEAR (releaseMs(), 80.0f, 0.01f);
    ChangeCounter switchChanges (autoRelease);

    // From y = 3 the pointer travels 220 px down, the full range, so the value ends at 0 whatever
    // it started from.
    drag ({ 32, 0 }, { { 32, 3 }, { 32, 3 + 220 } });
    EXPECT_EQ (release.getValue(), 0.0f);
    EXPECT_TRUE (autoRelease.get());
    EXPECT_EQ (knob.valueText(), "Auto");

    // Further down: already at the minimum, nothing more is written to the switch.
    knob.mouseDrag (mouseEvent (knob, { 32, 3 + 300 }, { 32, 0 }, true));
    releaseMouse ({ 32, 3 + 300 });
    EXPECT_EQ (switchChanges.changes, 1);

    EXPECT_EQ (undoAll(), 1);
    EXPECT_NEAR (releaseMs(), 80.0f, 0.01f);
    EXPECT_FALSE (autoRelease.get());
    EXPECT_NE (knob.valueText(), "Auto");
}

TEST_F (AutoReleaseLinkTest, MovingUpAgainSwitchesItOffOnceAndOnlyOnce)
{
    ChangeCounter switchChanges (autoRelease);

    drag ({ 32, 0 }, { { 32, 3 }, { 32, 3 + 220 } });
    EXPECT_TRUE (autoRelease.get());
    // Half the range below where the drag began is above the minimum again.
    knob.mouseDrag (mouseEvent (knob, { 32, 3 + 110 }, { 32, 0 }, true));
    EXPECT_NEAR (release.getValue(), release.getDefaultValue() - 0.5f, 1.0e-5f);
    EXPECT_FALSE (autoRelease.get());
    knob.mouseDrag (mouseEvent (knob, { 32, 3 + 80 }, { 32, 0 }, true));
    knob.mouseDrag (mouseEvent (knob, { 32, 3 + 40 }, { 32, 0 }, true));
    releaseMouse ({ 32, 3 + 40 });

    // One change for switching on at the minimum and one for switching off on the way up. The
    // moves to 80 and 40 px stay above the minimum and must not write again.
    EXPECT_EQ (switchChanges.changes, 2);
    EXPECT_FALSE (autoRelease.get());
    EXPECT_NE (knob.valueText(), "Auto");
    EXPECT_EQ (undoAll(), 1);
    EXPECT_NEAR (releaseMs(), 80.0f, 0.01f);
}

TEST_F (AutoReleaseLinkTest, KeysAndTypedValuesSwitchItTooAsOneUndoStepEach)
{
    // Home goes to the minimum, 250 ms lies above it and "-inf" means the minimum again, so the
    // switch goes on, off and on. Each input is a complete edit of its own, hence three steps.
    EXPECT_TRUE (knob.keyPressed (juce::KeyPress (juce::KeyPress::homeKey)));
    EXPECT_TRUE (autoRelease.get());
    EXPECT_TRUE (knob.applyText ("250 ms"));
    EXPECT_FALSE (autoRelease.get());
    EXPECT_TRUE (knob.applyText ("-inf"));
    EXPECT_TRUE (autoRelease.get());

    EXPECT_EQ (undoAll(), 3);
    EXPECT_FALSE (autoRelease.get());
    EXPECT_NEAR (releaseMs(), 80.0f, 0.01f);
}

TEST_F (AutoReleaseLinkTest, HostAutomationToTheMinimumReadsAutoWithoutSwitching)
{
    // Writes the parameter as a host would, bypassing the knob and its undo step. The text follows
    // the value, but the switch belongs to the user's edits.
    release.setValueNotifyingHost (0.0f);
    EXPECT_EQ (knob.valueText(), "Auto");
    EXPECT_FALSE (autoRelease.get());
    EXPECT_FALSE (processor.undoManager.canUndo());

    // Only the release decides the text: the switch on by other means doesn't make it "Auto".
    release.setValueNotifyingHost (0.5f);
    autoRelease.setValueNotifyingHost (1.0f);
    EXPECT_EQ (knob.valueText(), release.getText (0.5f, 32));
}

TEST_F (AutoReleaseLinkTest, CopyAndTheEntryUseTheTimeWhileTheKnobReadsAuto)
{
    knob.keyPressed (juce::KeyPress (juce::KeyPress::homeKey));
    ASSERT_EQ (knob.valueText(), "Auto");

    // Runs the menu item's action directly, without opening the menu. The clipboard must get the
    // release's real minimum of 1.00 ms and not the word "Auto".
    for (const auto& item : halvex::test::menuItems (knob.createMenu()))
        if (item.itemID == 3)
            item.action();
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), "1.00 ms");
}
