// Faults met by using the limiter's editor as a user does: in a real window on the X display,
// driven with real X input (XTEST), and judged by what the X screen shows or what the editor did.
#include "tests/product/editor/EditorOnScreen.h"
#include "tests/support/PictureChecks.h"
#include "tests/support/Pictures.h"
#include "tests/support/PresetIndex.h"
#include "tests/support/ScopedPalette.h"
#include "tests/support/UserFolders.h"

#include <functional>
#include <map>
#include <set>

namespace
{
using namespace halvex::test;

struct TarvoEditorXInput : ::testing::Test
{
    EmptyUserFolders emptyFolders; // before the processor scans them
    ScopedPalette palette;
    tarvo::TarvoProcessor processor;
};

/** Every component of the editor that takes the keyboard focus, depth first. */
std::vector<juce::Component*> focusableControls (juce::Component& root)
{
    std::vector<juce::Component*> found;
    std::function<void (juce::Component&)> collect = [&] (juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            if (! child->isVisible())
                continue;
            if (child->getWantsKeyboardFocus())
                found.push_back (child);
            collect (*child);
        }
    };
    collect (root);
    return found;
}

/** Whether `now` shows something that `resting` lacks (a focus outline, a marker): a few pixels
    far from what they were. A control repainted alone may differ from the full paint by a few
    levels along its edges, which this does not count. */
bool showsMore (const juce::Image& now, const juce::Image& resting)
{
    constexpr int farLevels = 48;
    constexpr int outlinePixels = 8;
    return pixelsDiffering (now, resting, now.getBounds(), farLevels) >= outlinePixels;
}
} // namespace

TEST_F (TarvoEditorXInput, TabMovesTheOneFocusOutlineFromControlToControlWithoutARepaintFromElsewhere)
{
    HALVEX_REQUIRE_PRIVATE_DISPLAY();
    EditorOnScreen view (processor);
    view.focusWindow();

    // How each control looks without the focus, as the screen shows it.
    const auto controls = focusableControls (*view.editor);
    ASSERT_GE (controls.size(), 20u);
    std::map<juce::Component*, juce::Image> resting;
    for (auto* c : controls)
        resting[c] = view.grab (view.boundsOf (*c));

    const auto showsOnlyOutlineOf = [&] (juce::Component* focused)
    {
        for (auto* c : controls)
            if (showsMore (view.grab (view.boundsOf (*c)), resting[c]) != (c == focused))
                return false;
        return true;
    };

    // The keyboard starts on the Link knob; from there Tab (a real key press) walks every control
    // once around, and after each press the window must show the outline on the newly focused
    // control and on no other, by the window's own repaints alone.
    auto& plate = view.editor->getPlate();
    plate.getLinkKnob().grabKeyboardFocus();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return showsOnlyOutlineOf (&plate.getLinkKnob()); }));

    const auto plateArea = view.editor->getLocalArea (&plate, plate.getPanel());
    std::vector<juce::Image> steps { view.grab (plateArea) };

    std::set<juce::Component*> visited;
    for (size_t step = 0; step < controls.size(); ++step)
    {
        auto* previous = juce::Component::getCurrentlyFocusedComponent();
        view.tapKey ("Tab");
        ASSERT_TRUE (pumpMessagesUntil ([&] { return juce::Component::getCurrentlyFocusedComponent() != previous; }));
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        ASSERT_NE (focused, nullptr);
        visited.insert (focused);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return showsOnlyOutlineOf (focused); }))
            << "after Tab onto " << focused->getTitle();
        if (steps.size() < 5)
            steps.push_back (view.grab (plateArea));
    }
    EXPECT_EQ (visited.size(), controls.size());

    juce::Image picture (juce::Image::RGB, plateArea.getWidth(), plateArea.getHeight() * (int) steps.size(), true);
    {
        juce::Graphics g (picture);
        for (size_t i = 0; i < steps.size(); ++i)
            g.drawImageAt (steps[i], 0, (int) i * plateArea.getHeight());
    }
    EXPECT_TRUE (writePicture (picture, "focus-moving-over-the-plate"));
}

namespace
{
/** The interface sizes a user can reach: the smallest, the settings menu's sizes and the drag range. */
constexpr float interfaceScales[] = { 0.6f, 0.75f, 1.0f, 1.5f, 2.0f };

/** Where the window goes so that its bottom (footer and corner) lies on the test display. */
juce::Point<int> placeWithBottomOnScreen (float scale)
{
    const auto height = juce::roundToInt (600.0f * scale);
    return { 40, juce::jmin (40, EditorOnScreen::screenHeight - height - 20) };
}

/** The pixels of the window that lie wholly inside a component (its bounds are fractional when
    the content is scaled). */
juce::Rectangle<int> wholePixelsOf (juce::Component& editor, juce::Component& c)
{
    const auto area = editor.getLocalArea (&c, c.getLocalBounds().toFloat());
    const auto left = (int) std::ceil (area.getX()), top = (int) std::ceil (area.getY());
    const auto right = (int) std::floor (area.getRight()), bottom = (int) std::floor (area.getBottom());
    return { left, top, right - left, bottom - top };
}
} // namespace

TEST_F (TarvoEditorXInput, EveryCornerPixelOfEveryChipTogglesItAtEverySizeAndTheWindowStillResizesFromItsCorner)
{
    HALVEX_REQUIRE_PRIVATE_DISPLAY();

    for (const auto scale : interfaceScales)
    {
        SCOPED_TRACE (juce::String ("interface scale ") + juce::String (scale));
        EditorOnScreen view (processor, scale, placeWithBottomOnScreen (scale));
        auto& editor = *view.editor;

        const std::pair<varnel::ToggleChip*, std::function<bool()>> chips[] = {
            { &editor.bypassChip, [this] { return processor.getBypassParameter()->getValue() >= 0.5f; } },
            { &editor.deltaChip, [this] { return processor.deltaOn.load(); } },
            { &editor.matchChip, [this] { return processor.levelMatchOn.load(); } },
        };

        for (const auto& [chip, isOn] : chips)
        {
            const auto pixels = wholePixelsOf (editor, *chip);
            const auto last = pixels.getBottomRight() - juce::Point<int> (1, 1);
            for (const auto corner : { pixels.getTopLeft(), juce::Point<int> (last.x, pixels.getY()),
                                       juce::Point<int> (pixels.getX(), last.y), last })
            {
                const auto before = isOn();
                view.clickOnScreen (view.onScreen (corner));
                EXPECT_TRUE (pumpMessagesUntil ([&] { return isOn() != before; }))
                    << chip->getTitle() << " at " << corner.toString() << " of " << editor.getWidth() << " x "
                    << editor.getHeight();
            }
        }

        // The window's own corner, where no control is, still resizes it: dragged inwards, or
        // outwards at the smallest sizes.
        const auto sizeBefore = editor.getBounds();
        const auto grip = view.onScreen (editor.getLocalBounds().getBottomRight() - juce::Point<int> (2, 2));
        const auto by = scale > 1.0f ? juce::Point<int> (-60, -44) : juce::Point<int> (60, 44);
        xinput::dragFrom (grip.x, grip.y, grip.x + by.x, grip.y + by.y, 12);
        EXPECT_TRUE (pumpMessagesUntil ([&] { return editor.getWidth() != sizeBefore.getWidth(); }))
            << "the corner at " << grip.toString() << " did not resize " << sizeBefore.toString();
        EXPECT_EQ (editor.getWidth() > sizeBefore.getWidth(), by.x > 0);
    }
}

TEST_F (TarvoEditorXInput, PictureOfTheBypassChipToggledFromItsRightEnd)
{
    HALVEX_REQUIRE_PRIVATE_DISPLAY();
    EditorOnScreen view (processor);
    auto& editor = *view.editor;
    const auto footer = view.boundsOf (editor.footer);
    const auto pixels = wholePixelsOf (editor, editor.bypassChip);
    const auto redness = [&] (const juce::Image& picture)
    {
        const auto face = picture.getPixelAt (pixels.getX() + 8 - footer.getX(), pixels.getCentreY() - footer.getY());
        return face.getRed() - face.getGreen();
    };
    const auto off = view.grab (footer);

    // Near its right end, under the window's corner resizer (808, 591 in the 820 x 600 window).
    view.clickOnScreen (view.onScreen (juce::Point<int> (pixels.getRight() - 4, pixels.getBottom() - 5)));
    ASSERT_TRUE (pumpMessagesUntil ([this] { return processor.getBypassParameter()->getValue() >= 0.5f; }));
    view.settleAnimations();
    view.waitUntilStill();

    // The lit chip shows the palette's red over its face.
    const auto on = view.grab (footer);
    EXPECT_GT (redness (on), redness (off) + 15);
    EXPECT_TRUE (writePicture (on, "bypass-chip-toggled-from-its-right-end"));
}

namespace
{
/** Opens the preset browser with a real click on the header's preset field and waits until its
    search box holds the keyboard. */
varnel::PresetBrowser* openBrowser (EditorOnScreen& view)
{
    auto& header = view.editor->header;
    view.clickOnScreen (view.onScreen (view.boundsOf (*header.presetField).getCentre()));
    pumpMessagesUntil ([&]
                       { return header.browser != nullptr && header.browser->searchBox->hasKeyboardFocus (false); });
    return header.browser.get();
}

/** Opens the browser's actions menu with a real click on "More..." and returns its window. */
juce::Component* openActionsMenu (EditorOnScreen& view, varnel::PresetBrowser& browser)
{
    view.clickOnScreen (view.onScreen (view.boundsOf (*browser.moreKey).getCentre()));
    return waitForMenu();
}

/** A real click into an open menu at a point of the screen. JUCE takes no release within 250 ms
    of a menu's opening (the end of the click that opened it), and an item only once the pointer
    has been over it: the pointer goes there first, and the press comes after that time. */
void clickInMenu (EditorOnScreen& view, juce::Point<int> p)
{
    constexpr int menuOpeningGuardMs = 300;
    xinput::moveTo (p.x, p.y);
    pumpMessages (menuOpeningGuardMs);
    view.clickOnScreen (p);
}

/** The item of an open menu window titled `text`, on the screen. */
juce::Rectangle<int> menuItemOnScreen (juce::Component& menuWindow, const juce::String& text)
{
    return menuItemArea (menuWindow, text) + menuWindow.getScreenPosition();
}

/** Opens the browser, then its actions menu, and chooses the item titled `text`, all with real
    clicks; false when something on the way did not show. */
bool chooseBrowserAction (EditorOnScreen& view, const juce::String& text)
{
    auto* browser = openBrowser (view);
    auto* menu = browser != nullptr ? openActionsMenu (view, *browser) : nullptr;
    const auto item = menu != nullptr ? menuItemOnScreen (*menu, text) : juce::Rectangle<int>();
    if (item.isEmpty())
        return false;
    clickInMenu (view, item.getCentre());
    return true;
}
} // namespace

TEST_F (TarvoEditorXInput, AfterTheActionsMenuClosesWithoutAChoiceEscapeStillClosesTheBrowser)
{
    HALVEX_REQUIRE_PRIVATE_DISPLAY();
    EditorOnScreen view (processor);
    view.focusWindow();
    auto& header = view.editor->header;

    auto* browser = openBrowser (view);
    ASSERT_NE (browser, nullptr);
    const auto browserArea = view.boundsOf (*browser);
    auto* menu = openActionsMenu (view, *browser);
    ASSERT_NE (menu, nullptr);
    EXPECT_TRUE (writePicture (view.grab(), "browser-with-its-actions-menu"));

    // A click into the menu off its items chooses nothing (and gives the menu's window the
    // keyboard); Escape then closes the menu without a choice.
    const auto below = menuItemOnScreen (*menu, "Use current settings as Default");
    ASSERT_FALSE (below.isEmpty());
    clickInMenu (view, { below.getCentreX(), below.getY() - 4 });
    ASSERT_NE (findMenuWindow(), nullptr);
    view.tapKey ("Escape");
    ASSERT_TRUE (pumpMessagesUntil ([] { return findMenuWindow() == nullptr; }));
    settle();
    ASSERT_NE (header.browser, nullptr);

    view.tapKey ("Escape");
    EXPECT_TRUE (pumpMessagesUntil ([&] { return header.browser == nullptr; }))
        << "Escape after the menu did not reach the browser";

    // Gone from the window too: where it was, the screen's dark glass shows again.
    view.waitUntilStill();
    const auto after = view.grab();
    EXPECT_TRUE (writePicture (after, "browser-closed-with-escape-after-its-actions-menu"));
    const auto underBrowser = after.getPixelAt (browserArea.getCentreX(), browserArea.getY() + 20);
    EXPECT_LT (underBrowser.getBrightness(), 0.3f) << underBrowser.toDisplayString (false);
}

TEST_F (TarvoEditorXInput, AfterAChoiceInTheActionsMenuTheArrowsAndReturnStillWorkInTheBrowser)
{
    HALVEX_REQUIRE_PRIVATE_DISPLAY();
    auto& presets = processor.presetManager;
    presets.loadPresetAt (presetIndex (presets, "Punchy Drums"));
    EditorOnScreen view (processor);
    view.focusWindow();
    auto& header = view.editor->header;

    ASSERT_TRUE (chooseBrowserAction (view, "Add \"Punchy Drums\" to favourites"));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return presets.isFavourite (presets.currentIndex); }));
    auto* browser = header.browser.get();
    ASSERT_NE (browser, nullptr);

    const auto selectedBefore = browser->selectedPreset;
    view.tapKey ("Down");
    EXPECT_TRUE (pumpMessagesUntil ([&] { return browser->selectedPreset != selectedBefore; }))
        << "Down after the menu did not reach the browser";
    const auto chosen = browser->selectedPreset;
    ASSERT_GE (chosen, 0);
    view.tapKey ("Return");
    EXPECT_TRUE (pumpMessagesUntil ([&] { return header.browser == nullptr; }));
    EXPECT_EQ (presets.currentIndex, chosen);
}

TEST_F (TarvoEditorXInput, AfterDeletingTheLoadedPresetTheHeaderMarksItEditedAndNextGoesOnFromWhereItStood)
{
    HALVEX_REQUIRE_PRIVATE_DISPLAY();
    auto& presets = processor.presetManager;
    for (const auto* name : { "Alpha", "Beta", "Gamma" })
        ASSERT_TRUE (presets.saveUserPreset (name, {}));
    presets.loadPresetAt (presetIndex (presets, "Beta"));

    EditorOnScreen view (processor);
    view.focusWindow();
    auto& header = view.editor->header;
    auto& field = *header.presetField;
    ASSERT_EQ (field.text, "Beta");
    ASSERT_FALSE (field.edited);
    const auto fieldArea = view.boundsOf (field);
    const auto before = view.grab (fieldArea);

    // Delete it from the browser's actions menu, with real clicks.
    ASSERT_TRUE (chooseBrowserAction (view, "Delete \"Beta\" (to Recycle Bin)"));
    const auto file = presetsFolder().getChildFile ("Beta.varnelpreset");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! file.exists(); }));

    // The header keeps the name but no longer claims it is saved: it shows the edited marker.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return field.edited; }));
    EXPECT_EQ (field.text, "Beta");
    view.tapKey ("Escape");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return header.browser == nullptr; }));
    view.waitUntilStill();
    const auto after = view.grab (fieldArea);
    EXPECT_TRUE (showsMore (after, before)) << "the marker did not appear in the field";
    EXPECT_TRUE (writePicture (view.grab (view.boundsOf (header)), "header-after-deleting-the-loaded-preset"));

    // Next loads the preset that followed it.
    view.clickOnScreen (view.onScreen (view.boundsOf (header.nextButton).getCentre()));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return presets.getLoadedPresetName() == "Gamma"; }))
        << presets.getLoadedPresetName();
}

TEST_F (TarvoEditorXInput, PicturesOfTheFooterShowingTheReleaseHelpOnTwoLinesAtOneAndThreeQuartersSize)
{
    HALVEX_REQUIRE_PRIVATE_DISPLAY();
    for (const auto scale : { 1.0f, 0.75f })
    {
        EditorOnScreen view (processor, scale);
        auto& editor = *view.editor;
        auto& release = editor.getPlate().getReleaseKnob();

        // The pointer over the Release knob, as a user hovers it.
        const auto over = view.onScreen (view.boundsOf (release).getCentre());
        xinput::moveTo (over.x, over.y);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return editor.footer.getHelpText() == release.getDescription(); }));
        view.waitUntilStill();

        // Two lines of text: the lower half of the text area holds text as well as the upper.
        const auto footer = view.boundsOf (editor.footer);
        const auto picture = view.grab (footer);
        const auto text = (editor.footer.getTextArea().toFloat() * scale).toNearestInt();
        const auto inkIn = [&] (juce::Rectangle<int> r)
        {
            int ink = 0;
            for (int y = r.getY(); y < r.getBottom(); ++y)
                for (int x = r.getX(); x < r.getRight(); ++x)
                    ink += picture.getPixelAt (x, y).getBrightness() > 0.4f ? 1 : 0;
            return ink;
        };
        EXPECT_GT (inkIn (text.withHeight (text.getHeight() / 2)), 40);
        EXPECT_GT (inkIn (text.withTrimmedTop (text.getHeight() / 2)), 40);
        EXPECT_TRUE (writePicture (picture, "footer-release-help-" + juce::String (scale) + "x"));
    }
}
