/*
 * Drives a dropdown by keys, menu, pointer and accessibility interface and checks what reaches the
 * parameter bound to it. An attachment fills the dropdown's hooks, through which it gets its text
 * and menu and passes on a selection; without them it shows nothing. The attachment has to be kept
 * alive while the dropdown is used, since its end clears the hooks. A gesture log and the
 * processor's undo manager show how a choice was written. The base fixture needs no window, and a
 * derived one puts the same dropdown on the desktop for menus and focus.
 */
#include "framework/ui/Help.h"
#include "framework/ui/tessel/ChoiceAttachment.h"
#include "framework/ui/tessel/GlassDropdown.h"
#include "product/engine/TarvoProcessor.h"
#include "tests/framework/ui/InterfaceDriver.h"

#include <gtest/gtest.h>

namespace
{
using halvex::test::menuItems;

/** Counts the gestures and value changes a parameter sends. */
struct GestureLog : juce::AudioProcessorParameter::Listener
{
    int begins = 0, ends = 0, changes = 0;

    void parameterValueChanged (int, float) override { ++changes; }
    // The conditional yields the counter itself, not a copy, so the increment lands in the chosen
    // field: `begins` when a gesture starts, `ends` when it stops.
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }
};

class GlassDropdownTest : public ::testing::Test
{
protected:
    // Must stay the first member: the two references below are looked up in it, and it has to
    // outlive the dropdown and the log.
    tarvo::TarvoProcessor processor;
    juce::AudioParameterChoice& truePeak = choiceParameter (tarvo::ids::oversampling);
    juce::AudioParameterChoice& style = choiceParameter (tarvo::ids::style);
    varnel::tessel::GlassDropdown dropdown;
    GestureLog log;

    GlassDropdownTest() { dropdown.setBounds (0, 0, 93, 24); }
    // The destructor body runs before the members are destroyed, so the parameter lets go of the
    // log while both exist. Removing a listener that was not added does nothing, so tests that
    // skip the logging are fine.
    ~GlassDropdownTest() override { truePeak.removeListener (&log); }

    // The id has to name a choice parameter, as a failed cast would be dereferenced. It is called
    // from member initialisers, so it may use nothing but the processor.
    juce::AudioParameterChoice& choiceParameter (const char* id)
    {
        return *dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter (id));
    }

    /** Binds the dropdown to True Peak (choices Off, 2x, 4x, 8x, 16x; 4x by default) and starts logging. */
    std::unique_ptr<varnel::tessel::ChoiceAttachment> attachTruePeak()
    {
        auto attachment =
            std::make_unique<varnel::tessel::ChoiceAttachment> (dropdown, truePeak, nullptr, juce::StringArray());
        // Added once the attachment is built, so anything sent while binding is not counted.
        truePeak.addListener (&log);
        return attachment;
    }

    // One description is listed for each transaction that can be undone, so the size is the number
    // of undo steps, and it falls again after an undo.
    int undoSteps() { return processor.undoManager.getUndoDescriptions().size(); }
};

TEST_F (GlassDropdownTest, ClickOpensTheMenuWithoutTakingTheFocus)
{
    EXPECT_TRUE (dropdown.getWantsKeyboardFocus());
    // This checks the setting; the desktop test below sends a real click and looks at where the
    // focus ends up.
    EXPECT_FALSE (dropdown.getMouseClickGrabsKeyboardFocus());
    EXPECT_EQ (dropdown.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

TEST_F (GlassDropdownTest, HoverFollowsThePointer)
{
    EXPECT_FALSE (dropdown.isHovered());
    // The handlers are called directly with made-up events, so no window or real pointer is
    // involved.
    dropdown.mouseEnter (halvex::test::mouseEventAt (dropdown, { 5.0f, 5.0f }));
    EXPECT_TRUE (dropdown.isHovered());
    dropdown.mouseExit (halvex::test::mouseEventAt (dropdown, { 5.0f, 5.0f }));
    EXPECT_FALSE (dropdown.isHovered());
}

TEST_F (GlassDropdownTest, WithoutHooksItShowsNothingAndIgnoresArrowKeys)
{
    // Returning false lets JUCE offer the key to the parent components, so an unbound dropdown
    // does not swallow arrows.
    for (const auto key :
         { juce::KeyPress::leftKey, juce::KeyPress::rightKey, juce::KeyPress::upKey, juce::KeyPress::downKey })
        EXPECT_FALSE (dropdown.keyPressed (juce::KeyPress (key)));

    dropdown.showMenu();
    EXPECT_EQ (halvex::test::openMenuCount(), 0);

    const auto handler = dropdown.createAccessibilityHandler();
    EXPECT_EQ (handler->getValueInterface()->getCurrentValueAsString(), "");
}

TEST_F (GlassDropdownTest, KeysStepOneChoiceAndStopAtTheEnds)
{
    auto attachment = attachTruePeak();
    // The table below starts from this index, 4x.
    ASSERT_EQ (truePeak.getIndex(), 2);

    struct Step
    {
        int key;
        bool consumed;
        int expectedIndex;
        int expectedUndoSteps;
    };
    // Each row continues from the one before. Right and down raise the index, left and up lower
    // it: 2 to 3 to 4 makes two undo steps, two more presses at 4 add none, and left then gives
    // index 3 with a third step. Tab is not consumed, which leaves it free for moving the focus.
    const Step steps[] = {
        { juce::KeyPress::rightKey, true, 3, 1 }, { juce::KeyPress::downKey, true, 4, 2 },
        { juce::KeyPress::rightKey, true, 4, 2 }, // at the end: consumed, nothing written
        { juce::KeyPress::downKey, true, 4, 2 },  { juce::KeyPress::leftKey, true, 3, 3 },
        { juce::KeyPress::upKey, true, 2, 4 },    { juce::KeyPress::upKey, true, 1, 5 },
        { juce::KeyPress::upKey, true, 0, 6 },    { juce::KeyPress::leftKey, true, 0, 6 },
        { juce::KeyPress::upKey, true, 0, 6 },    { 'a', false, 0, 6 },
        { juce::KeyPress::tabKey, false, 0, 6 },
    };

    for (const auto& step : steps)
    {
        // The log counts up over the whole test, so a step is judged by the difference.
        const auto gesturesBefore = log.begins;
        const auto indexBefore = truePeak.getIndex();
        EXPECT_EQ (dropdown.keyPressed (juce::KeyPress (step.key)), step.consumed) << step.key;
        EXPECT_EQ (truePeak.getIndex(), step.expectedIndex) << step.key;
        EXPECT_EQ (undoSteps(), step.expectedUndoSteps) << step.key;
        // A press that moves the index opens exactly one gesture; a consumed press at an end opens
        // none.
        EXPECT_EQ (log.begins - gesturesBefore, indexBefore != step.expectedIndex ? 1 : 0) << step.key;
    }
    EXPECT_EQ (log.begins, log.ends);

    // Each step undoes on its own.
    processor.undoManager.undo();
    // The sixth and last step went from 1 to 0, so a single undo gives 1 and not the starting
    // index 2.
    EXPECT_EQ (truePeak.getIndex(), 1);
}

TEST_F (GlassDropdownTest, DisabledDropdownTakesNoKeysAndOpensNoMenu)
{
    auto attachment = attachTruePeak();
    dropdown.setEnabled (false);

    EXPECT_FALSE (dropdown.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    // Return is tried as well as an arrow because it takes another path: it would open the menu.
    EXPECT_FALSE (dropdown.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    dropdown.showMenu();
    EXPECT_EQ (halvex::test::openMenuCount(), 0);
    EXPECT_EQ (truePeak.getIndex(), 2);
}

TEST_F (GlassDropdownTest, MenuListsTheChoicesWithTheCurrentOneTicked)
{
    auto attachment = attachTruePeak();

    juce::PopupMenu menu;
    // Calls the hook directly, which fills the menu without showing it.
    dropdown.buildMenu (menu);
    const auto items = menuItems (menu);

    const juce::StringArray expected { "Off", "2x", "4x", "8x", "16x" };
    ASSERT_EQ (items.size(), (size_t) expected.size());
    for (int i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (items[(size_t) i].text, expected[i]);
        EXPECT_TRUE (items[(size_t) i].isEnabled);
        // Index 2 is 4x, the parameter's default, so exactly one of the five is ticked.
        EXPECT_EQ (items[(size_t) i].isTicked, i == 2);
        EXPECT_TRUE (items[(size_t) i].action != nullptr);
    }

    EXPECT_EQ (dropdown.getText(), "4x");
    EXPECT_EQ (dropdown.getCount(), 5);
    EXPECT_EQ (dropdown.getTitle(), "True Peak");
}

TEST_F (GlassDropdownTest, ChoosingFromTheMenuIsOneCompleteGestureAndOneUndoStep)
{
    auto attachment = attachTruePeak();

    juce::PopupMenu menu;
    dropdown.buildMenu (menu);
    // Runs the action of "16x" as picking it would.
    menuItems (menu)[4].action();

    EXPECT_EQ (truePeak.getIndex(), 4);
    EXPECT_EQ (log.begins, 1);
    EXPECT_EQ (log.ends, 1);
    EXPECT_EQ (undoSteps(), 1);

    // The jump from 2 to 4 is a single transaction, so undo returns to 2 without passing 3.
    processor.undoManager.undo();
    EXPECT_EQ (truePeak.getIndex(), 2);
    processor.undoManager.redo();
    EXPECT_EQ (truePeak.getIndex(), 4);
}

TEST_F (GlassDropdownTest, ChoosingTheTickedItemStillSendsAGestureButMakesNoUndoStep)
{
    auto attachment = attachTruePeak();

    juce::PopupMenu menu;
    dropdown.buildMenu (menu);
    menuItems (menu)[2].action();

    EXPECT_EQ (truePeak.getIndex(), 2);
    EXPECT_EQ (log.begins, 1);
    EXPECT_EQ (log.ends, 1);
    // The value is sent again inside the gesture even though the index stays at 2, while the undo
    // history records nothing.
    EXPECT_EQ (log.changes, 1);
    EXPECT_EQ (undoSteps(), 0);
}

TEST_F (GlassDropdownTest, MenuItemsDoNothingOnceTheDropdownIsGone)
{
    // Held by pointer, unlike the fixture's dropdown, so the test can destroy it while its menu
    // items and attachment live on.
    auto owned = std::make_unique<varnel::tessel::GlassDropdown>();
    // Becomes null when the component is deleted, which confirms below that nothing else kept it
    // alive.
    juce::Component::SafePointer<varnel::tessel::GlassDropdown> watch (owned.get());
    auto attachment =
        std::make_unique<varnel::tessel::ChoiceAttachment> (*owned, truePeak, nullptr, juce::StringArray());
    truePeak.addListener (&log);

    juce::PopupMenu menu;
    owned->buildMenu (menu);
    const auto items = menuItems (menu);

    owned.reset();
    ASSERT_EQ (watch, nullptr);
    // The attachment and the parameter still exist here, so the action itself has to notice that
    // its dropdown is gone. Item 0 would set "Off", so an index still at 2 proves that nothing was
    // written.
    items[0].action();
    EXPECT_EQ (truePeak.getIndex(), 2);

    // The attachment going first leaves the dropdown without hooks, so its items stay harmless too.
    owned = std::make_unique<varnel::tessel::GlassDropdown>();
    // The new attachment is built before the assignment destroys the old one. The old one's
    // dropdown is already gone, so an attachment must be able to end without its dropdown.
    attachment = std::make_unique<varnel::tessel::ChoiceAttachment> (*owned, truePeak, nullptr, juce::StringArray());
    juce::PopupMenu second;
    owned->buildMenu (second);
    const auto laterItems = menuItems (second);

    attachment.reset();
    laterItems[0].action();
    EXPECT_EQ (truePeak.getIndex(), 2);
    // Any hook still set would make this true. A leftover hook could reach into the destroyed
    // attachment.
    EXPECT_FALSE (owned->getText || owned->onSelect || owned->buildMenu);
    EXPECT_FALSE (owned->keyPressed (juce::KeyPress (juce::KeyPress::leftKey)));

    // The log has listened since before the first menu was built, so this covers both orders of
    // destruction.
    EXPECT_EQ (log.begins, 0);
}

TEST_F (GlassDropdownTest, HelpFollowsTheChoiceAndAChoiceWithoutHelpKeepsTheLast)
{
    // Entries match the choices by index.
    const juce::StringArray help { "Transparent help", "Punchy help", "Loud help" }; // none for Safe
    varnel::tessel::ChoiceAttachment attachment (dropdown, style, nullptr, help);

    EXPECT_EQ (varnel::findHelp (&dropdown), "Transparent help");
    EXPECT_EQ (dropdown.getDescription(), "Transparent help");
    EXPECT_EQ (dropdown.getTitle(), "Style");

    dropdown.onSelect (2);
    EXPECT_EQ (varnel::findHelp (&dropdown), "Loud help");

    // Index 3 lies past the three help texts, so the text of index 2 stays while the parameter
    // itself moves on.
    dropdown.onSelect (3);
    EXPECT_EQ (style.getIndex(), 3);
    EXPECT_EQ (varnel::findHelp (&dropdown), "Loud help");

    // A change from elsewhere (host, undo, preset) updates the help as well.
    style.setValueNotifyingHost (style.convertTo0to1 (1.0f));
    EXPECT_EQ (varnel::findHelp (&dropdown), "Punchy help");
    EXPECT_EQ (dropdown.getText(), "Punchy");
}

TEST_F (GlassDropdownTest, AccessibilityIsAComboBoxWithTheChoiceAsItsValue)
{
    auto attachment = attachTruePeak();
    // Created directly because JUCE gives out a component's own handler only once it is in a
    // window.
    const auto owned = dropdown.createAccessibilityHandler();
    auto* handler = owned.get();

    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::comboBox);
    EXPECT_EQ (handler->getTitle(), "True Peak");
    auto* value = handler->getValueInterface();
    ASSERT_NE (value, nullptr);
    EXPECT_TRUE (value->isReadOnly());
    EXPECT_EQ (value->getCurrentValueAsString(), "4x");

    // The interface is read-only, so writing even a valid choice must leave the index at 2.
    value->setValueAsString ("16x");
    EXPECT_EQ (truePeak.getIndex(), 2);

    dropdown.onSelect (0);
    // The same interface object now reports the new choice, so it reads the text when asked and
    // keeps no copy.
    EXPECT_EQ (value->getCurrentValueAsString(), "Off");
    EXPECT_TRUE (handler->getActions().contains (juce::AccessibilityActionType::press));
}

/** The dropdown in a real focused window, for what needs the desktop: menus and focus. */
class GlassDropdownOnDesktop : public GlassDropdownTest
{
protected:
    // Destroyed before the base fixture's dropdown. A JUCE parent detaches its children without
    // deleting them, so the dropdown outlives its parent unharmed.
    halvex::test::DesktopHost host;

    GlassDropdownOnDesktop()
    {
        host.addAndMakeVisible (dropdown);
        dropdown.setBounds (20, 20, 93, 24);
    }

    // Tests may end with a menu open. This body runs before the host and the dropdown are
    // destroyed, so no menu is left over for the next test.
    ~GlassDropdownOnDesktop() override { halvex::test::dismissMenus(); }
};

TEST_F (GlassDropdownOnDesktop, ReturnAndTheAccessibilityPressOpenTheMenu)
{
    auto attachment = attachTruePeak();
    ASSERT_EQ (halvex::test::openMenuCount(), 0);

    EXPECT_TRUE (dropdown.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (halvex::test::openMenuCount(), 1);
    // Closed so that the count of one below must come from the accessibility press.
    halvex::test::dismissMenus();

    ASSERT_TRUE (dropdown.getAccessibilityHandler()->getActions().invoke (juce::AccessibilityActionType::press));
    EXPECT_EQ (halvex::test::openMenuCount(), 1);
    // Opening the menu twice and dismissing it once has chosen nothing.
    EXPECT_EQ (truePeak.getIndex(), 2);
}

TEST_F (GlassDropdownOnDesktop, AClickOpensTheMenuAndLeavesTheFocusWhereItWas)
{
    ASSERT_TRUE (host.isReady());
    auto attachment = attachTruePeak();

    auto* peer = host.getPeer();
    // The bounds are relative to the host, so the press goes to (66, 32), the middle of the
    // dropdown at 20, 20.
    const auto where = dropdown.getBounds().getCentre().toFloat();
    halvex::test::sendToPeer (*peer, where, juce::ModifierKeys::leftButtonModifier);

    EXPECT_EQ (halvex::test::openMenuCount(), 1);
    EXPECT_FALSE (dropdown.hasKeyboardFocus (false));
    EXPECT_TRUE (host.hasKeyboardFocus (false));

    // Sends the pointer again without a button, so the press does not stay held after this test.
    halvex::test::sendToPeer (*peer, where);
}

TEST_F (GlassDropdownOnDesktop, OnlyAFocusedDropdownDrawsTheFocusOutline)
{
    ASSERT_TRUE (host.isReady());
    auto attachment = attachTruePeak();

    // The outline runs along the edge, over the well's dark rim.
    const auto edgeBrightness = [this]
    {
        const auto snapshot = dropdown.createComponentSnapshot (dropdown.getLocalBounds(), true, 2.0f);
        // At scale 2 the 93 by 24 dropdown is 186 by 48 pixels. Pixel (93, 1) is in the second
        // row, halfway along the top edge, away from the corners and the text.
        return snapshot.getPixelAt (snapshot.getWidth() / 2, 1).getBrightness();
    };

    const auto unfocused = edgeBrightness();
    dropdown.grabKeyboardFocus();
    ASSERT_TRUE (dropdown.hasKeyboardFocus (false));
    const auto focused = edgeBrightness();

    // The gap between the two limits leaves room for small changes of colour while still telling
    // the rim from the outline.
    EXPECT_LT (unfocused, 0.2f);
    EXPECT_GT (focused, 0.8f);
}
} // namespace
