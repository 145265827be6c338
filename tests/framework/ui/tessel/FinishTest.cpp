/*
 * Pins the colours of the two finishes, the way a finish is read from the state tree, and the menu
 * that writes it there. The stored property links the parts: a menu action writes 1 for purple or
 * 0 for black, and the reader turns the property back into a finish. The menu tests share a
 * fixture that holds a processor's state tree, builds a new menu from it on request and counts the
 * callback's runs.
 */
#include "framework/processor/StateKeys.h"
#include "framework/ui/tessel/Finish.h"
#include "product/engine/TarvoProcessor.h"
#include "tests/framework/ui/InterfaceDriver.h"

#include <gtest/gtest.h>

namespace
{
using varnel::tessel::Finish;

TEST (Finish, ColourSetsFollowTheTablesAndUnknownFinishesGetBlack)
{
    const auto& black = varnel::tessel::finishColours (Finish::black);
    const auto& purple = varnel::tessel::finishColours (Finish::purple);

    EXPECT_EQ (black[varnel::tessel::grainStart].getARGB(), 0xFF18181Bu);
    EXPECT_EQ (black[varnel::tessel::sheen].getARGB(), 0xFFE8EAF0u);
    EXPECT_EQ (black[varnel::tessel::wellBottom].getARGB(), 0xFF141416u);
    EXPECT_EQ (purple[varnel::tessel::grainStart].getARGB(), 0xFF201940u);
    EXPECT_EQ (purple[varnel::tessel::sheenSecond].getARGB(), 0xFFAAC3FFu);
    EXPECT_EQ (purple[varnel::tessel::screwDark].getARGB(), 0xFF0D0B18u);
    EXPECT_EQ (purple[varnel::tessel::wellBottom].getARGB(), 0xFF141127u);

    // Comparing addresses shows that values outside the two finishes get the black set itself, not
    // a copy or an out-of-range read.
    EXPECT_EQ (&varnel::tessel::finishColours (static_cast<Finish> (2)), &black);
    EXPECT_EQ (&varnel::tessel::finishColours (static_cast<Finish> (-1)), &black);
}

TEST (Finish, StoredValueOneOrNothingIsPurpleAndAnythingElseBlack)
{
    struct Case
    {
        juce::var stored;
        Finish expected;
    };
    // A number counts as purple if it equals 1, whatever its type: 1.0 passes, but 1.5 is not cut
    // down to 1. Text that is no number gives black, not the purple of a missing value.
    const Case cases[] = { { juce::var(), Finish::purple },
                           { 1, Finish::purple },
                           { 1.0, Finish::purple },
                           { 0, Finish::black },
                           { 2, Finish::black },
                           { -1, Finish::black },
                           { 1.5, Finish::black },
                           { "abc", Finish::black } };

    for (const auto& c : cases)
    {
        juce::ValueTree state (varnel::keys::state);
        // The void case leaves the property out altogether, so it tests a state that has no finish
        // stored.
        if (! c.stored.isVoid())
            state.setProperty (varnel::keys::tesselFinish, c.stored, nullptr);

        EXPECT_EQ (varnel::tessel::finishFromState (state), c.expected) << c.stored.toString();
    }
}

class FinishMenu : public ::testing::Test
{
protected:
    tarvo::TarvoProcessor processor;
    // A ValueTree is a handle to shared data, so what the tests write here reaches the processor's
    // own state.
    juce::ValueTree state = processor.parameters.state;
    int callbacks = 0;

    /** The "Colour" submenu's items, after checking where the submenu sits. */
    std::vector<juce::PopupMenu::Item> colourItems()
    {
        juce::PopupMenu menu;
        varnel::tessel::addFinishMenu (menu, state, [this] { ++callbacks; });

        const auto top = halvex::test::menuItems (menu);
        EXPECT_EQ (top.size(), 1u);
        EXPECT_EQ (top.front().text, "Colour");
        EXPECT_TRUE (top.front().isEnabled);
        EXPECT_NE (top.front().subMenu, nullptr);
        // The items are returned by value, so callers can run their actions after the local menu
        // is gone.
        return halvex::test::menuItems (*top.front().subMenu);
    }
};

TEST_F (FinishMenu, ListsPurpleThenBlackWithTheStoredFinishTicked)
{
    struct Case
    {
        juce::var stored;
        bool purpleTicked;
    };
    const Case cases[] = { { juce::var(), true }, { 1, true }, { 0, false }, { 2, false } };

    for (const auto& c : cases)
    {
        // The cases share one tree, so the property has to be removed explicitly to get the
        // "nothing stored" case.
        if (c.stored.isVoid())
            state.removeProperty (varnel::keys::tesselFinish, nullptr);
        else
            state.setProperty (varnel::keys::tesselFinish, c.stored, nullptr);

        // Built after the property is set, so the ticks belong to this case.
        const auto items = colourItems();
        ASSERT_EQ (items.size(), 2u);
        EXPECT_EQ (items[0].text, "Purple");
        EXPECT_EQ (items[1].text, "Black");
        EXPECT_EQ (items[0].isTicked, c.purpleTicked) << c.stored.toString();
        EXPECT_EQ (items[1].isTicked, ! c.purpleTicked) << c.stored.toString();
        EXPECT_TRUE (items[0].isEnabled && items[1].isEnabled);
    }
}

TEST_F (FinishMenu, ChoosingWritesTheStateWithoutUndoThenRunsTheCallback)
{
    // Without an empty history here, the check at the end would say nothing about the menu's
    // writes.
    ASSERT_FALSE (processor.undoManager.canUndo());

    auto items = colourItems();
    items[1].action();
    EXPECT_EQ (state[varnel::keys::tesselFinish], juce::var (0));
    EXPECT_EQ (callbacks, 1);

    // A new menu is needed to see the tick move; the items fetched earlier are copies from before
    // the choice.
    items = colourItems();
    EXPECT_TRUE (items[1].isTicked);
    items[0].action();
    EXPECT_EQ (state[varnel::keys::tesselFinish], juce::var (1));
    EXPECT_EQ (callbacks, 2);

    // The ticked entry again: written (unchanged) and the callback still runs.
    colourItems()[0].action();
    EXPECT_EQ (state[varnel::keys::tesselFinish], juce::var (1));
    EXPECT_EQ (callbacks, 3);

    // Three writes have gone through the menu by now, and none of them left anything to undo.
    EXPECT_FALSE (processor.undoManager.canUndo());
}

TEST_F (FinishMenu, ItemsStillWorkWithoutACallback)
{
    juce::PopupMenu menu;
    // With a null callback the action must still store the finish and must not call the empty
    // function.
    varnel::tessel::addFinishMenu (menu, state, nullptr);
    const auto items = halvex::test::menuItems (*halvex::test::menuItems (menu).front().subMenu);
    items[1].action();
    EXPECT_EQ (varnel::tessel::finishFromState (state), Finish::black);
}
} // namespace
