/*
 * Drives the switch by clicks, keys, accessibility actions and its setters, then compares the
 * selected index and the list of reported changes. The labels decide the behaviour: one label
 * switches between -1 and 0, the pair OFF and ON toggles on a click anywhere, and other sets
 * select by position. User input and setSelectedIndex report through onChange, while
 * setIndexWithoutNotification changes the selection silently, which is why the tests use it to set
 * their starting point.
 */
#include "framework/ui/tessel/SegmentSwitch.h"
#include "tests/framework/ui/InterfaceDriver.h"

#include <gtest/gtest.h>

namespace
{
using halvex::test::mouseEventAt;
using varnel::tessel::SegmentSwitch;

/** A switch of the given labels, 75 x 20, that records every onChange. */
struct RecordingSwitch
{
    SegmentSwitch widget;
    // Reported indices in order, so a test can tell a missing or repeated callback from a right
    // final selection.
    std::vector<int> changes;

    explicit RecordingSwitch (const juce::StringArray& labels) : widget (labels, "Dither")
    {
        widget.setSize (75, 20);
        // The callback captures this, so the object must stay where it was built for as long as
        // the widget can call it.
        widget.onChange = [this] (int index) { changes.push_back (index); };
    }

    void clickAt (float x)
    {
        // The press alone makes the selection, with no release needed. The height of 10 is the
        // middle of the 20-pixel widget, so only x matters to the tests.
        widget.mouseDown (mouseEventAt (widget, { x, 10.0f }, juce::ModifierKeys::leftButtonModifier));
    }
    // Returns whether the widget consumed the key, which is separate from whether the selection
    // changed.
    bool press (int key) { return widget.keyPressed (juce::KeyPress (key)); }
};

const juce::StringArray dither { "OFF", "24", "16", "NS" };

TEST (SegmentSwitch, StartsOnTheFirstSegmentOrOffWithASingleLabel)
{
    SegmentSwitch four (dither, "Dither");
    EXPECT_EQ (four.getSelectedIndex(), 0);
    EXPECT_EQ (four.getTitle(), "Dither");
    EXPECT_TRUE (four.getWantsKeyboardFocus());
    // The switch can take keyboard focus, but a click on it leaves the focus where it was.
    EXPECT_FALSE (four.getMouseClickGrabsKeyboardFocus());

    SegmentSwitch single ({ "Link" }, "Link");
    // With a single label, -1 means off and 0 means on.
    EXPECT_EQ (single.getSelectedIndex(), -1);
}

TEST (SegmentSwitch, AClickSelectsTheSegmentUnderIt)
{
    struct Case
    {
        float x;
        int expected;
    };
    // Four segments over 75 pixels are 18.75 wide, with borders at 18.75, 37.5 and 56.25. The
    // cases take the whole pixels on both sides of each border, such as 18 and 19, and both ends
    // of the widget.
    const Case cases[] = { { 0.0f, 0 },  { 18.0f, 0 }, { 19.0f, 1 }, { 37.0f, 1 },
                           { 38.0f, 2 }, { 56.0f, 2 }, { 57.0f, 3 }, { 74.0f, 3 } };

    for (const auto& c : cases)
    {
        RecordingSwitch s (dither);
        // Starts on another segment, because a click on the one already shown would report
        // nothing.
        s.widget.setIndexWithoutNotification (c.expected == 0 ? 1 : 0);
        s.clickAt (c.x);
        EXPECT_EQ (s.widget.getSelectedIndex(), c.expected) << c.x;
        EXPECT_EQ (s.changes, std::vector<int> { c.expected }) << c.x;
    }
}

TEST (SegmentSwitch, KeysCycleOnReturnAndClampOnTheArrows)
{
    struct Case
    {
        int from, key;
        bool consumed;
        int expected;
        std::vector<int> changes;
    };
    // Return steps forward and wraps, so 3 goes to 0, while the arrows stop at the ends. Up, down
    // and space are not consumed and leave both the selection and the list of changes alone.
    const Case cases[] = {
        { 3, juce::KeyPress::returnKey, true, 0, { 0 } }, { 1, juce::KeyPress::returnKey, true, 2, { 2 } },
        { 3, juce::KeyPress::rightKey, true, 3, { 3 } }, // clamped, and still reported
        { 0, juce::KeyPress::leftKey, true, 0, { 0 } },   { 2, juce::KeyPress::leftKey, true, 1, { 1 } },
        { 2, juce::KeyPress::rightKey, true, 3, { 3 } },  { 2, juce::KeyPress::upKey, false, 2, {} },
        { 2, juce::KeyPress::downKey, false, 2, {} },     { 2, juce::KeyPress::spaceKey, false, 2, {} },
    };

    for (const auto& c : cases)
    {
        RecordingSwitch s (dither);
        s.widget.setIndexWithoutNotification (c.from);
        EXPECT_EQ (s.press (c.key), c.consumed) << c.from << " " << c.key;
        EXPECT_EQ (s.widget.getSelectedIndex(), c.expected) << c.from << " " << c.key;
        EXPECT_EQ (s.changes, c.changes) << c.from << " " << c.key;
    }
}

TEST (SegmentSwitch, SelectingTheShownSegmentRunsNothing)
{
    RecordingSwitch s (dither);
    // Asking for the index already shown returns without a callback, whether it comes from code
    // or, as in the next line, from a click.
    s.widget.setSelectedIndex (0);
    s.clickAt (5.0f);
    EXPECT_TRUE (s.changes.empty());

    // Beyond the last segment while on it: clamped to the same index, yet reported.
    s.widget.setIndexWithoutNotification (3);
    // The requested 7 differs from the current 3, so it is not dropped as a repeat; it is then
    // clamped to 3 and reported. The right arrow on the last segment gives the same result.
    s.widget.setSelectedIndex (7);
    EXPECT_EQ (s.changes, std::vector<int> { 3 });
}

TEST (SegmentSwitch, AnOffOnPairTogglesOnAClickInEitherHalf)
{
    RecordingSwitch s ({ "OFF", "ON" });
    // The click lands on OFF, which is already selected, and still moves to ON: for this pair the
    // position is not used.
    s.clickAt (5.0f);
    EXPECT_EQ (s.widget.getSelectedIndex(), 1);
    s.clickAt (5.0f);
    EXPECT_EQ (s.widget.getSelectedIndex(), 0);
    s.clickAt (70.0f);
    EXPECT_EQ (s.widget.getSelectedIndex(), 1);
    s.clickAt (70.0f);
    EXPECT_EQ (s.widget.getSelectedIndex(), 0);
    EXPECT_EQ (s.changes, (std::vector<int> { 1, 0, 1, 0 }));

    // Any other pair of labels picks by position.
    RecordingSwitch pair ({ "A", "B" });
    // The first click selects the second half and reports 1; the second finds it already selected
    // and reports nothing.
    pair.clickAt (70.0f);
    pair.clickAt (70.0f);
    EXPECT_EQ (pair.changes, std::vector<int> { 1 });
}

TEST (SegmentSwitch, ASingleLabelSwitchesOnAndOff)
{
    RecordingSwitch s ({ "Link" });
    s.clickAt (10.0f);
    EXPECT_EQ (s.widget.getSelectedIndex(), 0);
    s.clickAt (60.0f);
    EXPECT_EQ (s.widget.getSelectedIndex(), -1);
    EXPECT_TRUE (s.press (juce::KeyPress::returnKey));
    EXPECT_EQ (s.widget.getSelectedIndex(), 0);
    // Arrows have no meaning with one label, so the key is left unconsumed and the list below
    // gains no fourth entry.
    EXPECT_FALSE (s.press (juce::KeyPress::rightKey));
    EXPECT_EQ (s.changes, (std::vector<int> { 0, -1, 0 }));

    // The silent setter clamps to the range of -1 to 0 here: 5 becomes 0 and -3 becomes -1.
    s.widget.setIndexWithoutNotification (5);
    EXPECT_EQ (s.widget.getSelectedIndex(), 0);
    s.widget.setIndexWithoutNotification (-3);
    EXPECT_EQ (s.widget.getSelectedIndex(), -1);
}

TEST (SegmentSwitch, ADisabledSwitchIgnoresTheUserButFollowsItsOwner)
{
    RecordingSwitch s (dither);
    s.widget.setEnabled (false);

    s.clickAt (74.0f);
    // A disabled switch still consumes its keys without acting on them, so they do not travel on
    // to a parent component.
    EXPECT_TRUE (s.press (juce::KeyPress::rightKey));
    EXPECT_TRUE (s.press (juce::KeyPress::returnKey));
    EXPECT_EQ (s.widget.getSelectedIndex(), 0);

    s.widget.setIndexWithoutNotification (2);
    EXPECT_EQ (s.widget.getSelectedIndex(), 2);
    EXPECT_TRUE (s.changes.empty());
}

TEST (SegmentSwitch, ManyLabelsReadAsAComboBoxWithTheLabelAsValue)
{
    RecordingSwitch s (dither);
    // Created once and kept for the whole test, so the later checks show that it reads the
    // widget's current state. It is declared after the switch and therefore destroyed before it.
    const auto handler = s.widget.createAccessibilityHandler();

    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::comboBox);
    ASSERT_NE (handler->getValueInterface(), nullptr);
    EXPECT_TRUE (handler->getValueInterface()->isReadOnly());
    EXPECT_EQ (handler->getValueInterface()->getCurrentValueAsString(), "OFF");

    s.widget.setIndexWithoutNotification (3);
    // The value follows the selection even when the change was silent.
    EXPECT_EQ (handler->getValueInterface()->getCurrentValueAsString(), "NS");
    // The press action behaves like the return key: it steps on from the last segment, wraps to 0
    // and reports the change.
    EXPECT_TRUE (handler->getActions().invoke (juce::AccessibilityActionType::press));
    EXPECT_EQ (s.widget.getSelectedIndex(), 0);
    EXPECT_EQ (s.changes, std::vector<int> { 0 });
}

TEST (SegmentSwitch, OneOrTwoLabelsReadAsAToggleCheckedOnTheLastSegment)
{
    struct Case
    {
        juce::StringArray labels;
        // The index at the start, which reads as unchecked, and the index after one press, which
        // reads as checked.
        int first, second;
    };
    // The pair A and B is included because the press action toggles it too, although clicks on it
    // select by position.
    const Case cases[] = { { { "Link" }, -1, 0 }, { { "OFF", "ON" }, 0, 1 }, { { "A", "B" }, 0, 1 } };

    for (const auto& c : cases)
    {
        RecordingSwitch s (c.labels);
        const auto handler = s.widget.createAccessibilityHandler();
        EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::toggleButton);
        EXPECT_EQ (handler->getValueInterface(), nullptr);

        EXPECT_TRUE (handler->getCurrentState().isCheckable());
        // Checked means that the last segment is selected: index 0 for the single label, index 1
        // for a pair. Each case starts one step before that.
        EXPECT_FALSE (handler->getCurrentState().isChecked());
        EXPECT_TRUE (handler->getCurrentState().isFocusable());

        handler->getActions().invoke (juce::AccessibilityActionType::press);
        EXPECT_EQ (s.widget.getSelectedIndex(), c.second);
        EXPECT_TRUE (handler->getCurrentState().isChecked());

        // A second press must return to the starting index, which for the single label is -1 and
        // not 0.
        handler->getActions().invoke (juce::AccessibilityActionType::press);
        EXPECT_EQ (s.widget.getSelectedIndex(), c.first);
        EXPECT_FALSE (handler->getCurrentState().isChecked());
    }
}
} // namespace
