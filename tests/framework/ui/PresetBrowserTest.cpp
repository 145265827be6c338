// The preset browser in a real window (Xvfb in tests) over real preset files in the temporary home:
// clicks go through the window's peer, the actions menu is driven through its items.
#include "framework/ui/PresetBrowser.h"

#include "framework/ui/LookAndFeel.h"
#include "framework/ui/Palette.h"
#include "product/engine/TarvoProcessor.h"
#include "tests/framework/ui/TestSkins.h"
#include "tests/framework/ui/InterfaceDriver.h"
#include "tests/framework/ui/PresetWindowTest.h"
#include "tests/support/DesktopHost.h"
#include "tests/support/PictureChecks.h"
#include "tests/support/Pictures.h"
#include "tests/support/UserFolders.h"

#include <gtest/gtest.h>

namespace
{
using namespace halvex::test;
using varnel::PresetBrowser;

/** A preset file written behind the plug-in's back, as a user copying one in would. */
void writePresetFile (const juce::String& name, float gainDb)
{
    // The fixture clears the user folders first, so the presets folder may not exist yet, and
    // writing a file does not create its parent. On an existing folder the call changes nothing.
    presetsFolder().createDirectory();
    // Nothing tells the processor about the file, so the preset has no index until a rescan,
    // either by open() or by refreshPresetList(). A file of the same name is overwritten.
    presetsFolder()
        .getChildFile (name + ".varnelpreset")
        .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SNAPSHOT plugin=\"Tarvo\" formatVersion=\"1\">"
                          "<PARAM id=\"gain\" value=\""
                          + juce::String (gainDb) + "\"/></SNAPSHOT>\n");
}

// Puts a browser over the base fixture's processor into a window. Tests act through clicks, keys
// or menu items, then read the browser's own rows, selection and flags next to the preset
// manager's state.
struct PresetBrowserTest : PresetWindowTest
{
    // Members are destroyed in reverse order, so the browser and the anchor go before the window
    // that shows them, and all three before the processor and look and feel of the base.
    std::unique_ptr<DesktopHost> window;
    juce::Component anchor;
    std::unique_ptr<PresetBrowser> browser;
    // Runs on across several open() calls in one test; nothing sets it back to zero.
    int closeRequests = 0;
    // Logs the callbacks in the order they arrive, so a test can check that the close request
    // comes before the save or rename request.
    std::vector<juce::String> calls;

    static constexpr int windowWidth = 820;
    static constexpr int windowHeight = 600;
    // Spans x 210 to 610 and y 48 to 478. The point (40, 560) that tests use as "elsewhere" is
    // therefore inside the window but outside both the browser and the anchor.
    inline static const juce::Rectangle<int> browserBounds { 210, 48, 400, 430 };

    void TearDown() override
    {
        // Menus are dismissed while the browser that opened them still exists; only then is the
        // browser destroyed.
        PresetWindowTest::TearDown();
        browser.reset();
        // The window does not own its look and feel, so it lets go of it before the fixture's
        // members are destroyed. A test that never called open() has no window.
        if (window != nullptr)
            window->setLookAndFeel (nullptr);
    }

    // The member hides the free function of the same name, so the call inside has to be fully
    // qualified.
    void useSkin (varnel::Skin skin) { halvex::test::useSkin (skin, *lookAndFeel); }

    // The window and anchor are made once and reused, while each call builds a new browser from
    // the present preset state. Tests that reopen reset the browser first, because make_unique
    // finishes the new one before the assignment frees the old.
    void open()
    {
        if (window == nullptr)
        {
            window = std::make_unique<DesktopHost> (juce::Rectangle<int> (60, 60, windowWidth, windowHeight));
            window->setLookAndFeel (lookAndFeel.get());
            // Ends at y 42, above the browser's top at 48, so a click on the anchor is a click
            // outside the browser.
            anchor.setBounds (277, 8, 238, 34);
            window->addAndMakeVisible (anchor);
        }

        browser = std::make_unique<PresetBrowser> (*processor, anchor);
        // The callbacks only record. The browser stays alive after asking to close, so a test can
        // press Escape, then Return, and count two requests.
        browser->onClose = [this]
        {
            ++closeRequests;
            calls.push_back ("close");
        };
        browser->onSave = [this] { calls.push_back ("save"); };
        browser->onRename = [this] (int index) { calls.push_back ("rename " + juce::String (index)); };
        window->addAndMakeVisible (*browser);
        browser->setBounds (browserBounds);
        // False raises the browser without taking keyboard focus; press() hands keys straight to
        // the search box, so it needs none.
        browser->toFront (false);
        settle();
    }

    // One entry per list row, so an index here is also a row number. The "# " prefix keeps the
    // heading "User" apart from a preset of that name.
    juce::StringArray rowTexts()
    {
        juce::StringArray texts;
        for (const auto& row : browser->rows)
            texts.add ((row.isHeader ? "# " : "") + row.text);
        return texts;
    }

    // Row numbers of the presets, without headings. A favourite that is listed in two sections
    // contributes two numbers.
    std::vector<int> presetRows()
    {
        std::vector<int> found;
        for (int i = 0; i < (int) browser->rows.size(); ++i)
            if (! browser->rows[(size_t) i].isHeader)
                found.push_back (i);
        return found;
    }

    // A negative row number means nothing is selected; the "(none)" text then gives a readable
    // failure instead of an index out of range.
    juce::String selectedName()
    {
        const auto row = browser->selectedRowNumber();
        return row >= 0 ? browser->rows[(size_t) row].text : juce::String ("(none)");
    }

    // Adds to the text already in the box, so a new filter needs clearSearch() first.
    void type (const juce::String& text)
    {
        browser->searchBox->insertTextAtCaret (text);
        // The text editor reports the change with a posted message; the rows follow it.
        settle();
    }

    void clearSearch()
    {
        // True makes the editor send its change message, which brings the full list back once
        // settle() has run it.
        browser->searchBox->setText ({}, true);
        settle();
    }

    // Calls the editor directly, past the window's peer and focus handling. The result says
    // whether the key was consumed.
    bool press (int keyCode) { return browser->searchBox->keyPressed (juce::KeyPress (keyCode)); }

    /** A point of the window inside list row `row`, `fromRight` px from the row's right end
        (or 40 px from its left when negative). */
    juce::Point<int> pointInRow (int row, int fromRight = -1)
    {
        // Scrolling comes first because the position read next is relative to the list and shifts
        // with it; a row out of view would give a point outside the visible list.
        browser->list.scrollToEnsureRowIsOnscreen (row);
        const auto rowArea = browser->list.getRowPosition (row, true);
        // With 15, the point lies 15 px inside the right end, on the star. Zero would be the right
        // edge itself, which already counts as outside the row.
        const int x = fromRight < 0 ? rowArea.getX() + 40 : rowArea.getRight() - fromRight;
        return window->getLocalPoint (&browser->list, juce::Point<int> (x, rowArea.getCentreY()));
    }

    // Leaves the menu open, so the caller has to choose an item or dismiss it. A menu that never
    // appears gives "(no menu)", which fails the comparison without touching a null pointer.
    juce::StringArray openActionsMenu()
    {
        browser->showActionsMenu();
        auto* menu = waitForMenu();
        return menu != nullptr ? menuItemTexts (*menu) : juce::StringArray { "(no menu)" };
    }

    // Needs a menu already open from openActionsMenu(). A failed ASSERT here returns from this
    // helper only, and the calling test goes on.
    void chooseAction (const juce::String& item)
    {
        auto* menu = findMenuWindow();
        ASSERT_NE (menu, nullptr);
        ASSERT_TRUE (invokeMenuItem (*menu, item)) << item;
        // Waits for the flag to clear before letting posted messages run, so the caller sees the
        // state after the menu has finished.
        pumpUntil ([this] { return ! browser->menuOpen; });
        settle();
    }
};
} // namespace

TEST_F (PresetBrowserTest, OpeningRescansThePresetsFolderSoAFileAddedOutsideShowsUp)
{
    writePresetFile ("Copied In", 3.0f);
    // Shows that the preset is unknown beforehand, so its later appearance comes from opening the
    // browser.
    ASSERT_EQ (indexOf ("Copied In"), -1) << "the processor scanned before the file existed";

    open();

    ASSERT_TRUE (rowTexts().contains ("Copied In"));
    // The copied file is the only user preset, so its heading must be the row directly above it.
    EXPECT_EQ (rowTexts().indexOf ("# User"), rowTexts().indexOf ("Copied In") - 1);
    EXPECT_EQ (browser->getTitle(), "Preset browser");
    EXPECT_EQ (browser->getProperties()["varnelHelp"].toString(),
               "Presets: type to filter, Up/Down + Enter, click loads, star = favourite");
}

TEST_F (PresetBrowserTest, KeysWalkEveryPresetRowOnceInOrderSkippingHeadingsEvenWithFavouritesListedTwice)
{
    writePresetFile ("Mine", 1.0f);
    // Gives "Mine" an index before it is made a favourite; without the rescan indexOf() would
    // return -1.
    presets().refreshPresetList();
    presets().setFavourite (indexOf ("Vocal Safety"), true);
    presets().setFavourite (indexOf ("Mine"), true);
    open();

    const auto expected = presetRows();
    ASSERT_EQ (expected.size(), 12u) << "two favourites, nine factory presets and one user preset";
    ASSERT_EQ (browser->selectedRowNumber(), expected.front());

    // The starting row plus eleven Down presses makes twelve visits. A walk that found its place
    // by preset index alone would jump back at the second listing of a favourite, and the row
    // numbers would differ.
    std::vector<int> walked { browser->selectedRowNumber() };
    for (size_t i = 1; i < expected.size(); ++i)
    {
        EXPECT_TRUE (press (juce::KeyPress::downKey));
        walked.push_back (browser->selectedRowNumber());
    }
    EXPECT_EQ (walked, expected);
    EXPECT_EQ (presets().getLoadedPresetName(), "Default") << "moving the selection loads nothing";
}

TEST_F (PresetBrowserTest, UpDownAndPageKeysClampAtTheEndsWithoutWrapping)
{
    open();
    const auto rows = presetRows();
    const int last = (int) rows.size() - 1;
    ASSERT_EQ (last, 8);

    // The position counts preset rows from zero, not list rows, so headings do not shift the
    // expected values.
    struct Case
    {
        const char* what;
        std::vector<int> keys;
        int position;
    };
    // Positions run from 0 to 8 and a page is eight. From 0, one Page Down gives 8, and a second
    // would give 16 and is held at 8. Two Downs and a Page Up would give 2 - 8 = -6, held at 0.
    const Case cases[] = {
        { "Up on the first", { juce::KeyPress::upKey }, 0 },
        { "Down once", { juce::KeyPress::downKey }, 1 },
        { "Page Down moves eight", { juce::KeyPress::pageDownKey }, 8 },
        { "Page Down stops at the last", { juce::KeyPress::pageDownKey, juce::KeyPress::pageDownKey }, last },
        { "Down on the last", { juce::KeyPress::pageDownKey, juce::KeyPress::downKey, juce::KeyPress::downKey }, last },
        { "Page Up from the last", { juce::KeyPress::pageDownKey, juce::KeyPress::pageUpKey }, 0 },
        { "Down, Down, Page Up", { juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::pageUpKey }, 0 },
    };

    for (const auto& c : cases)
    {
        // Start each case on the first preset row.
        for (int i = 0; i < 3; ++i)
            press (juce::KeyPress::pageUpKey);
        for (auto key : c.keys)
            press (key);
        EXPECT_EQ (browser->selectedRowNumber(), rows[(size_t) c.position]) << c.what;
    }
}

TEST_F (PresetBrowserTest, TypingKeepsTheSelectionWhileListedElseTakesTheLoadedPresetElseTheFirstMatch)
{
    presets().loadPresetAt (indexOf ("Podcast Voice"));
    open();
    ASSERT_EQ (selectedName(), "Podcast Voice") << "the browser opens on the loaded preset";

    // Moves the selection off the loaded preset, so that keeping the selection and falling back to
    // the loaded preset give different answers below.
    press (juce::KeyPress::upKey); // CD 16-bit Master
    ASSERT_EQ (selectedName(), "CD 16-bit Master");

    type ("master");
    // While a search is active, the first heading gives the number of matches.
    EXPECT_EQ (rowTexts()[0], "# 4 presets");
    EXPECT_EQ (selectedName(), "CD 16-bit Master") << "still listed: kept";

    // Without this the next text would be added to the last one, giving "mastervoice".
    clearSearch();
    type ("voice");
    EXPECT_EQ (selectedName(), "Podcast Voice") << "the selection left the list: the loaded preset";

    clearSearch();
    type ("drum");
    EXPECT_EQ (selectedName(), "Punchy Drums") << "neither listed: the first match";
}

TEST_F (PresetBrowserTest, ReturnLoadsTheSelectionAndAsksToCloseAndEscapeOnlyAsksToClose)
{
    open();
    // Selects a row below the first, so the name checked at the end comes from the selection and
    // not from the opening state.
    press (juce::KeyPress::downKey);
    const auto chosen = selectedName();

    // Escape goes first, while "Default" is still loaded, to show that it loads nothing. The count
    // then runs on from 1 to 2 with Return.
    EXPECT_TRUE (press (juce::KeyPress::escapeKey));
    EXPECT_EQ (closeRequests, 1);
    EXPECT_EQ (presets().getLoadedPresetName(), "Default");

    EXPECT_TRUE (press (juce::KeyPress::returnKey));
    EXPECT_EQ (closeRequests, 2);
    EXPECT_EQ (presets().getLoadedPresetName(), chosen);
}

TEST_F (PresetBrowserTest, ReturnRightAfterTypingLoadsWhatTheTypedTextMatches)
{
    // Text pasted and Return pressed before the editor's posted change message runs.
    open();
    press (juce::KeyPress::downKey);
    // No settle() follows, so the editor's change message is still waiting when Return arrives.
    // The browser has to bring its rows up to date itself before loading.
    browser->searchBox->insertTextAtCaret ("punchy drums");
    ASSERT_TRUE (press (juce::KeyPress::returnKey));
    EXPECT_EQ (presets().getLoadedPresetName(), "Punchy Drums");

    // The arrow keys, too, walk the rows of the text as typed.
    browser->searchBox->setText ({}, false);
    // The text was cleared with false, which sends no change message, and again nothing settles
    // before the key press.
    browser->searchBox->insertTextAtCaret ("safe");
    std::vector<int> matches;
    // The expected matches come from the preset manager itself. Headings carry a negative preset
    // index and are left out.
    for (const auto& row : presets().buildBrowserRows ("safe"))
        if (row.presetIndex >= 0)
            matches.push_back (row.presetIndex);
    ASSERT_GE (matches.size(), 2u);
    press (juce::KeyPress::downKey);
    // The new text puts the selection on matches[0] first, and Down then moves it one on to
    // matches[1].
    EXPECT_EQ (browser->selectedPreset, matches[1]);
}

TEST_F (PresetBrowserTest, ASearchWithoutMatchesShowsOnlyItsHeadingAndReturnLoadsNothing)
{
    open();
    // An edit that loading a preset would overwrite. The gain still at 7 dB proves that even
    // "Default" was not reloaded, which the name alone could not show.
    setGainDb (7.0f);
    type ("zzz");

    EXPECT_EQ (rowTexts(), juce::StringArray { "# No presets match" });
    EXPECT_EQ (browser->selectedPreset, -1);
    press (juce::KeyPress::downKey);
    // With no preset rows there is nothing to move to, so the selection stays at -1.
    EXPECT_EQ (browser->selectedPreset, -1);

    press (juce::KeyPress::returnKey);
    // Return still asks to close although it had nothing to load.
    EXPECT_EQ (closeRequests, 1);
    EXPECT_FLOAT_EQ (gainDb(), 7.0f);
    EXPECT_EQ (presets().getLoadedPresetName(), "Default");
}

TEST_F (PresetBrowserTest, ClickingARowLoadsItAndTheBrowserStaysOpen)
{
    open();
    const int row = rowTexts().indexOf ("Loud Master");
    ASSERT_GE (row, 0);

    // The default point is 40 px from the row's left end, away from the star at its right, so the
    // click loads.
    clickAt (*window, pointInRow (row));
    settle();

    EXPECT_EQ (presets().getLoadedPresetName(), "Loud Master");
    EXPECT_FLOAT_EQ (gainDb(), 6.0f);
    EXPECT_EQ (browser->selectedRowNumber(), row);
    EXPECT_EQ (closeRequests, 0);
}

TEST_F (PresetBrowserTest, ClickingTheStarTogglesTheFavouriteWithoutLoading)
{
    open();
    const int index = indexOf ("Gentle Catch");
    const int row = rowTexts().indexOf ("Gentle Catch");

    clickAt (*window, pointInRow (row, 15));
    settle();

    EXPECT_TRUE (presets().isFavourite (index));
    EXPECT_EQ (presets().getLoadedPresetName(), "Default");
    // The first favourite adds a section at the top: its heading is row 0, the preset row 1, and
    // the other rows move down.
    EXPECT_EQ (rowTexts()[0], "# Favourites");
    EXPECT_EQ (rowTexts()[1], "Gentle Catch");

    // Searching from row 2 skips the copy under "# Favourites" and finds the one in the preset's
    // own section. Its star clears the same favourite.
    clickAt (*window, pointInRow (rowTexts().indexOf ("Gentle Catch", false, 2), 15));
    settle();
    EXPECT_FALSE (presets().isFavourite (index));
    EXPECT_EQ (presets().getLoadedPresetName(), "Default");
    EXPECT_EQ (closeRequests, 0);
}

TEST_F (PresetBrowserTest, AClickElsewhereInTheWindowAsksToCloseButNotOnTheAnchorOrInsideOrWhileTheMenuShows)
{
    open();

    clickOn (*window, *browser->searchBox);
    // The anchor lies outside the browser, so it needs its own exemption from the rule that a
    // click elsewhere asks to close.
    clickOn (*window, anchor);
    EXPECT_EQ (closeRequests, 0);

    browser->showActionsMenu();
    ASSERT_NE (waitForMenu(), nullptr);
    clickAt (*window, { 40, 560 });
    EXPECT_EQ (closeRequests, 0) << "a click while the menu shows";
    dismissMenus();
    // The flag clears some time after the menu goes. Without the wait, the next click could still
    // count as one made while the menu shows.
    pumpUntil ([this] { return ! browser->menuOpen; });

    clickAt (*window, { 40, 560 });
    EXPECT_EQ (closeRequests, 1);
}

TEST_F (PresetBrowserTest, HoverFollowsThePointerOverPresetRowsAndClearsWhenItLeavesTheList)
{
    open();
    const int row = rowTexts().indexOf ("Vocal Safety");

    moveMouse (*window, pointInRow (row));
    settle();
    // The hover is kept as a preset index, not a row number, with -1 for none.
    EXPECT_EQ (browser->hoverPreset, indexOf ("Vocal Safety"));

    moveMouse (*window, pointInRow (0)); // a heading
    settle();
    EXPECT_EQ (browser->hoverPreset, -1);

    // The heading left the hover at -1, so the pointer returns to a preset row first; otherwise
    // leaving the list would have nothing to clear.
    moveMouse (*window, pointInRow (row));
    moveMouse (*window, { 40, 560 });
    settle();
    EXPECT_EQ (browser->hoverPreset, -1);
}

TEST_F (PresetBrowserTest, RevertIsEnabledOnlyWhileEditedAndReloadsTheLoadedPreset)
{
    presets().loadPresetAt (indexOf ("Loud Master"));
    open();
    EXPECT_FALSE (browser->revertKey->enabled);
    // The count of undo actions must not move when the disabled key is clicked, since a reload
    // could otherwise pass unnoticed on an unedited preset.
    const auto undoSteps = processor->undoManager.getNumActionsInCurrentTransaction();
    clickOn (*window, *browser->revertKey);
    EXPECT_EQ (processor->undoManager.getNumActionsInCurrentTransaction(), undoSteps);

    // The edit is made while no browser exists, so the new one has to work out the key's state as
    // it opens.
    browser.reset();
    setGainDb (1.0f);
    open();
    EXPECT_TRUE (browser->revertKey->enabled);

    clickOn (*window, *browser->revertKey);
    settle();
    EXPECT_FLOAT_EQ (gainDb(), 6.0f);
    EXPECT_FALSE (browser->revertKey->enabled) << "the load's change message refreshed the key";
    EXPECT_EQ (closeRequests, 0);
}

TEST_F (PresetBrowserTest, DefaultAndInitKeysLoadAndSaveAsksToCloseBeforeItOpensThePrompt)
{
    open();
    // Moves the gain away from 0 dB, so that the load shows in the value as well as in the name.
    setGainDb (9.0f);

    clickOn (*window, *browser->initKey);
    settle();
    EXPECT_EQ (presets().getLoadedPresetName(), "Init");
    EXPECT_NEAR (gainDb(), 0.0f, 1.0e-4f);

    setGainDb (9.0f);
    clickOn (*window, *browser->defaultKey);
    settle();
    EXPECT_EQ (presets().getLoadedPresetName(), "Default");
    // With no saved default, "Default" gives the same 0 dB as "Init". The tolerance covers the
    // trip through the normalised 0 to 1 range.
    EXPECT_NEAR (gainDb(), 0.0f, 1.0e-4f);

    clickOn (*window, *browser->saveKey);
    // Exactly two entries also show that the Init and Default keys did not ask to close.
    EXPECT_EQ (calls, (std::vector<juce::String> { "close", "save" }));
}

TEST_F (PresetBrowserTest, KeysPressThroughAccessibilityOnlyWhileEnabled)
{
    // JUCE gives a component its accessibility handler only once it sits in a window on the
    // desktop, so the browser has to be open first.
    open();
    const auto press = [] (PresetBrowser::Key& key)
    {
        auto* handler = key.getAccessibilityHandler();
        return handler != nullptr && handler->getActions().invoke (juce::AccessibilityActionType::press);
    };

    EXPECT_EQ (browser->initKey->getAccessibilityHandler()->getRole(), juce::AccessibilityRole::button);
    const auto undoable = processor->undoManager.canUndo();
    // True says only that the key offers a press action. Whether it acted is seen from the undo
    // state, compared with its value before the press.
    EXPECT_TRUE (press (*browser->revertKey));
    EXPECT_EQ (processor->undoManager.canUndo(), undoable) << "the disabled Revert key loads nothing";

    setGainDb (4.0f);
    EXPECT_TRUE (press (*browser->initKey));
    EXPECT_EQ (presets().getLoadedPresetName(), "Init");
    EXPECT_NEAR (gainDb(), 0.0f, 1.0e-4f);
}

TEST_F (PresetBrowserTest, TheActionsMenuListsRenameAndDeleteOnlyForALoadedUserPreset)
{
    writePresetFile ("Mine", 2.0f);
    open();

    // The load step is a function so that it runs inside the loop, after the previous menu has
    // closed. The case that saves a default comes last, because from then on the menu also offers
    // "Reset Default to Init".
    struct Case
    {
        std::function<void()> load;
        juce::StringArray items;
    };
    const Case cases[] = {
        { [this] { presets().loadPresetAt (indexOf ("Mine")); },
          { "Add \"Mine\" to favourites", "Rename \"Mine\"...", "Delete \"Mine\" (to Recycle Bin)", "---",
            "Use current settings as Default", "Show presets folder" } },
        { [this] { presets().loadPresetAt (indexOf ("Loud Master")); },
          { "Add \"Loud Master\" to favourites", "---", "Use current settings as Default", "Show presets folder" } },
        { [this] { presets().loadInitPreset(); }, { "Use current settings as Default", "Show presets folder" } },
        { [this]
          {
              presets().saveDefaultPreset();
              presets().loadDefaultPreset();
          },
          { "Use current settings as Default", "Reset Default to Init", "Show presets folder" } },
    };

    for (const auto& c : cases)
    {
        c.load();
        settle();
        EXPECT_EQ (openActionsMenu(), c.items);
        EXPECT_TRUE (browser->menuOpen);
        dismissMenus();
        EXPECT_TRUE (pumpUntil ([this] { return ! browser->menuOpen; })) << "a dismissed menu clears the flag";
    }

    presets().setFavourite (indexOf ("Loud Master"), true);
    presets().loadPresetAt (indexOf ("Loud Master"));
    settle();
    // The menu is left open here; tear-down dismisses it.
    EXPECT_EQ (openActionsMenu()[0], "Remove \"Loud Master\" from favourites");
}

TEST_F (PresetBrowserTest, DeleteMovesTheUserPresetToTheTrashAndDropsItsFavourite)
{
    writePresetFile ("Mine", 2.0f);
    open();
    presets().loadPresetAt (indexOf ("Mine"));
    presets().setFavourite (indexOf ("Mine"), true);
    settle();

    openActionsMenu();
    chooseAction ("Delete \"Mine\" (to Recycle Bin)");

    EXPECT_FALSE (presetsFolder().getChildFile ("Mine.varnelpreset").exists());
    EXPECT_TRUE (trashFilesFolder().getChildFile ("Mine.varnelpreset").existsAsFile()) << "never deleted outright";
    EXPECT_FALSE (rowTexts().contains ("Mine"));
    // Favourites are held as text keys such as "U:Mine", so the key has to be removed along with
    // the file.
    EXPECT_FALSE (presets().favourites.contains ("U:Mine"));
    EXPECT_EQ (closeRequests, 0);
}

TEST_F (PresetBrowserTest, RenameAsksToCloseThenHandsTheIndexToTheOwnersPrompt)
{
    writePresetFile ("Mine", 2.0f);
    open();
    presets().loadPresetAt (indexOf ("Mine"));
    settle();

    openActionsMenu();
    chooseAction ("Rename \"Mine\"...");
    // The browser renames nothing itself, so the preset still has the index that was handed over.
    EXPECT_EQ (calls, (std::vector<juce::String> { "close", "rename " + juce::String (indexOf ("Mine")) }));
}

TEST_F (PresetBrowserTest, FavouriteAndDefaultItemsDoWhatTheySay)
{
    open();
    presets().loadPresetAt (indexOf ("Punchy Drums"));
    settle();

    openActionsMenu();
    chooseAction ("Add \"Punchy Drums\" to favourites");
    EXPECT_TRUE (presets().isFavourite (indexOf ("Punchy Drums")));
    EXPECT_EQ (presets().getLoadedPresetName(), "Punchy Drums");

    setGainDb (8.5f);
    openActionsMenu();
    chooseAction ("Use current settings as Default");
    EXPECT_TRUE (presets().hasDefaultPreset());
    // Saving the settings as default also makes "Default" the loaded preset, so the 8.5 dB that
    // was an edit now counts as unedited.
    EXPECT_EQ (presets().getLoadedPresetName(), "Default");
    EXPECT_FALSE (presets().isPresetEdited());
    EXPECT_FLOAT_EQ (gainDb(), 8.5f);

    openActionsMenu();
    // This item can be chosen only now that the step above has saved a default.
    chooseAction ("Reset Default to Init");
    EXPECT_FALSE (presets().hasDefaultPreset());
    EXPECT_TRUE (trashFilesFolder().getChildFile ("Default.varnelpreset").existsAsFile());
}

TEST_F (PresetBrowserTest, ShowPresetsFolderCreatesTheFolderAndHandsItToTheOpener)
{
    open();
    juce::Array<juce::File> opened;
    // Replaces the step that would show the folder on the desktop with one that notes which folder
    // it was given.
    browser->openFolder = [&opened] (const juce::File& folder)
    {
        opened.add (folder);
        return true;
    };
    // Opening the browser does not create the folder, so its existence below comes from the menu
    // action.
    ASSERT_FALSE (presetsFolder().exists());

    openActionsMenu();
    chooseAction ("Show presets folder");

    EXPECT_TRUE (presetsFolder().isDirectory());
    EXPECT_EQ (opened, juce::Array<juce::File> { presetsFolder() });
    EXPECT_EQ (closeRequests, 0);
}

TEST_F (PresetBrowserTest, KeysFollowTheirLayoutAndHelpTexts)
{
    open();
    struct Case
    {
        PresetBrowser::Key* key;
        const char* label;
        const char* help;
        juce::Rectangle<int> bounds;
    };
    // Inner area 380 wide: keys (380 - 24) / 5 = 71 px with 6 px between them.
    const Case cases[] = {
        { browser->defaultKey.get(),
          "Default",
          "Default: your starting point (Init until you set one)",
          { 10, 392, 71, 28 } },
        { browser->initKey.get(), "Init", "Init: every parameter at its factory value", { 87, 392, 71, 28 } },
        { browser->revertKey.get(),
          "Revert",
          "Revert: discard edits and reload the loaded preset",
          { 164, 392, 71, 28 } },
        { browser->saveKey.get(),
          "Save...",
          "Save: store the current settings as a user preset",
          { 241, 392, 71, 28 } },
        { browser->moreKey.get(),
          "More...",
          "More: favourite, rename, delete, default, presets folder",
          { 318, 392, 71, 28 } },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (c.key->label, c.label);
        EXPECT_EQ (c.key->getTitle(), c.label);
        EXPECT_EQ (c.key->getProperties()["varnelHelp"].toString(), c.help);
        // 356 / 5 is 71.2, cut to 71. Each key starts 77 px after the last, from x 10 to 318, and
        // the final one ends at 389, one pixel short of the inner edge.
        EXPECT_EQ (c.key->getBounds(), c.bounds) << c.label;
    }
    EXPECT_EQ (browser->searchBox->getBounds(), juce::Rectangle<int> (10, 10, 380, 32));
    // From top to bottom: search box 10 to 42, list 50 to 384, keys 392 to 420, with 8 px between
    // them and 10 px left below in the height of 430.
    EXPECT_EQ (browser->list.getBounds(), juce::Rectangle<int> (10, 50, 380, 334));
    EXPECT_EQ (browser->searchBox->getTextToShowWhenEmpty(), "Search presets...");
}

TEST_F (PresetBrowserTest, PicturesOfTheOpenBrowserInEverySkin)
{
    writePresetFile ("My Master", 2.0f);
    writePresetFile ("Quiet Room", -3.0f);

    for (auto skin : { varnel::Skin::instrument, varnel::Skin::studio, varnel::Skin::blackGlass })
    {
        const auto* name = skinName (skin);
        useSkin (skin);
        // Drops the last round's browser so that the next one is built under the new skin.
        browser.reset();
        open();
        presets().setFavourite (indexOf ("Loud Master"), true);
        presets().setFavourite (indexOf ("My Master"), true);
        presets().loadPresetAt (indexOf ("Loud Master"));
        settle();
        press (juce::KeyPress::downKey);
        // The pointer may still rest where the previous skin left it, so it leaves the list before
        // it moves onto the row.
        moveMouse (*window, { 40, 560 });
        moveMouse (*window, pointInRow (rowTexts().indexOf ("Podcast Voice")));
        settle();

        const auto pictureArea = browserBounds.expanded (8);
        auto grouped = window->createComponentSnapshot (pictureArea, true, 2.0f);
        EXPECT_TRUE (writePicture (grouped, juce::String ("preset-browser-") + name));

        // A point of a row, in the picture: `fromLeft` units in from the row's left edge, or from
        // its right edge when negative.
        const auto inPicture = [&] (const juce::String& rowText, int fromLeft)
        {
            const auto row = rowText.isEmpty() ? browser->selectedRowNumber() : rowTexts().indexOf (rowText);
            const auto area = window->getLocalArea (&browser->list, browser->list.getRowPosition (row, true));
            const auto x = fromLeft >= 0 ? area.getX() + fromLeft : area.getRight() + fromLeft;
            // Window coordinates become picture pixels at scale 2. Five units into a row that
            // starts at x 220 is 225, less the picture's left edge 202 is 23, which is pixel 46.
            return (juce::Point<int> (x, area.getCentreY()) - pictureArea.getPosition()) * 2;
        };
        const auto colourAt = [&] (const juce::Image& picture, juce::Point<int> p)
        { return picture.getPixelAt (p.x, p.y); };

        // The selected row shows its bar and tint, the hovered one its highlight, a favourite its
        // filled star; plain rows and stars show none of these.
        ASSERT_NE (rowTexts()[browser->selectedRowNumber()], "Vocal Safety");
        EXPECT_GT (colourDistance (colourAt (grouped, inPicture ({}, 5)),
                                   colourAt (grouped, inPicture ("Vocal Safety", 5))),
                   30)
            << "selection bar";
        // The hover highlight is fainter than the bar or the star, hence the lower threshold.
        EXPECT_GT (colourDistance (colourAt (grouped, inPicture ("Podcast Voice", 200)),
                                   colourAt (grouped, inPicture ("Vocal Safety", 200))),
                   6)
            << "hover";
        EXPECT_GT (colourDistance (colourAt (grouped, inPicture ("My Master", -24)),
                                   colourAt (grouped, inPicture ("Streaming Safe", -24))),
                   30)
            << "filled star";

        type ("master");
        auto search = window->createComponentSnapshot (pictureArea, true, 2.0f);
        EXPECT_TRUE (writePicture (search, juce::String ("preset-browser-search-") + name));
        // Moves the box from browser to window to picture coordinates, then doubles it: (10, 10)
        // becomes (220, 58), then (18, 18), then pixel (36, 36). The comparison covers only this
        // area, so the changed list does not count.
        const auto searchBox =
            ((browser->searchBox->getBounds() + browserBounds.getPosition() - pictureArea.getPosition()) * 2);
        EXPECT_GT (pixelsDiffering (grouped, search, searchBox), 50) << "the typed text instead of the prompt";

        // Clears the favourites so that the next skin starts from the same list.
        presets().setFavourite (indexOf ("Loud Master"), false);
        presets().setFavourite (indexOf ("My Master"), false);
    }
}
