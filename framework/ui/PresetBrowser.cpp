/*
 * Builds the drop-down preset panel from the preset manager's rows and turns typing, keys and
 * clicks into calls on that manager. Text changes and manager change messages both end in
 * refresh(), which rebuilds the rows, picks the selection again and updates the list. The
 * selection is the pair of a row number and a catalogue index, kept here and not in the ListBox,
 * so painting, keyboard moves and loading all read that pair. Closing, saving and renaming go out
 * through the owner's callbacks, and the browser must still exist when the close callback returns.
 */
#include "framework/ui/PresetBrowser.h"

#include "framework/processor/VarnelProcessor.h"
#include "framework/ui/DisplayCase.h"
#include "framework/ui/DrawingOps.h"
#include "framework/ui/FileManager.h"
#include "framework/ui/Fonts.h"
#include "framework/ui/Help.h"
#include "framework/ui/Palette.h"
#include "framework/ui/PressHandler.h"

#include <algorithm>

namespace varnel
{
namespace
{
    constexpr int rowHeight = 28;
    constexpr int scrollBarThickness = 8;
    // A page step is a fixed count of presets, whatever the number of rows that fit on screen.
    constexpr int pageStep = 8;
    // This is the clickable strip for the star, measured from the row's right edge. It has to
    // cover the place where paintPreset() draws the star, so change the two together.
    constexpr int starColumnWidth = 30;

    constexpr int panelPadding = 10;
    constexpr int searchHeight = 32;
    constexpr int sectionGap = 8;
    constexpr int keyHeight = 28;
    constexpr int keyGap = 6;
    // The key width in resized() is divided by this number, so it must match the count of keys in
    // the list that resized() loops over.
    constexpr int numKeys = 5;

    constexpr float panelInset = 2.0f;
    constexpr float shadowAlpha = 0.35f;
    constexpr int shadowRadius = 10;
    constexpr int shadowOffsetY = 3;
    constexpr float darkPanelCorner = 12.0f;
    constexpr float lightPanelCorner = 4.0f;
    constexpr float lightOutlineThickness = 1.5f;

    constexpr float rowCorner = 5.0f;
    constexpr float darkSelectionAlpha = 0.22f;
    constexpr float lightSelectionAlpha = 0.16f;
    constexpr float selectionBarWidth = 3.0f;
    constexpr float selectionBarCorner = 1.5f;
    constexpr int nameLeft = 14;
    constexpr int headingLeft = 12;
    constexpr int headingFoot = 5;
    constexpr int headingRuleGap = 8;
    constexpr float headingRuleAscentShare = 0.4f;
    constexpr float headingRuleAlpha = 0.6f;
    constexpr int categoryPadding = 6;

    constexpr int starPoints = 5;
    constexpr float starInnerRadius = 3.4f;
    constexpr float starOuterRadius = 7.2f;
    // Brings the star's outer radius to 7 px: 7.2 * 0.972222 = 7.0.
    constexpr float starScale = 0.972222f;
    constexpr float starStroke = 1.2f;

    constexpr float keyCorner = 5.0f;

    bool isBlackGlass() { return currentPalette().skin == Skin::blackGlass; }
    bool isLightSkin() { return currentPalette().skin == Skin::instrument; }

    // The browser's text sizes come in pairs: Inter in the black glass skin, Geist elsewhere.
    juce::Font browserFont (float glassHeight, float otherHeight, int weightIndex)
    {
        return isBlackGlass() ? fonts::inter (glassHeight, weightIndex) : fonts::geist (otherHeight, weightIndex);
    }
} // namespace

//==============================================================================
PresetBrowser::SearchBox::SearchBox() = default;

bool PresetBrowser::SearchBox::keyPressed (const juce::KeyPress& key)
{
    // Only the key code is compared, so modifiers make no difference here: Shift+Down moves the
    // selection just as Down does. The keys have to be caught before TextEditor sees them, because
    // it would use the arrows and page keys to move its caret.
    const auto code = key.getKeyCode();
    const auto move = [this] (int delta)
    {
        if (onMoveSelection)
            onMoveSelection (delta);
        return true;
    };

    if (code == juce::KeyPress::returnKey)
    {
        if (onReturn)
            onReturn();
        return true;
    }
    if (code == juce::KeyPress::escapeKey)
    {
        if (onEscape)
            onEscape();
        return true;
    }
    if (code == juce::KeyPress::upKey)
        return move (-1);
    if (code == juce::KeyPress::downKey)
        return move (1);
    if (code == juce::KeyPress::pageUpKey)
        return move (-pageStep);
    if (code == juce::KeyPress::pageDownKey)
        return move (pageStep);

    return juce::TextEditor::keyPressed (key);
}

//==============================================================================
PresetBrowser::Key::Key (const juce::String& labelText, const juce::String& help) : label (labelText)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setHelp (*this, help);
    setTitle (labelText);
}

// The flag is the key's own and leaves Component::setEnabled() alone. Hover is still tracked while
// the key is disabled, so a key enabled under the pointer is drawn with its hover colour at once.
void PresetBrowser::Key::setKeyEnabled (bool shouldBeEnabled)
{
    if (enabled == shouldBeEnabled)
        return;

    enabled = shouldBeEnabled;
    setMouseCursor (enabled ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void PresetBrowser::Key::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void PresetBrowser::Key::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void PresetBrowser::Key::mouseUp (const juce::MouseEvent& e)
{
    // JUCE sends the release to the component that was pressed, even when the pointer has left it.
    // The bounds test lets the user cancel a press by dragging off the key.
    if (enabled && onClick && getLocalBounds().contains (e.getPosition()))
        onClick();
}

void PresetBrowser::Key::paint (juce::Graphics& g)
{
    const auto& p = currentPalette();
    const auto face = insetHalfPixel (getLocalBounds().toFloat());

    g.setColour (hover && enabled ? p.controlHover : p.control);
    g.fillRoundedRectangle (face, keyCorner);
    g.setColour (p.line);
    g.drawRoundedRectangle (face, keyCorner, 1.0f);

    g.setColour (enabled ? p.text : p.textFaint);
    g.setFont (browserFont (12.5f, 14.0f, 1));
    drawSnappedText (g, label, getLocalBounds(), juce::Justification::centred, 1, 1.0f);
}

std::unique_ptr<juce::AccessibilityHandler> PresetBrowser::Key::createAccessibilityHandler()
{
    // A press from assistive technology has no pointer position, so it passes the same enabled and
    // callback tests as mouseUp() but no bounds test.
    return pressHandler (*this, juce::AccessibilityRole::button,
                         [this]
                         {
        if (enabled && onClick)
            onClick();
    },
                         {});
}

//==============================================================================
PresetBrowser::PresetBrowser (VarnelProcessor& processorToUse, juce::Component& anchorComponent)
    : processor (processorToUse), anchor (anchorComponent)
{
    // The rounded corners and the inset leave parts of the bounds unpainted, so whatever lies
    // behind must be drawn first.
    setOpaque (false);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    setTitle ("Preset browser");
    setHelp (*this, "Presets: type to filter, Up/Down + Enter, click loads, star = favourite");

    searchBox = std::make_unique<SearchBox>();
    searchBox->setMultiLine (false);
    searchBox->setJustification (juce::Justification::centredLeft);
    // The hint colour and the font below are taken from the skin once, at construction, while the
    // keys and rows ask for the palette on each paint.
    searchBox->setTextToShowWhenEmpty ("Search presets...", currentPalette().textMuted);
    searchBox->setFont (browserFont (14.0f, 15.68f, 0));
    searchBox->setTitle ("Search presets");
    searchBox->onTextChange = [this] { refresh(); };
    searchBox->onMoveSelection = [this] (int delta)
    {
        catchUpWithSearchText();
        moveSelection (delta);
    };
    // The rows are brought up to date first, so Return loads a match for the text as typed. With
    // no match nothing is loaded, but the browser still closes. This lambda belongs to the search
    // box, which belongs to the browser, so onClose must not delete the browser before returning.
    searchBox->onReturn = [this]
    {
        catchUpWithSearchText();
        loadSelected();
        if (onClose)
            onClose();
    };
    searchBox->onEscape = [this]
    {
        if (onClose)
            onClose();
    };
    addAndMakeVisible (*searchBox);

    list.setModel (this);
    list.setRowHeight (rowHeight);
    list.setOutlineThickness (0);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    // The list never takes the keyboard, so the arrow keys keep reaching the search box after a
    // click on a row.
    list.setWantsKeyboardFocus (false);
    list.setMouseClickGrabsKeyboardFocus (false);
    list.getViewport()->setScrollBarThickness (scrollBarThickness);
    // The rows are child components of the list, so the listener has to include nested children
    // for mouseMove() and mouseExit() to follow the pointer across them.
    list.addMouseListener (this, true);
    addAndMakeVisible (list);

    auto& presets = processor.presetManager;
    defaultKey = std::make_unique<Key> ("Default", "Default: your starting point (Init until you set one)");
    // The key callbacks hold a reference to the manager inside the processor, so the processor
    // must outlive the browser.
    defaultKey->onClick = [&presets] { presets.loadDefaultPreset(); };
    initKey = std::make_unique<Key> ("Init", "Init: every parameter at its factory value");
    initKey->onClick = [&presets] { presets.loadInitPreset(); };
    revertKey = std::make_unique<Key> ("Revert", "Revert: discard edits and reload the loaded preset");
    revertKey->onClick = [&presets] { presets.revertPreset(); };
    saveKey = std::make_unique<Key> ("Save...", "Save: store the current settings as a user preset");
    saveKey->onClick = [this]
    {
        // The close request deletes the browser later; the copy outlives it.
        auto save = onSave;
        if (onClose)
            onClose();
        if (save)
            save();
    };
    moreKey = std::make_unique<Key> ("More...", "More: favourite, rename, delete, default, presets folder");
    moreKey->onClick = [this] { showActionsMenu(); };

    for (auto* key : { defaultKey.get(), initKey.get(), revertKey.get(), saveKey.get(), moreKey.get() })
        addAndMakeVisible (key);

    // Every opening shows the folder's current contents.
    presets.refreshPresetList();
    presets.addChangeListener (this);
    juce::Desktop::getInstance().addGlobalMouseListener (this);

    // Seeding the selection with the loaded preset makes the first refresh() land on its row.
    // refresh() also sets the state of the Revert key, so the keys must exist before this call.
    selectedPreset = presets.currentIndex;
    refresh();
}

// The desktop and the preset manager hold plain pointers to this object, so both registrations
// must go before it does. The model is cleared as well, so the list can't call back for rows while
// the members are being destroyed.
PresetBrowser::~PresetBrowser()
{
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
    processor.presetManager.removeChangeListener (this);
    list.removeMouseListener (this);
    list.setModel (nullptr);
    moreKey.reset();
    saveKey.reset();
    revertKey.reset();
    initKey.reset();
    defaultKey.reset();
}

bool PresetBrowser::openFolderWithSystem (const juce::File& folder) { return showFolderInFileManager (folder); }

//==============================================================================
bool PresetBrowser::isPresetRow (int row) const
{
    // The range is tested before the element is read, so callers may pass -1 or a row past the end
    // and get false.
    return row >= 0 && row < (int) rows.size() && ! rows[(size_t) row].isHeader;
}

// Returns the uppermost listing when a favourite appears twice, or -1 when the preset isn't
// listed.
int PresetBrowser::firstRowOf (int presetIndex) const
{
    for (int row = 0; row < (int) rows.size(); ++row)
        if (isPresetRow (row) && rows[(size_t) row].presetIndex == presetIndex)
            return row;

    return -1;
}

// Sets both halves of the selection together, so they can't point at different presets. A heading
// or an invalid row gives a catalogue index of -1, which loadSelected() ignores.
void PresetBrowser::selectRow (int row)
{
    selectedRow = row;
    selectedPreset = isPresetRow (row) ? rows[(size_t) row].presetIndex : -1;
}

void PresetBrowser::catchUpWithSearchText()
{
    // Rebuilds only when the rows lag behind the text. The posted text change still arrives later
    // and refreshes once more with the same text.
    if (searchBox->getText() != rowsSearchText)
        refresh();
}

void PresetBrowser::refresh()
{
    auto& presets = processor.presetManager;
    rowsSearchText = searchBox->getText();
    rows = presets.buildBrowserRows (rowsSearchText);

    // Keep the selected preset while it is listed (on the same listing when that still holds it),
    // else the loaded preset, else the first preset row.
    if (isPresetRow (selectedRow) && rows[(size_t) selectedRow].presetIndex == selectedPreset)
        selectRow (selectedRow);
    else if (const auto row = firstRowOf (selectedPreset); row >= 0 && selectedPreset >= 0)
        selectRow (row);
    else if (const auto loadedRow = firstRowOf (presets.currentIndex); loadedRow >= 0 && presets.currentIndex >= 0)
        selectRow (loadedRow);
    else
    {
        int first = 0;
        // Skips the headings at the top. When there are only headings, or no rows at all, the loop
        // runs to the end and the selection becomes -1.
        while (first < (int) rows.size() && ! isPresetRow (first))
            ++first;
        selectRow (first < (int) rows.size() ? first : -1);
    }

    // The rows may have moved under a resting pointer, so the old hover no longer holds. The next
    // mouse move sets it again.
    hoverPreset = -1;
    list.updateContent();
    list.repaint();
    if (selectedRow >= 0)
        list.scrollToEnsureRowIsOnscreen (selectedRow);

    // The Revert key gets its state only here, so it follows an edit once a refresh runs, for
    // instance after a change message from the manager.
    revertKey->setKeyEnabled (presets.isPresetEdited());
}

void PresetBrowser::moveSelection (int delta)
{
    std::vector<int> presetRows;
    for (int row = 0; row < (int) rows.size(); ++row)
        if (isPresetRow (row))
            presetRows.push_back (row);

    if (presetRows.empty())
        return;

    // The step is taken among preset rows, not list rows. With presets on rows 1, 2, 4 and 5 and
    // row 2 selected, +1 goes from position 1 to 2, which is row 4, past the heading on row 3. A
    // page down gives 1 + 8 = 9, clamped to 3, which is row 5. A selection that isn't found counts
    // as position 0.
    const auto found = std::find (presetRows.begin(), presetRows.end(), selectedRow);
    const int position = found != presetRows.end() ? (int) std::distance (presetRows.begin(), found) : 0;
    const int target = juce::jlimit (0, (int) presetRows.size() - 1, position + delta);

    selectRow (presetRows[(size_t) target]);
    hoverPreset = -1;
    list.scrollToEnsureRowIsOnscreen (selectedRow);
    list.repaint();
}

void PresetBrowser::loadSelected()
{
    if (selectedPreset >= 0)
        processor.presetManager.loadPresetAt (selectedPreset);
}

//==============================================================================
void PresetBrowser::showActionsMenu()
{
    auto& presets = processor.presetManager;
    const auto name = presets.getLoadedPresetName();
    const auto index = presets.currentIndex;
    const auto quoted = name.quoted();
    // The loaded settings may have no catalogue entry. The menu then leaves out favourite, rename
    // and delete. Factory entries can be favourites but get no rename or delete.
    const bool hasEntry = index >= 0 && index < (int) presets.entries.size();
    const bool isUserEntry = hasEntry && ! presets.entries[(size_t) index].isFactory;

    juce::PopupMenu menu;
    if (hasEntry)
        menu.addItem (favouriteAction, presets.isFavourite (index) ? "Remove " + quoted + " from favourites"
                                                                   : "Add " + quoted + " to favourites");
    if (isUserEntry)
    {
        menu.addItem (renameAction, "Rename " + quoted + "...");
        menu.addItem (deleteAction, "Delete " + quoted + " (to Recycle Bin)");
    }
    menu.addSeparator();
    menu.addItem (useAsDefaultAction, "Use current settings as Default");
    if (presets.hasDefaultPreset())
        menu.addItem (resetDefaultAction, "Reset Default to Init");
    menu.addItem (showFolderAction, "Show presets folder");

    // While this is set, mouseDown() ignores clicks, so using the menu doesn't close the browser
    // beneath it.
    menuOpen = true;
    // The entry's name travels with its index so an action never lands on another preset.
    const auto entryName = hasEntry ? presets.entries[(size_t) index].name : juce::String();
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (moreKey.get()),
                        [safe = juce::Component::SafePointer<PresetBrowser> (this), index, entryName] (int result)
                        {
        // The menu is asynchronous and the browser may have been deleted before it answers; the
        // safe pointer is null in that case.
        if (safe == nullptr)
            return;

        safe->menuOpen = false;
        // The keyboard is taken back before the action runs. In the other order, the search box
        // would pull the focus away from a prompt that the rename action had just opened.
        safe->takeKeyboardBack();
        safe->runAction (result, index, entryName);
    });
}

void PresetBrowser::takeKeyboardBack()
{
    // A component that isn't on screen can't take the keyboard focus.
    if (! searchBox->isShowing())
        return;

    // A click into the menu gives its window the system's keyboard focus, and closing it may hand
    // the focus to no window of ours (a display without a window manager does that, some hosts
    // too): the browser asks for it back instead of waiting to be given it.
    if (auto* peer = getPeer(); peer != nullptr && ! peer->isFocused())
        peer->grabFocus();

    searchBox->grabKeyboardFocus();
}

void PresetBrowser::runAction (int actionId, int presetIndex, const juce::String& entryName)
{
    auto& presets = processor.presetManager;
    // The catalogue can change while the menu is open. If it was opened for entry 4, "Pad", and
    // entry 4 is now "Pluck", the names differ and the action is dropped. The default preset and
    // folder actions don't depend on an entry and skip this test.
    const bool sameEntry = presetIndex >= 0 && presetIndex < (int) presets.entries.size()
                           && presets.entries[(size_t) presetIndex].name == entryName;

    // A menu dismissed without a choice returns 0, which no action uses because the ids start at
    // 1, so it ends in the default branch.
    switch (actionId)
    {
        case favouriteAction:
            if (sameEntry)
                presets.setFavourite (presetIndex, ! presets.isFavourite (presetIndex));
            break;

        case renameAction:
            if (sameEntry)
            {
                // The callback is copied before the close request, as for the Save key, and the
                // index is a by-value parameter, so the call needs nothing from the browser.
                auto rename = onRename;
                if (onClose)
                    onClose();
                if (rename)
                    rename (presetIndex);
            }
            break;

        case deleteAction:
            if (sameEntry)
                presets.deleteUserPreset (presetIndex);
            break;

        case useAsDefaultAction:
            // Saving has to come first: loading the default beforehand would replace the very
            // settings that are to be stored.
            presets.saveDefaultPreset();
            presets.loadDefaultPreset();
            break;

        case resetDefaultAction: presets.clearDefaultPreset(); break;

        case showFolderAction:
        {
            const auto folder = presets.getUserPresetsFolder();
            // Creating a directory that already exists counts as success, so this works both on
            // first use and later. If creation fails, nothing is opened.
            if (folder.createDirectory() && openFolder)
                openFolder (folder);
            break;
        }

        default: break;
    }
}

//==============================================================================
void PresetBrowser::mouseMove (const juce::MouseEvent& e)
{
    // The global mouse listener also brings in events from outside the list, and these must not
    // touch the hover.
    if (e.eventComponent != &list && ! list.isParentOf (e.eventComponent))
        return;

    const auto position = e.getEventRelativeTo (&list).getPosition();
    int hovered = -1;
    if (list.getLocalBounds().contains (position))
        if (const auto row = list.getRowContainingPosition (position.x, position.y); isPresetRow (row))
            hovered = rows[(size_t) row].presetIndex;

    if (hovered != hoverPreset)
    {
        hoverPreset = hovered;
        list.repaint();
    }
}

void PresetBrowser::mouseExit (const juce::MouseEvent& e)
{
    if (e.eventComponent != &list && ! list.isParentOf (e.eventComponent))
        return;

    const auto position = e.getEventRelativeTo (&list).getPosition();
    // Moving from one row component to the next also sends an exit. The hover is cleared only when
    // the pointer has really left the list.
    if (hoverPreset >= 0 && ! list.getLocalBounds().contains (position))
    {
        hoverPreset = -1;
        list.repaint();
    }
}

void PresetBrowser::mouseDown (const juce::MouseEvent& e)
{
    auto* clicked = e.eventComponent;
    // Clicks inside the browser arrive here too, from the component itself, the list listener and
    // the global listener, and must leave it open.
    if (menuOpen || clicked == nullptr || clicked == this || isParentOf (clicked))
        return;

    // The anchor's own click closes the browser through the owner.
    if (clicked == &anchor || anchor.isParentOf (clicked))
        return;

    // Only a click in the same window closes the browser; one in another top-level window leaves
    // it open.
    if (clicked->getTopLevelComponent() == getTopLevelComponent() && onClose)
        onClose();
}

void PresetBrowser::paint (juce::Graphics& g)
{
    const auto& p = currentPalette();
    const bool light = isLightSkin();
    const auto panel = getLocalBounds().toFloat().reduced (panelInset);
    const auto corner = light ? lightPanelCorner : darkPanelCorner;

    juce::DropShadow (juce::Colours::black.withAlpha (shadowAlpha), shadowRadius, { 0, shadowOffsetY })
        .drawForRectangle (g, panel.toNearestInt());

    g.setColour (light ? p.well : p.popup);
    g.fillRoundedRectangle (panel, corner);

    g.setColour (light ? p.text : p.lineStrong);
    g.drawRoundedRectangle (insetHalfPixel (panel), corner, light ? lightOutlineThickness : 1.0f);
}

void PresetBrowser::resized()
{
    auto inner = getLocalBounds().reduced (panelPadding);
    inner.setSize (juce::jmax (inner.getWidth(), 0), juce::jmax (inner.getHeight(), 0));

    // Each strip takes no more than the height that is left, so in a small panel the search box is
    // served first, then the key row, and the list gets the rest. At a height of 400 the inner
    // area is 380, and the list gets 380 - 32 - 8 - 28 - 8 = 304.
    searchBox->setBounds (inner.removeFromTop (juce::jmin (searchHeight, inner.getHeight())));
    inner.removeFromTop (juce::jmin (sectionGap, inner.getHeight()));
    auto keyRow = inner.removeFromBottom (juce::jmin (keyHeight, inner.getHeight()));
    inner.removeFromBottom (juce::jmin (sectionGap, inner.getHeight()));
    list.setBounds (inner);
    // The rows were first scrolled while the list had no size: show the top, then the selection.
    list.getViewport()->setViewPosition (0, 0);
    if (selectedRow >= 0)
        list.scrollToEnsureRowIsOnscreen (selectedRow);

    // In a row 300 wide, (300 - 4 * 6) / 5 gives 55 after integer division, and the spare pixel
    // stays at the right end. Below 24 px the result is negative or zero, which the clamp in the
    // loop turns into an empty key.
    const int keyWidth = (keyRow.getWidth() - (numKeys - 1) * keyGap) / numKeys;
    for (auto* key : { defaultKey.get(), initKey.get(), revertKey.get(), saveKey.get(), moreKey.get() })
    {
        key->setBounds (keyRow.removeFromLeft (juce::jlimit (0, keyRow.getWidth(), keyWidth)));
        keyRow.removeFromLeft (juce::jmin (keyGap, keyRow.getWidth()));
    }
}

void PresetBrowser::changeListenerCallback (juce::ChangeBroadcaster*) { refresh(); }

//==============================================================================
int PresetBrowser::getNumRows() { return (int) rows.size(); }

void PresetBrowser::paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool)
{
    // The list may ask for a row past the end of the model, so the index is checked before use.
    // The list's own selected flag is ignored in favour of selectedRow.
    if (rowNumber < 0 || rowNumber >= (int) rows.size())
        return;

    const auto& row = rows[(size_t) rowNumber];
    if (row.isHeader)
        paintHeading (g, row, width, height);
    else
        paintPreset (g, row, rowNumber, width, height);
}

void PresetBrowser::paintHeading (juce::Graphics& g, const PresetManager::BrowserRow& row, int width, int height)
{
    const auto& p = currentPalette();
    const auto font = browserFont (11.5f, 12.88f, 2);
    // The text is converted before it is measured, so the rule starts after the width that is
    // really drawn.
    const auto text = toDisplayCase (row.text);
    const auto textWidth = roundedUpWidth (font, text);

    g.setFont (font);
    g.setColour (p.textDim);
    drawTextFitted (g, text,
                    juce::Rectangle<int> (headingLeft, 0, width - 2 * headingLeft, height - headingFoot).toFloat(),
                    juce::Justification::bottomLeft, true);

    // With a width of 300 and text 60 wide, the rule runs from 12 + 60 + 8 = 80 to 288. A heading
    // so long that no room is left gets no rule.
    const auto ruleLeft = (float) headingLeft + textWidth + (float) headingRuleGap;
    const auto ruleRight = (float) (width - headingLeft);
    if (ruleRight > ruleLeft)
    {
        const auto ruleY = (float) (height - headingFoot) - headingRuleAscentShare * font.getAscent();
        g.setColour (p.textFaint.withAlpha (headingRuleAlpha));
        g.fillRect (juce::Rectangle<float> (ruleLeft, ruleY, ruleRight - ruleLeft, 1.0f));
    }
}

void PresetBrowser::paintPreset (juce::Graphics& g, const PresetManager::BrowserRow& row, int rowNumber, int width,
                                 int height)
{
    const auto& p = currentPalette();
    const auto& presets = processor.presetManager;
    const int index = row.presetIndex;
    // The painted area is inset 4 px at each side and 1 px at top and bottom. A row of 300 by 28
    // gives W = 292 and H = 26, the numbers used in the examples below.
    const int W = juce::jmax (0, width - 8);
    const int H = juce::jmax (0, height - 2);
    const bool hovered = index == hoverPreset;

    // 1-2. Background and selection bar.
    const juce::Rectangle<float> background (4.0f, 1.0f, (float) W, (float) H);
    // The selection is compared by row number, so just one listing of a favourite is marked, and
    // it takes precedence over the hover fill.
    if (rowNumber == selectedRow)
    {
        g.setColour (p.accentInk().withAlpha (isLightSkin() ? lightSelectionAlpha : darkSelectionAlpha));
        g.fillRoundedRectangle (background, rowCorner);
        g.setColour (p.accentInk());
        g.fillRoundedRectangle (4.0f, 5.0f, selectionBarWidth, (float) juce::jmax (0, H - 8), selectionBarCorner);
    }
    else if (hovered)
    {
        g.setColour (p.controlHover);
        g.fillRoundedRectangle (background, rowCorner);
    }

    // 3. Star at the row's right end.
    const int S = juce::jmax (0, W - 20);
    const int B = juce::jmin (S, 20);
    juce::Path star;
    star.addStar ({}, starPoints, starInnerRadius, starOuterRadius, 0.0f);
    star.applyTransform (
        juce::AffineTransform::scale (starScale).translated ((float) (S - B + 14) + (float) (B - 14) / 2.0f + 7.0f,
                                                             (float) (H - 14) / 2.0f + 8.0f));
    if (presets.isFavourite (index))
    {
        g.setColour (p.accentInk());
        g.fillPath (star);
    }
    else
    {
        g.setColour (hovered ? p.textDim : p.textFaint);
        g.strokePath (star, juce::PathStrokeType (starStroke));
    }

    int textWidth = S - B;

    // 4. While the rows are a search result, the match's category at the right of the text area.
    if (rowsSearchText.trim().isNotEmpty() && index >= 0 && index < (int) presets.entries.size())
    {
        const auto label = categoryLabel (presets.entries[(size_t) index]);
        const auto font = browserFont (11.5f, 12.88f, 0);
        const int labelWidth = juce::jmin ((int) roundedUpWidth (font, label) + categoryPadding, textWidth);
        g.setFont (font);
        g.setColour (p.textMuted);
        drawTextFitted (g, label, juce::Rectangle<int> (textWidth + nameLeft - labelWidth, 1, labelWidth, H).toFloat(),
                        juce::Justification::centredRight, true);
        textWidth -= labelWidth;
    }

    // 5. The name; the loaded preset in the accent and bolder.
    const bool loaded = index == presets.currentIndex;
    g.setFont (browserFont (13.5f, 15.12f, loaded ? 2 : 0));
    g.setColour (loaded ? p.accentInk() : p.text);
    drawSnappedText (g, row.text, { nameLeft, 1, juce::jmax (0, textWidth), H }, juce::Justification::centredLeft, 1,
                     1.0f);
}

void PresetBrowser::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    if (! isPresetRow (row))
        return;

    selectRow (row);
    // The index is copied so that the load or favourite call below works on the clicked preset,
    // whatever happens to the selection meanwhile.
    const auto index = selectedPreset;
    auto* rowComponent = list.getComponentForRowNumber (row);
    const int rowWidth = rowComponent != nullptr ? rowComponent->getWidth() : list.getVisibleRowWidth();
    // The star strip is measured in the row's own coordinates, so the position is converted to the
    // row component when there is one.
    const int x = rowComponent != nullptr ? e.getEventRelativeTo (rowComponent).x : e.x;

    // The rightmost strip holds the star: it toggles the favourite and loads nothing.
    if (x < rowWidth - starColumnWidth)
        processor.presetManager.loadPresetAt (index);
    else
        processor.presetManager.setFavourite (index, ! processor.presetManager.isFavourite (index));

    list.repaint();
}

juce::MouseCursor PresetBrowser::getMouseCursorForRow (int row)
{
    return isPresetRow (row) ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor;
}
} // namespace varnel
