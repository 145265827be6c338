// The header bar in a real window (Xvfb in tests) standing in for the editor's content area, over
// real preset files in the temporary home. Buttons are clicked through the window's peer, menus
// are driven through their items and prompts through their buttons and keys.
#include "framework/ui/HeaderBar.h"

#include "framework/processor/Snapshot.h"
#include "framework/ui/LookAndFeel.h"
#include "framework/ui/Palette.h"
#include "framework/ui/VarnelEditor.h"
#include "product/engine/TarvoProcessor.h"
#include "tests/framework/ui/TestSkins.h"
#include "tests/framework/ui/InterfaceDriver.h"
#include "tests/framework/ui/PresetWindowTest.h"
#include "tests/support/DesktopHost.h"
#include "tests/support/PictureChecks.h"
#include "tests/support/Pictures.h"
#include "tests/support/ScopedPalette.h"
#include "tests/support/UserFolders.h"

#include <gtest/gtest.h>

namespace
{
using namespace halvex::test;
using varnel::HeaderBar;
using varnel::Skin;

/** Stands in for the editor's content area: paints the skin's background. */
struct ContentWindow : DesktopHost
{
    using DesktopHost::DesktopHost;
    // Fills the whole window with one known colour, which the picture test later compares pixels
    // with.
    void paint (juce::Graphics& g) override
    {
        const auto& p = varnel::currentPalette();
        g.fillAll (p.skin == Skin::blackGlass ? varnel::tessel::glassBlack : p.panel);
    }
};

// Fixture for the tests below: pick a skin if the default does not suit, call build(), then click
// through the window. Prompts are looked for among the window's children, while menus are separate
// windows found through the driver's helpers.
struct HeaderBarTest : PresetWindowTest
{
    // The skin override this fixture forces goes back when the test ends (tests may share a process).
    ScopedPalette keepPalette;
    // Declared before the header, so that the header, a child of this window, is destroyed first
    // even without the explicit reset in TearDown.
    std::unique_ptr<ContentWindow> window;
    std::unique_ptr<HeaderBar> header;

    static constexpr int width = 820;
    static constexpr int height = 600;
    static constexpr int headerHeight = 52;

    // The limiter forces its skin.
    void SetUp() override
    {
        // Set before the base class runs, so that whatever its SetUp creates already starts under
        // the forced skin.
        varnel::skinOverride() = { Skin::blackGlass, true };
        PresetWindowTest::SetUp();
    }

    void TearDown() override
    {
        PresetWindowTest::TearDown();
        // The header goes before the window that holds it, and settle() runs in between, while the
        // window still exists.
        header.reset();
        settle();
        // A component does not own its look and feel, so the pointer is cleared before either
        // object goes away. Tests that call neither build() nor make a window of their own arrive
        // here with a null window.
        if (window != nullptr)
            window->setLookAndFeel (nullptr);
    }

    // Sets two things that must agree: the override, whose `forced` flag decides whether the
    // settings menu offers skins, and the look the components draw with. This member hides the
    // free function of the same name, hence the qualified call.
    void useSkin (Skin skin, bool forced)
    {
        varnel::skinOverride() = { skin, forced };
        halvex::test::useSkin (skin, *lookAndFeel);
    }

    // Makes a fresh header under the current skin. The window is kept between calls, so a test can
    // rebuild in a loop; headerWidth narrows only the header and leaves the window at 820.
    void build (int headerWidth = width)
    {
        // The old header is destroyed before the new one is made, so two headers are not on the
        // same processor and window at once.
        header.reset();
        if (window == nullptr)
        {
            window = std::make_unique<ContentWindow> (juce::Rectangle<int> (60, 60, width, height));
            window->setLookAndFeel (lookAndFeel.get());
        }
        header = std::make_unique<HeaderBar> (*processor, "Tarvo");
        window->addAndMakeVisible (*header);
        header->setBounds (0, 0, headerWidth, headerHeight);
        settle();
    }

    // Waits for a visible prompt and returns it, or null when none turns up in time. With several
    // open, the last child wins, which is the frontmost one.
    juce::AlertWindow* openPrompt()
    {
        juce::AlertWindow* found = nullptr;
        pumpUntil (
            [&]
            {
            // Cleared on each poll, so a prompt that was deleted between two polls cannot be
            // returned as a stale pointer.
            found = nullptr;
            for (auto* child : window->getChildren())
                if (auto* alert = dynamic_cast<juce::AlertWindow*> (child); alert != nullptr && alert->isVisible())
                    found = alert;
            return found != nullptr;
        });
        return found;
    }

    // Looks at direct children only and needs the exact button text; gives null when there is no
    // such button.
    juce::Button* buttonOf (juce::AlertWindow& alert, const juce::String& text)
    {
        for (auto* child : alert.getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child);
                button != nullptr && button->getButtonText() == text)
                return button;
        return nullptr;
    }

    /** Types `text` into the open prompt and clicks its button `buttonText`. */
    void answerPrompt (const juce::String& text, const juce::String& buttonText)
    {
        auto* alert = openPrompt();
        // A failed ASSERT leaves only this helper, not the test that called it; the test carries
        // on with its next line.
        ASSERT_NE (alert, nullptr);
        alert->getTextEditor ("text")->setText (text);
        auto* button = buttonOf (*alert, buttonText);
        ASSERT_NE (button, nullptr) << buttonText;
        clickOn (*window, *button);
        // Waits for a different prompt rather than for none, because a failed save replaces this
        // one with a notice. The old pointer is only compared, not followed, as the prompt may be
        // gone by then.
        pumpUntil ([this, alert] { return header->prompt.get() != alert; });
        settle();
    }

    juce::StringArray openSettingsMenu()
    {
        clickOn (*window, header->settingsButton);
        auto* menu = waitForMenu();
        // Without a menu the result is one marker entry, so a comparison fails with a readable
        // message and reading element 0 stays valid.
        return menu != nullptr ? menuItemTexts (*menu) : juce::StringArray { "(no menu)" };
    }

    /** Opens the submenu `name` of the open menu and returns its window. */
    juce::Component* openSubmenu (const juce::String& name)
    {
        auto* menu = findMenuWindow();
        // The submenu is opened through the item's accessibility action, with no mouse hovering
        // and no delay to wait out.
        if (menu == nullptr || ! invokeMenuItem (*menu, name, juce::AccessibilityActionType::showMenu))
            return nullptr;
        juce::Component* sub = nullptr;
        // The parent menu stays open, so finding a menu is not enough: the wait goes on until the
        // window found is another one. If that does not happen in time, the return below gives
        // null.
        pumpUntil ([&] { return (sub = findMenuWindow()) != nullptr && sub != menu; });
        settle();
        return sub != menu ? sub : nullptr;
    }

    // Reads ticks from the accessibility state and so does not depend on how a skin draws them.
    // Titles come back in child order.
    juce::StringArray tickedItems (juce::Component& menuWindow)
    {
        juce::StringArray ticked;
        for (auto* child : menuWindow.getChildren())
            if (auto* handler = child->getAccessibilityHandler();
                handler != nullptr && handler->getCurrentState().isChecked())
                ticked.add (handler->getTitle());
        return ticked;
    }
};
} // namespace

TEST_F (HeaderBarTest, LaysOutTheBrandThePresetGroupAndTheRightHandButtonsAt820)
{
    struct Case
    {
        Skin skin;
        juce::Rectangle<int> brand, prev, field, next, save, undo, redo, a, b, copy, settings;
    };
    // The preset group is 330 px wide and centred: (820 - 330) / 2 = 245. The other buttons are
    // placed from the right edge: settings ends at 808, then 12 px, copy, and the chips with 4 px
    // gaps. Instrument's chips are 40 px wide instead of 30, which moves undo and redo 20 px left,
    // to 576 and 606, just clear of the save button ending at 575. The 28 px chips are centred in
    // the 34 px row, so they start at 11.
    const Case cases[] = {
        { Skin::blackGlass,
          { 12, 8, 300, 34 },
          { 245, 8, 28, 34 },
          { 277, 8, 238, 34 },
          { 519, 8, 28, 34 },
          { 547, 8, 28, 34 },
          { 596, 8, 28, 34 },
          { 626, 8, 28, 34 },
          { 670, 11, 30, 28 },
          { 704, 11, 30, 28 },
          { 738, 8, 28, 34 },
          { 778, 8, 30, 34 } },
        { Skin::instrument,
          { 12, 8, 330, 34 },
          { 245, 8, 28, 34 },
          { 277, 8, 238, 34 },
          { 519, 8, 28, 34 },
          { 547, 8, 28, 34 },
          { 576, 8, 28, 34 },
          { 606, 8, 28, 34 },
          { 650, 11, 40, 28 },
          { 694, 11, 40, 28 },
          { 738, 8, 28, 34 },
          { 778, 8, 30, 34 } },
        { Skin::studio,
          { 12, 8, 200, 34 },
          { 245, 8, 28, 34 },
          { 277, 8, 238, 34 },
          { 519, 8, 28, 34 },
          { 547, 8, 28, 34 },
          { 596, 8, 28, 34 },
          { 626, 8, 28, 34 },
          { 670, 11, 30, 28 },
          { 704, 11, 30, 28 },
          { 738, 8, 28, 34 },
          { 778, 8, 30, 34 } },
    };

    for (const auto& c : cases)
    {
        // The skin comes first, since the header is laid out for the skin in force when it is
        // built. Only Black Glass is forced here.
        useSkin (c.skin, c.skin == Skin::blackGlass);
        build();
        const auto* skin = skinName (c.skin);
        EXPECT_EQ (header->brandBounds, c.brand) << skin;
        EXPECT_EQ (header->prevButton.getBounds(), c.prev) << skin;
        EXPECT_EQ (header->presetField->getBounds(), c.field) << skin;
        EXPECT_EQ (header->nextButton.getBounds(), c.next) << skin;
        EXPECT_EQ (header->saveButton.getBounds(), c.save) << skin;
        EXPECT_EQ (header->undoButton.getBounds(), c.undo) << skin;
        EXPECT_EQ (header->redoButton.getBounds(), c.redo) << skin;
        EXPECT_EQ (header->chipA.getBounds(), c.a) << skin;
        EXPECT_EQ (header->chipB.getBounds(), c.b) << skin;
        EXPECT_EQ (header->copyButton.getBounds(), c.copy) << skin;
        EXPECT_EQ (header->settingsButton.getBounds(), c.settings) << skin;
    }
}

TEST_F (HeaderBarTest, ANarrowHeaderClampsWidthsFromTheRightAndKeepsThePresetGroupCentred)
{
    // The brand is cut to the space between the 12 px margins, 300 - 24 = 276, and nothing is left
    // for the buttons on the right.
    build (300);
    EXPECT_EQ (header->brandBounds, juce::Rectangle<int> (12, 8, 276, 34));
    EXPECT_EQ (header->settingsButton.getWidth(), 0);
    EXPECT_EQ (header->undoButton.getWidth(), 0);
    // The group is not shrunk. Its centred start is (300 - 330) / 2 = -15, so it sticks out on
    // both sides by the same amount.
    EXPECT_EQ (header->prevButton.getX(), (300 - 330) / 2);
    EXPECT_EQ (header->presetField->getWidth(), 238);
}

TEST_F (HeaderBarTest, ControlsCarryTheirHelpTextsAndTitles)
{
    build();
    struct Case
    {
        juce::Component* control;
        const char* help;
        const char* title;
    };
    const Case cases[] = {
        { header->presetField.get(), "Presets: click to browse and search; * = edited (Revert in the panel)", "" },
        { &header->prevButton, "Previous preset", "Previous preset" },
        { &header->nextButton, "Next preset", "Next preset" },
        { &header->saveButton, "Save: store the current settings as a user preset", "Save" },
        { &header->undoButton, "Undo", "Undo" },
        { &header->redoButton, "Redo", "Redo" },
        { &header->chipA, "A/B: switch between two settings to compare them", "A" },
        { &header->chipB, "A/B: switch between two settings to compare them", "B" },
        { &header->copyButton, "Copy A to B (or B to A)", "Copy A to B (or B to A)" },
        // A forced skin leaves the skins out of the settings menu, and so out of its help.
        { &header->settingsButton, "Settings: interface size and default preset", "Settings" },
    };
    for (const auto& c : cases)
    {
        // The help text has to arrive in two places: the property under this key and the
        // description that assistive technology reads.
        EXPECT_EQ (c.control->getProperties()["varnelHelp"].toString(), c.help);
        EXPECT_EQ (c.control->getDescription(), c.help);
        // An empty title in the table means that the title is not checked, as for the preset
        // field.
        if (*c.title != 0)
        {
            EXPECT_EQ (c.control->getTitle(), c.title) << c.help;
        }
    }

    // The same button on a header built with a free choice of skin: its help now mentions the skin
    // as well.
    useSkin (Skin::studio, false);
    build();
    EXPECT_EQ (header->settingsButton.getDescription(), "Settings: interface size, skin and default preset");
}

TEST_F (HeaderBarTest, TheSettingsMenuListsKindAndVersionSizesTheProductsExtrasAndTheDefaultPreset)
{
    build();
    // The menu's actions write here by reference, so the list has to outlive every menu opened in
    // this test.
    juce::StringArray extrasChosen;
    // Set once and used for both menus below, so the header has to call it each time the menu is
    // built. What it adds lands between the built-in entries and the default preset.
    header->settingsMenuExtras = [&extrasChosen] (juce::PopupMenu& menu)
    {
        juce::PopupMenu finishes;
        finishes.addItem ("Purple", [&extrasChosen] { extrasChosen.add ("Purple"); });
        menu.addSubMenu ("Colour", finishes);
        menu.addItem ("Short-term loudness line", [&extrasChosen] { extrasChosen.add ("line"); });
    };

    // The header was made for "Tarvo", yet the first line names the kind, Limiter. Entries of a
    // submenu are not listed, so "Purple" does not appear.
    EXPECT_EQ (openSettingsMenu(), (juce::StringArray { "Limiter  v1.0.12", "Interface size", "Colour",
                                                        "Short-term loudness line", "Load Default preset" }))
        << "no Skin entry while the product forces its skin";

    chooseMenuItem (*findMenuWindow(), "Short-term loudness line");
    EXPECT_EQ (extrasChosen, juce::StringArray { "line" });

    // There is no build() after this change: whether the skin entry is shown has to be decided
    // when the menu opens.
    useSkin (Skin::studio, false);
    EXPECT_EQ (openSettingsMenu(), (juce::StringArray { "Limiter  v1.0.12", "Interface size", "Skin", "Colour",
                                                        "Short-term loudness line", "Load Default preset" }));
}

TEST_F (HeaderBarTest, InterfaceSizesRunFrom75To200PercentAndTickTheOneWithin2PercentOfTheStoredScale)
{
    build();
    std::vector<float> chosen;
    header->onInterfaceScale = [&chosen] (float s) { chosen.push_back (s); };

    struct Case
    {
        float stored;
        juce::StringArray ticked;
    };
    // 1.015 is 0.015 from 100% and 1.99 is 0.01 from 200%, so both tick. 1.1 is 0.1 from its
    // nearest size and ticks nothing. 0.74 lies below the smallest size but within reach of 75%.
    const Case cases[] = {
        { 1.0f, { "100%" } }, { 1.015f, { "100%" } }, { 1.1f, {} }, { 1.99f, { "200%" } }, { 0.74f, { "75%" } }
    };
    for (const auto& c : cases)
    {
        processor->setUiScale (c.stored);
        openSettingsMenu();
        auto* sizes = openSubmenu ("Interface size");
        ASSERT_NE (sizes, nullptr);
        EXPECT_EQ (menuItemTexts (*sizes), (juce::StringArray { "75%", "100%", "125%", "150%", "175%", "200%" }));
        EXPECT_EQ (tickedItems (*sizes), c.ticked) << c.stored;
        // Closes both menus, so that the next pass does not find one that is left over from this
        // scale.
        dismissMenus();
    }

    openSettingsMenu();
    // The entry reports a factor through the callback, 1.5 for 150%, not the percentage.
    chooseMenuItem (*openSubmenu ("Interface size"), "150%");
    EXPECT_EQ (chosen, std::vector<float> { 1.5f });
}

TEST_F (HeaderBarTest, SkinEntriesTickTheCurrentSkinAndReportTheChoice)
{
    useSkin (Skin::studio, false);
    build();
    std::vector<Skin> chosen;
    header->onSkinChosen = [&chosen] (Skin s) { chosen.push_back (s); };

    openSettingsMenu();
    auto* skins = openSubmenu ("Skin");
    ASSERT_NE (skins, nullptr);
    // Black Glass is not on the list even when the skin is free to choose.
    EXPECT_EQ (menuItemTexts (*skins), (juce::StringArray { "Instrument (light)", "Studio (dark)" }));
    EXPECT_EQ (tickedItems (*skins), juce::StringArray { "Studio (dark)" });
    chooseMenuItem (*skins, "Instrument (light)");
    EXPECT_EQ (chosen, std::vector<Skin> { Skin::instrument });
}

TEST_F (HeaderBarTest, LoadDefaultPresetInTheSettingsMenuLoadsTheDefault)
{
    build();
    // Stores 5 dB as the default, then loads another preset on top. Seeing 5 dB again at the end
    // shows that the values were loaded and not just the name.
    setGainDb (5.0f);
    presets().saveDefaultPreset();
    presets().loadPresetAt (indexOf ("Loud Master"));

    openSettingsMenu();
    invokeMenuItem (*findMenuWindow(), "Load Default preset");
    // The menu's action does not run within the call above, so the test waits for the name before
    // it reads the gain.
    pumpUntil ([this] { return presets().getLoadedPresetName() == "Default"; });
    EXPECT_FLOAT_EQ (gainDb(), 5.0f);
}

TEST_F (HeaderBarTest, AProductMissingFromTheCatalogueShowsItsOwnNameAsTheKind)
{
    // Set up by hand because build() makes its header for "Tarvo". An unknown name is shown
    // unchanged where the kind would stand.
    header = std::make_unique<HeaderBar> (*processor, "Zed");
    window = std::make_unique<ContentWindow> (juce::Rectangle<int> (60, 60, width, height));
    window->addAndMakeVisible (*header);
    header->setBounds (0, 0, width, headerHeight);
    EXPECT_EQ (openSettingsMenu()[0], "Zed  v1.0.12");
}

TEST_F (HeaderBarTest, ThePresetFieldFitsNamesEndingCutOnesWithAnEllipsis)
{
    const auto font = juce::Font (juce::Font::getDefaultSansSerifFontName(), 14.0f, juce::Font::plain);
    // Rounded up to whole pixels, which makes the limit below slightly stricter than the raw text
    // width.
    const auto width = [&font] (const juce::String& s) { return std::ceil (font.getStringWidthFloat (s)); };

    EXPECT_EQ (HeaderBar::PresetField::fitName ("Loud Master", font, 200.0f), "Loud Master");

    const juce::String longName ("A very long preset name that cannot fit the field at all");
    const auto cut = HeaderBar::PresetField::fitName (longName, font, 120.0f);
    EXPECT_TRUE (cut.endsWith ("...")) << cut;
    EXPECT_LE (width (cut), 120.0f);
    // Without its three dots the result has to be the start of the full name, so nothing is
    // dropped from the middle.
    EXPECT_TRUE (longName.startsWith (cut.dropLastCharacters (3)));
    EXPECT_FALSE (cut.dropLastCharacters (3).endsWithChar (' ')) << "blanks before the ellipsis go";

    // At 1 px nothing fits, and the first character is kept all the same. The result can therefore
    // be wider than the room given, and a one-letter name gets dots too.
    EXPECT_EQ (HeaderBar::PresetField::fitName ("W", font, 1.0f), "W...");
    EXPECT_EQ (HeaderBar::PresetField::fitName ("Wide", font, 1.0f), "W...");
}

TEST_F (HeaderBarTest, TheFieldShowsTheLoadedPresetAndTheEditedMarkerFollowsOnTheNextCheck)
{
    build();
    presets().loadPresetAt (indexOf ("Loud Master"));
    pumpUntil ([this] { return header->presetField->text == "Loud Master"; });
    EXPECT_FALSE (header->presetField->edited);

    setGainDb (1.0f);
    // Called directly in place of waiting for the timer, which keeps the test quick and the number
    // of checks exact.
    header->timerCallback();
    EXPECT_TRUE (header->presetField->edited) << "one check (a quarter second) after the edit";

    // 6 dB is the gain this preset holds. The marker has to go although no preset was loaded
    // again, so it follows a comparison of values and not a flag set by the first edit.
    setGainDb (6.0f);
    header->timerCallback();
    EXPECT_FALSE (header->presetField->edited) << "back at the preset's values";
    EXPECT_TRUE (header->isTimerRunning());
    EXPECT_EQ (header->getTimerInterval(), 1000 / HeaderBar::editedCheckHz);
}

TEST_F (HeaderBarTest, SavingTrimsTheNameAndMakesItTheLoadedPreset)
{
    build();
    presets().loadPresetAt (indexOf ("Loud Master"));
    settle();

    clickOn (*window, header->saveButton);
    auto* alert = openPrompt();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Save preset");
    EXPECT_EQ (alert->getParentComponent(), window.get()) << "inside the editor's window";
    auto* field = alert->getTextEditor ("text");
    EXPECT_EQ (field->getText(), "Loud Master");
    // The suggested name is fully selected and the field has the focus, so typing replaces it at
    // once.
    EXPECT_EQ (field->getHighlightedText(), "Loud Master");
    EXPECT_TRUE (field->hasKeyboardFocus (false));

    // The blanks on both sides must reach neither the file name nor the loaded preset's name.
    answerPrompt ("  Foo  ", "Save");
    EXPECT_TRUE (presetsFolder().getChildFile ("Foo.varnelpreset").existsAsFile());
    EXPECT_EQ (presets().getLoadedPresetName(), "Foo");
    EXPECT_EQ (header->prompt, nullptr);
    pumpUntil ([this] { return header->presetField->text == "Foo"; });
    EXPECT_EQ (header->presetField->text, "Foo");
}

TEST_F (HeaderBarTest, ABlankNameOrCancelSavesNothingAndShowsNothing)
{
    build();
    struct Case
    {
        const char* text;
        const char* button;
    };
    // Blank text counts as no name after trimming, and Cancel drops even a usable name.
    const Case cases[] = { { "   ", "Save" }, { "", "Save" }, { "Kept", "Cancel" } };
    for (const auto& c : cases)
    {
        clickOn (*window, header->saveButton);
        answerPrompt (c.text, c.button);
        // The folder must not even be created, a stricter check than looking for a file in it.
        EXPECT_FALSE (presetsFolder().exists()) << c.text;
        EXPECT_EQ (header->prompt, nullptr) << "no notice either";
    }
    // The pointer in the header is cleared before this, but the windows themselves may be deleted
    // later; settle() gives that time to happen before the children are searched.
    settle();
    for (auto* child : window->getChildren())
        EXPECT_EQ (dynamic_cast<juce::AlertWindow*> (child), nullptr) << "every prompt was deleted";
}

TEST_F (HeaderBarTest, ReturnAndEscapeAnswerThePromptFromTheKeyboard)
{
    build();
    clickOn (*window, header->saveButton);
    auto* alert = openPrompt();
    ASSERT_NE (alert, nullptr);
    alert->getTextEditor ("text")->setText ("Keyed");
    // The key goes in at the window's peer, which passes it to the focused component, so this also
    // depends on the prompt having taken the focus.
    window->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    pumpUntil ([this] { return header->prompt == nullptr; });
    EXPECT_TRUE (presetsFolder().getChildFile ("Keyed.varnelpreset").existsAsFile());

    clickOn (*window, header->saveButton);
    alert = openPrompt();
    ASSERT_NE (alert, nullptr);
    alert->getTextEditor ("text")->setText ("Escaped");
    window->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    pumpUntil ([this] { return header->prompt == nullptr; });
    EXPECT_FALSE (presetsFolder().getChildFile ("Escaped.varnelpreset").exists());
}

TEST_F (HeaderBarTest, AFailedSaveTellsTheUserWhy)
{
    build();
    struct Case
    {
        std::function<void()> arrange;
        const char* name;
        const char* explains;
    };
    // The order of the rows matters. The second one puts a file in the folder's place and nothing
    // undoes that, so the case that needs no preparation runs first.
    const Case cases[] = {
        { [] {}, "???", "holds nothing a file name can use" },
        { []
          {
              // A file where the presets folder should be: nothing can be written there.
              presetsFolder().getParentDirectory().createDirectory();
              presetsFolder().replaceWithText ("not a folder");
          },
          "Blocked", "could not be written" },
    };

    for (const auto& c : cases)
    {
        c.arrange();
        clickOn (*window, header->saveButton);
        // Returns once the save prompt has been replaced, here by the notice that openPrompt()
        // picks up next.
        answerPrompt (c.name, "Save");

        auto* notice = openPrompt();
        ASSERT_NE (notice, nullptr) << c.name;
        EXPECT_EQ (notice->getName(), "Preset not saved");
        EXPECT_TRUE (notice->getDescription().contains (c.explains)) << notice->getDescription();
        // The name is repeated in quotes as the user typed it, even when no part of it can be
        // used.
        EXPECT_TRUE (notice->getDescription().contains (juce::String (c.name).quoted()));
        EXPECT_EQ (presets().getLoadedPresetName(), "Default");

        // The notice has to be closed before the next case, which would otherwise find it in place
        // of the save prompt.
        clickOn (*window, *buttonOf (*notice, "OK"));
        pumpUntil ([this] { return header->prompt == nullptr; });
        EXPECT_EQ (header->prompt, nullptr);
    }
}

TEST_F (HeaderBarTest, RenameFromTheBrowserRenamesTheFileAndAFailedRenameTellsTheUser)
{
    build();
    // Two presets are saved so that the second rename below has a name to collide with.
    presets().saveUserPreset ("Mine", {});
    presets().saveUserPreset ("Other", {});
    presets().loadPresetAt (indexOf ("Mine"));
    settle();

    clickOn (*window, *header->presetField);
    ASSERT_NE (header->browser, nullptr);
    header->browser->showActionsMenu();
    ASSERT_NE (waitForMenu(), nullptr);
    invokeMenuItem (*findMenuWindow(), "Rename \"Mine\"...");

    auto* alert = openPrompt();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Rename preset");
    EXPECT_EQ (alert->getTextEditor ("text")->getText(), "Mine");
    // The prompt is already open here; the browser may close a moment later, hence the wait.
    pumpUntil ([this] { return header->browser == nullptr; });
    EXPECT_EQ (header->browser, nullptr) << "the browser closed for the prompt";

    answerPrompt ("Yours", "Rename");
    EXPECT_TRUE (presetsFolder().getChildFile ("Yours.varnelpreset").existsAsFile());
    EXPECT_FALSE (presetsFolder().getChildFile ("Mine.varnelpreset").exists());
    EXPECT_EQ (presets().getLoadedPresetName(), "Yours");

    clickOn (*window, *header->presetField);
    header->browser->showActionsMenu();
    ASSERT_NE (waitForMenu(), nullptr);
    invokeMenuItem (*findMenuWindow(), "Rename \"Yours\"...");
    // The name is taken by the second preset. The rename has to be refused, leaving both the file
    // and its old name in place.
    answerPrompt ("Other", "Rename");

    auto* notice = openPrompt();
    ASSERT_NE (notice, nullptr);
    EXPECT_EQ (notice->getName(), "Preset not renamed");
    // The description starts with the notice's title and goes on with the message, so the full
    // text is compared here.
    EXPECT_EQ (notice->getDescription(), "Preset not renamed. A preset named \"Other\" already exists.");
    EXPECT_TRUE (presetsFolder().getChildFile ("Yours.varnelpreset").existsAsFile());
}

TEST_F (HeaderBarTest, ClickingTheActiveChipKeepsItOnAndTheOtherSwitchesSlots)
{
    build();
    EXPECT_TRUE (header->chipA.on);
    EXPECT_FALSE (header->chipB.on);

    // A click on the slot already in use must neither switch slots nor leave an undo step.
    clickOn (*window, header->chipA);
    settle();
    EXPECT_TRUE (header->chipA.on);
    EXPECT_EQ (processor->abCompare.activeSlot, 0);
    EXPECT_FALSE (processor->undoManager.canUndo());

    // Slot A holds 3 dB when it is left, and B is changed to 7 dB below. Finding 3 dB again on the
    // way back shows that each slot keeps its own values.
    setGainDb (3.0f);
    clickOn (*window, header->chipB);
    settle();
    EXPECT_EQ (processor->abCompare.activeSlot, 1);
    EXPECT_FALSE (header->chipA.on);
    EXPECT_TRUE (header->chipB.on);

    setGainDb (7.0f);
    clickOn (*window, header->chipA);
    settle();
    EXPECT_FLOAT_EQ (gainDb(), 3.0f);
    EXPECT_TRUE (header->chipA.on);
    EXPECT_FALSE (header->chipB.on);
}

TEST_F (HeaderBarTest, CopyPutsTheCurrentSettingsIntoTheOtherSlot)
{
    build();
    setGainDb (4.0f);
    clickOn (*window, header->copyButton);
    settle();

    const auto slotB = processor->abCompare.slots[1];
    ASSERT_TRUE (slotB.isValid());
    EXPECT_TRUE (slotB.isEquivalentTo (varnel::captureSnapshot (processor->parameters)));

    // Changed after the copy, so the 4 dB found in slot B can only come from the moment the button
    // was clicked.
    setGainDb (9.0f);
    clickOn (*window, header->chipB);
    settle();
    EXPECT_FLOAT_EQ (gainDb(), 4.0f);
}

TEST_F (HeaderBarTest, UndoAndRedoFollowTheUndoManager)
{
    build();
    // Starts from an empty history, so that both buttons have a known state before the first edit.
    processor->undoManager.clearUndoHistory();
    settle();
    EXPECT_FALSE (header->undoButton.available);
    EXPECT_FALSE (header->redoButton.available);

    setGainDb (2.0f);
    // The button learns of the change from the undo manager a little later, so the state is waited
    // for and then checked.
    pumpUntil ([this] { return header->undoButton.available; });
    EXPECT_TRUE (header->undoButton.available);

    clickOn (*window, header->undoButton);
    pumpUntil ([this] { return header->redoButton.available; });
    // Needs an absolute tolerance: EXPECT_FLOAT_EQ allows only a few representable steps, which
    // near zero is almost nothing.
    EXPECT_NEAR (gainDb(), 0.0f, 1.0e-4f);
    EXPECT_FALSE (header->undoButton.available);

    clickOn (*window, header->redoButton);
    pumpUntil ([this] { return ! header->redoButton.available; });
    EXPECT_FLOAT_EQ (gainDb(), 2.0f);
    EXPECT_TRUE (header->undoButton.available);
}

TEST_F (HeaderBarTest, PreviousAndNextStepThroughTheCatalogueWithWrapAround)
{
    build();
    clickOn (*window, header->nextButton);
    EXPECT_EQ (presets().currentIndex, 0) << "no entry loaded: next takes the first";
    // Stepping back from index 0 reaches the last entry, and stepping forward from there returns
    // to 0, so both ends of the list are covered.
    clickOn (*window, header->prevButton);
    EXPECT_EQ (presets().currentIndex, (int) presets().entries.size() - 1) << "wraps to the last";
    clickOn (*window, header->nextButton);
    EXPECT_EQ (presets().currentIndex, 0);
}

TEST_F (HeaderBarTest, TheFieldOpensTheBrowserUnderThePresetGroupAfterARescanAndASecondClickClosesIt)
{
    build();
    presetsFolder().createDirectory();
    // Written straight to disk without telling the preset list, so the entry can only turn up
    // through a rescan.
    presetsFolder().getChildFile ("Dropped In.varnelpreset").replaceWithText ("<SNAPSHOT/>");

    clickOn (*window, *header->presetField);
    ASSERT_NE (header->browser, nullptr);
    // 400 px centred in 820 starts at 210. The top at 48 is 6 px below the preset group, which
    // ends at 42, and still within the 52 px header, so the panel overlaps its lower edge.
    EXPECT_EQ (header->browser->getBounds(), juce::Rectangle<int> (210, 48, 400, 430));
    EXPECT_EQ (header->browser->getParentComponent(), window.get()) << "in the content, not the header";
    EXPECT_GE (indexOf ("Dropped In"), 0) << "opening rescans the folder";
    EXPECT_TRUE (header->browser->searchBox->hasKeyboardFocus (false));

    // The field lies outside the browser, so this click meets two rules: the field's toggle and
    // the browser's closing on an outside click. Together they must not close it and open it
    // again.
    clickOn (*window, *header->presetField);
    EXPECT_EQ (header->browser, nullptr) << "closed at once by the second click";
    settle();
    EXPECT_EQ (header->browser, nullptr) << "and the browser's own outside-click rule did not fire";
}

TEST_F (HeaderBarTest, EscapeReturnAndAClickOutsideCloseTheBrowser)
{
    build();
    // Opens a new browser, runs one way of closing it and returns whether it went away in time.
    const auto closeWith = [this] (const std::function<void()>& action)
    {
        clickOn (*window, *header->presetField);
        EXPECT_NE (header->browser, nullptr);
        action();
        return pumpUntil ([this] { return header->browser == nullptr; });
    };

    EXPECT_TRUE (
        closeWith ([this] { window->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey)); }));
    // Inside the window but clear of the browser, which covers x 210 to 610 and y 48 to 478.
    EXPECT_TRUE (closeWith ([this] { clickAt (*window, { 40, 560 }); }));
    EXPECT_TRUE (closeWith (
        [this]
        {
        // Down picks an entry in the list while the focus stays in the search box; Return then
        // loads that entry and closes the browser.
        header->browser->searchBox->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
        window->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    }));
    EXPECT_EQ (presets().getLoadedPresetName(), "Streaming +4 dB") << "Return loaded the selection";
}

TEST_F (HeaderBarTest, ASearchTextOpensTheBrowserFiltered)
{
    build();
    header->showPresetBrowser ("drum");
    ASSERT_NE (header->browser, nullptr);
    EXPECT_EQ (header->browser->searchBox->getText(), "drum");
    // The first row is a heading with the number of matches, not a preset.
    EXPECT_EQ (header->browser->rows.front().text, "2 presets");
}

TEST_F (HeaderBarTest, WithoutAParentTheBrowserDoesNotOpen)
{
    // The browser is added to the header's parent, not to the header. With no parent there is
    // nowhere to put it, and the call has to do nothing.
    HeaderBar loose (*processor, "Tarvo");
    loose.setBounds (0, 0, width, headerHeight);
    loose.showPresetBrowser ({});
    EXPECT_EQ (loose.browser, nullptr);
}

TEST_F (HeaderBarTest, PicturesOfTheHeaderInEverySkinTheOpenBrowserAndTheSettingsMenu)
{
    constexpr float scale = 2.0f;
    // Turns component coordinates into pixels of a picture taken at double scale.
    const auto at = [] (juce::Rectangle<int> r) { return (r.toFloat() * scale).toNearestInt(); };

    // Black Glass has to stay last: the parts after the loop use the skin it leaves behind,
    // compare with its background and name their pictures after it.
    for (auto skin : { Skin::instrument, Skin::studio, Skin::blackGlass })
    {
        useSkin (skin, skin == Skin::blackGlass);
        build();
        presets().loadPresetAt (indexOf ("Loud Master"));
        // The preset holds 6 dB, so 7.5 dB makes it edited, and the direct timer call below brings
        // the marker up.
        setGainDb (7.5f);
        header->timerCallback();
        // Let the chips finish easing on synthetic frame times, after any real frame's.
        const auto start = juce::Time::getMillisecondCounterHiRes() * 0.001 + 1000.0;
        // Thirty steps of 0.05 s cover about a second and a half of animation without waiting for
        // it.
        for (int frame = 0; frame < 30; ++frame)
            for (auto* chip : { &header->chipA, &header->chipB })
                chip->advanceFrame (start + frame * 0.05);
        settle();

        const auto image = window->createComponentSnapshot ({ 0, 0, width, headerHeight + 8 }, true, scale);
        EXPECT_TRUE (writePicture (image, juce::String ("header-") + skinName (skin)));
        if (skin == Skin::blackGlass)
        {
            EXPECT_TRUE (header->logoLoaded);
            EXPECT_TRUE (header->logo.isValid());
        }

        // What it shows: the skin's own ground (light only in Instrument); the active slot's chip
        // unlike the other; the edited marker, which goes when the settings return to the preset.
        const auto ground = image.getPixelAt (juce::roundToInt (header->undoButton.getX() * scale) - 20, 6);
        // The sample is 3 px below the top edge in component coordinates, above the buttons that
        // start at 8, so it shows bare ground.
        EXPECT_EQ (ground.getBrightness() > 0.6f, skin == Skin::instrument) << ground.toDisplayString (false);
        // Taking 6 px off each side keeps the chips' borders and corners out of the average
        // colour.
        EXPECT_GT (colourDistance (meanColour (image, at (header->chipA.getBounds().reduced (6))),
                                   meanColour (image, at (header->chipB.getBounds().reduced (6)))),
                   20);
        const auto field = at (header->presetField->getBounds());
        // Going back to the preset's values changes the marker and leaves the name, so differences
        // between the two pictures inside the field come from the marker.
        presets().revertPreset();
        header->timerCallback();
        const auto reverted = window->createComponentSnapshot ({ 0, 0, width, headerHeight + 8 }, true, scale);
        EXPECT_GT (pixelsDiffering (image, reverted, field), 20) << "the marker";
    }

    // A long name is cut inside the field: its left margin holds no ink.
    presets().saveUserPreset ("A very long preset name that keeps on going", {});
    // Makes the long-named preset an edited one, so that its name is shortened in a field that
    // also has a marker to show.
    setGainDb (1.0f);
    header->timerCallback();
    settle();
    auto& field = *header->presetField;
    const auto longName = field.createComponentSnapshot (field.getLocalBounds(), true, 3.0f);
    EXPECT_TRUE (writePicture (longName, "header-field-long-name-blackglass"));
    // At scale 3 this strip is the leftmost 8 px of the field. The pixel near the corner serves as
    // the background to compare with.
    EXPECT_EQ (pixelsUnlike (longName, { 0, 0, 3 * 8, longName.getHeight() }, longName.getPixelAt (1, 1)), 0);
    EXPECT_GT (pixelsUnlike (longName, longName.getBounds(), longName.getPixelAt (1, 1)), 200) << "the name";

    // The open browser: its panel under the preset group, the glass around it.
    presets().setFavourite (indexOf ("Loud Master"), true);
    presets().setFavourite (indexOf ("Podcast Voice"), true);
    presets().loadPresetAt (indexOf ("Loud Master"));
    clickOn (*window, *header->presetField);
    ASSERT_NE (header->browser, nullptr);
    settle();
    const auto withBrowser = window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f);
    EXPECT_TRUE (writePicture (withBrowser, "header-browser-blackglass"));
    const auto panel = header->browser->getBounds();
    // One sample lies inside the panel, 60 px above its bottom, and has to differ from the glass;
    // the next lies 60 px to its right, over the bare window, and has to match it.
    EXPECT_GT (colourDistance (withBrowser.getPixelAt (panel.getCentreX(), panel.getBottom() - 60),
                               varnel::tessel::glassBlack),
               6);
    EXPECT_LE (colourDistance (withBrowser.getPixelAt (panel.getRight() + 60, panel.getCentreY()),
                               varnel::tessel::glassBlack),
               2);

    // This second click closes the browser before the settings menu is opened.
    clickOn (*window, *header->presetField);
    processor->setUiScale (1.015f);
    header->settingsMenuExtras = [] (juce::PopupMenu& menu)
    {
        juce::PopupMenu finishes;
        // The two flags after the name are enabled and ticked, so this entry gets a tick and
        // "Black" does not.
        finishes.addItem ("Purple", true, true, [] {});
        finishes.addItem ("Black", [] {});
        menu.addSubMenu ("Colour", finishes);
        menu.addItem ("Short-term loudness line", true, true, [] {});
    };
    openSettingsMenu();
    auto* sizes = openSubmenu ("Interface size");
    ASSERT_NE (sizes, nullptr);

    // A ticked item shows its dot at the left, where an unticked one shows none.
    const auto tickDiffers =
        [&] (juce::Component& menu, const juce::Image& picture, const char* ticked, const char* plain)
    {
        // Only the left 24 px of each row are compared. Each strip is measured against a pixel
        // near its own corner, so a different row background does not count, and the ticked one
        // must have over 10 more differing pixels.
        const auto tick = at (menuItemArea (menu, ticked)).withWidth (juce::roundToInt (24 * scale));
        const auto other = at (menuItemArea (menu, plain)).withWidth (tick.getWidth());
        return pixelsUnlike (picture, tick, picture.getPixelAt (tick.getX() + 2, tick.getY() + 2))
               > pixelsUnlike (picture, other, picture.getPixelAt (other.getX() + 2, other.getY() + 2)) + 10;
    };
    const auto sizesPicture = sizes->createComponentSnapshot (sizes->getLocalBounds(), true, scale);
    EXPECT_TRUE (writePicture (sizesPicture, "header-settings-sizes-blackglass"));
    EXPECT_TRUE (tickDiffers (*sizes, sizesPicture, "100%", "125%")) << "100% ticked at 1.015";
    auto& desktop = juce::Desktop::getInstance();
    // The settings menu is still open behind its submenu. Both are desktop windows with the same
    // name, so the submenu is ruled out by its pointer.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->getName() == "menu" && c != sizes)
        {
            const auto menuPicture = c->createComponentSnapshot (c->getLocalBounds(), true, scale);
            EXPECT_TRUE (writePicture (menuPicture, "header-settings-menu-blackglass"));
            EXPECT_TRUE (tickDiffers (*c, menuPicture, "Short-term loudness line", "Load Default preset"));
        }
}

TEST_F (HeaderBarTest, InTheLimiterEditorTheBrowserOpensUnderThePresetGroupOfTheContent)
{
    presets().setFavourite (indexOf ("Loud Master"), true);
    presets().setFavourite (indexOf ("Podcast Voice"), true);
    // A user preset whose name contains the text searched for below, so the result is not made up
    // of built-in presets alone.
    presets().saveUserPreset ("My Master", {});
    presets().loadPresetAt (indexOf ("Loud Master"));

    // createEditor() hands over ownership, so the editor is kept here and is only shown in the
    // host, not owned by it.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    auto* shell = dynamic_cast<varnel::VarnelEditor*> (editor.get());
    ASSERT_NE (shell, nullptr);
    DesktopHost host ({ 60, 60, width, height });
    host.addAndMakeVisible (*editor);
    // With the editor at the origin, its coordinates and those of the host are the same.
    editor->setTopLeftPosition (0, 0);
    settle();

    auto& bar = shell->header;
    EXPECT_EQ (bar.getBounds(), juce::Rectangle<int> (0, 0, width, headerHeight));
    EXPECT_EQ (bar.brandBounds, juce::Rectangle<int> (12, 8, 300, 34));

    clickOn (host, *bar.presetField);
    ASSERT_NE (bar.browser, nullptr);
    EXPECT_EQ (bar.browser->getParentComponent(), &shell->content);
    EXPECT_EQ (bar.browser->getBounds(), juce::Rectangle<int> (210, 48, 400, 430));
    bar.browser->searchBox->insertTextAtCaret ("mast");
    // The rows follow the typed text with a delay, so the heading is waited for before the picture
    // is taken.
    pumpUntil ([&bar] { return bar.browser->rows.front().text == "5 presets"; });
    settle();
    EXPECT_TRUE (writePicture (host.createComponentSnapshot (host.getLocalBounds(), true, 1.0f),
                               "editor-browser-search-blackglass"));

    clickOn (host, *bar.presetField);
    EXPECT_EQ (bar.browser, nullptr);

    processor->setUiScale (1.015f);
    clickOn (host, bar.settingsButton);
    auto* menu = waitForMenu();
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (menuItemTexts (*menu)[0], "Limiter  v1.0.12");
    EXPECT_FALSE (menuItemTexts (*menu).contains ("Skin"));
    EXPECT_TRUE (writePicture (menu->createComponentSnapshot (menu->getLocalBounds(), true, 2.0f),
                               "editor-settings-menu-blackglass"));
    auto* sizes = openSubmenu ("Interface size");
    ASSERT_NE (sizes, nullptr);
    EXPECT_TRUE (writePicture (sizes->createComponentSnapshot (sizes->getLocalBounds(), true, 2.0f),
                               "editor-settings-sizes-blackglass"));
    chooseMenuItem (*sizes, "125%");
    // 820 x 1.25 = 1025. No callback was set in this test, so the editor itself has to act on the
    // choice.
    EXPECT_EQ (editor->getWidth(), 1025) << "the shell resized to the chosen size";

    // The host was declared after the editor and is destroyed first, so the editor is detached
    // while both still exist.
    host.removeChildComponent (editor.get());
}
