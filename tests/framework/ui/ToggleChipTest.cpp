/*
 * Checks a toggle chip in two settings: on its own, where the chip holds its state and reports
 * changes through a hook, and bound to the processor's bypass parameter, where state and undo
 * history live in the processor. Input goes directly to the chip's handlers, and animation is
 * driven by calling advanceFrame with made-up times, so no test waits for a real clock. The checks
 * separate the logical state, which changes at once, from the eased value that follows it frame by
 * frame.
 */
#include "framework/ui/ToggleChip.h"

#include "product/engine/TarvoProcessor.h"
#include "tests/support/MouseEvents.h"

#include <gtest/gtest.h>

namespace
{
using halvex::test::clickThroughHandlers;

// Lies inside both fixtures' chips, which are 84 by 22 and 96 by 22.
const juce::Point<float> middle { 40.0f, 11.0f };

struct ToggleChipTest : ::testing::Test
{
    ToggleChipTest()
    {
        chip.setSize (84, 22);
        chip.onToggle = [this] (bool on) { toggles.push_back (on); };
    }

    // The null parameter leaves this chip unbound.
    varnel::ToggleChip chip { "Delta", nullptr, nullptr };
    std::vector<bool> toggles;
};

struct BoundChipTest : ::testing::Test
{
    BoundChipTest() { chip.setSize (96, 22); }

    juce::RangedAudioParameter& bypass() { return *processor.bypassParameter; }

    // Must be declared before the chip, whose initialiser reads the parameter from it; it is then
    // also destroyed after the chip.
    tarvo::TarvoProcessor processor;
    // As the editor shell binds it: the processor's gesture listener records the undo steps.
    varnel::ToggleChip chip { "Bypass", processor.bypassParameter, nullptr };
};
} // namespace

TEST_F (ToggleChipTest, AClickTogglesAndRunsTheHookAfterTheStateChanged)
{
    // Replaces the fixture's hook, so it has to record the value itself for the check below.
    chip.onToggle = [this] (bool on)
    {
        EXPECT_EQ (chip.on, on);
        toggles.push_back (on);
    };

    clickThroughHandlers (chip, middle, middle);
    clickThroughHandlers (chip, middle, middle);
    EXPECT_EQ (toggles, (std::vector<bool> { true, false }));
    EXPECT_FALSE (chip.on);
}

TEST_F (ToggleChipTest, SetOnShowsTheStateWithoutRunningTheHook)
{
    chip.setOn (true);
    EXPECT_TRUE (chip.on);
    // Only the target is checked: the eased value does not move until a frame advances.
    EXPECT_FLOAT_EQ (chip.onAnim.target, 1.0f);
    EXPECT_TRUE (toggles.empty());
}

TEST_F (ToggleChipTest, AltClickRunsTheAltHookInsteadOfToggling)
{
    int altClicks = 0;
    chip.onAltClick = [&] { ++altClicks; };
    clickThroughHandlers (chip, middle, middle, juce::ModifierKeys::altModifier);
    EXPECT_EQ (altClicks, 1);
    EXPECT_FALSE (chip.on);
    EXPECT_TRUE (toggles.empty());

    clickThroughHandlers (chip, middle, middle);
    EXPECT_EQ (altClicks, 1);
    EXPECT_TRUE (chip.on);
}

TEST_F (ToggleChipTest, AltClickWithoutAnAltHookToggles)
{
    clickThroughHandlers (chip, middle, middle, juce::ModifierKeys::altModifier);
    EXPECT_TRUE (chip.on);
    EXPECT_EQ (toggles, (std::vector<bool> { true }));
}

TEST_F (ToggleChipTest, IgnoresReleasesOutsideAndClicksWhileDisabled)
{
    // For a width of 84 the valid x positions end before 84, so this release is just past the
    // right edge; the next one is just above the top.
    clickThroughHandlers (chip, middle, { 84.0f, 11.0f });
    clickThroughHandlers (chip, middle, { 40.0f, -1.0f });
    EXPECT_TRUE (toggles.empty());

    chip.setEnabled (false);
    clickThroughHandlers (chip, middle, middle);
    // A disabled chip still consumes Return, so the key is not passed on, but nothing toggles.
    EXPECT_TRUE (chip.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (toggles.empty());

    chip.setEnabled (true);
    clickThroughHandlers (chip, middle, { 0.0f, 21.0f }); // the last pixel row is inside
    EXPECT_EQ (toggles, (std::vector<bool> { true }));
}

TEST_F (ToggleChipTest, ReturnTogglesAndOtherKeysPassOn)
{
    EXPECT_TRUE (chip.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_FALSE (chip.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_EQ (toggles, (std::vector<bool> { true }));
    EXPECT_TRUE (chip.getWantsKeyboardFocus());
    EXPECT_FALSE (chip.getMouseClickGrabsKeyboardFocus());
}

TEST_F (ToggleChipTest, IsAnAccessibleToggleButtonThatReportsItsState)
{
    chip.addToDesktop (0); // JUCE hands out handlers only for components in a window
    auto* handler = chip.getAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::toggleButton);
    EXPECT_EQ (handler->getTitle(), "Delta");
    EXPECT_TRUE (handler->getCurrentState().isCheckable());
    EXPECT_FALSE (handler->getCurrentState().isChecked());

    // The accessibility press takes the same route as a click, so the hook runs too.
    EXPECT_TRUE (handler->getActions().invoke (juce::AccessibilityActionType::press));
    EXPECT_TRUE (chip.on);
    EXPECT_TRUE (handler->getCurrentState().isChecked());
    EXPECT_EQ (toggles, (std::vector<bool> { true }));

    // The same handler is asked again, so it has to read the chip's live state and not a copy from
    // its creation.
    chip.setOn (false);
    EXPECT_FALSE (handler->getCurrentState().isChecked());
}

TEST_F (ToggleChipTest, EasesInOverAboutSeventyMillisecondsWhenSetOnAfterCreation)
{
    chip.setOn (true);
    EXPECT_FLOAT_EQ (chip.onAnim.current, 0.0f);

    double now = 100.0;
    chip.advanceFrame (now); // the first frame steps 1/60 s
    // One frame is 16.7 ms against a time constant of 70 ms, which gives about 0.21.
    EXPECT_NEAR (chip.onAnim.current, 1.0f - std::exp (-1000.0f / 60.0f / 70.0f), 1e-5f);

    for (int frame = 0; frame < 3; ++frame)
        chip.advanceFrame (now += 1.0 / 60.0);
    // Exponential steps multiply, so four equal frames land where a single step of 66.7 ms would.
    EXPECT_NEAR (chip.onAnim.current, 1.0f - std::exp (-4000.0f / 60.0f / 70.0f), 1e-4f); // ~0.61 at 67 ms

    // After two more seconds the remainder is far below float precision, so the value compares
    // equal to 1.
    for (int frame = 0; frame < 120; ++frame)
        chip.advanceFrame (now += 1.0 / 60.0);
    EXPECT_FLOAT_EQ (chip.onAnim.current, 1.0f);
}

TEST_F (ToggleChipTest, HoverEasesInOnlyWhileEnabled)
{
    chip.mouseEnter (halvex::test::mouseEventAt (chip, middle));
    EXPECT_FLOAT_EQ (chip.hoverAnim.target, 1.0f);
    chip.mouseExit (halvex::test::mouseEventAt (chip, middle));
    EXPECT_FLOAT_EQ (chip.hoverAnim.target, 0.0f);

    chip.setEnabled (false);
    chip.mouseEnter (halvex::test::mouseEventAt (chip, middle));
    EXPECT_FLOAT_EQ (chip.hoverAnim.target, 0.0f);
}

TEST_F (BoundChipTest, OpensFullyInTheParametersStateWithoutEasing)
{
    EXPECT_FALSE (chip.on);

    bypass().setValueNotifyingHost (1.0f);
    // Built only after the parameter is on, because the starting state is what is being tested.
    varnel::ToggleChip openedOn ("Bypass", processor.bypassParameter, nullptr);
    EXPECT_TRUE (openedOn.on);
    EXPECT_FLOAT_EQ (openedOn.onAnim.current, 1.0f);
}

TEST_F (BoundChipTest, AClickIsOneUndoStepAndUndoEasesTheChipBack)
{
    clickThroughHandlers (chip, middle, middle);
    EXPECT_GE (bypass().getValue(), 0.5f);
    EXPECT_TRUE (chip.on);
    ASSERT_TRUE (processor.undoManager.canUndo());

    processor.undoManager.undo();
    EXPECT_LT (bypass().getValue(), 0.5f);
    EXPECT_FALSE (chip.on);
    EXPECT_FLOAT_EQ (chip.onAnim.target, 0.0f);
    // If the click had recorded a second transaction, one undo would leave something to undo here.
    EXPECT_FALSE (processor.undoManager.canUndo()) << "the click was a single transaction";

    processor.undoManager.redo();
    EXPECT_TRUE (chip.on);
}

TEST_F (BoundChipTest, FollowsChangesMadeElsewhere)
{
    // No message loop runs before the checks, so the chip has to follow within this call.
    bypass().setValueNotifyingHost (1.0f);
    EXPECT_TRUE (chip.on);
    EXPECT_FLOAT_EQ (chip.onAnim.target, 1.0f);
    EXPECT_FLOAT_EQ (chip.onAnim.current, 0.0f); // animates toward it, frame by frame

    bypass().setValueNotifyingHost (0.0f);
    EXPECT_FALSE (chip.on);
}
