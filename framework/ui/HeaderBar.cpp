/*
 * Lays out, draws and runs the bar of brand art, preset field, undo, A/B and settings controls,
 * and opens the preset browser, prompts and menu that belong to it. Button clicks call the
 * processor's preset manager, undo manager or A/B comparison, and change messages from those three
 * lead back to refresh, which copies their state into the widgets. Painting relies on resized
 * having run, because the brand painters measure from brandBounds and from button positions. The
 * browser and prompts live in components above the header, so their delayed callbacks carry
 * SafePointers and check that both ends still exist. One prompt at most is current; a new one
 * retires the old.
 */
#include "framework/ui/HeaderBar.h"

#include "framework/processor/StateKeys.h"
#include "framework/processor/VarnelProcessor.h"
#include "framework/ui/DrawingOps.h"
#include "framework/ui/Fonts.h"
#include "framework/ui/Help.h"
#include "framework/ui/Icons.h"
#include "framework/ui/ProductFamily.h"

#include <VarnelBinaryData.h>

#include <cmath>

namespace varnel
{
namespace
{
    // Layout, in px.
    constexpr int areaInsetX = 12;
    // The content starts 8 px down and loses 18 px of height in total, which leaves 10 px under
    // it: a 60 px header has 42 px of content.
    constexpr int areaTop = 8;
    constexpr int areaHeightLoss = 18;
    constexpr int instrumentBrandWidth = 330;
    constexpr int studioBrandWidth = 200;
    constexpr int glassBrandWidth = 300;
    constexpr int iconButtonWidth = 28;
    constexpr int settingsWidth = 30;
    constexpr int settingsGap = 12;
    constexpr int chipGap = 4;
    constexpr int chipsToRedoGap = 16;
    constexpr int undoRedoGap = 2;
    constexpr int instrumentChipWidth = 40;
    constexpr int chipWidth = 30;
    constexpr int chipHeight = 28;
    // The offsets below must add up to this width: previous 0 to 28, field 32 to 270, next 274 to
    // 302, save 302 to 330. Changing one width means moving the offsets after it.
    constexpr int presetGroupWidth = 330;
    constexpr int fieldOffset = 32;
    constexpr int fieldWidth = 238;
    constexpr int nextOffset = 274;
    constexpr int saveOffset = 302;

    // The browser's placement under the header.
    constexpr int browserMaxWidth = 400;
    constexpr int browserMargin = 8;
    constexpr int browserOverlap = 4;
    constexpr int browserFootRoom = 48;
    constexpr int browserMaxHeight = 430;
    // Wins over the room available, so in a short parent the browser reaches into the foot room
    // instead of shrinking further.
    constexpr int browserMinHeight = 220;

    // Modal results of the prompts. Cancel is also what retirePrompt passes when it ends a modal
    // state itself, so onPromptResult acts on promptAccept alone.
    constexpr int promptAccept = 1;
    constexpr int promptCancel = 0;

    // Preset field.
    constexpr float fieldCorner = 5.0f;
    constexpr int fieldPadding = 10;
    constexpr int chevronWidth = 12;
    constexpr int chevronGap = 4;
    constexpr float chevronStroke = 1.8f;
    constexpr int markerGap = 3;
    const juce::String ellipsis ("...");

    // Asks the current palette on each call; the skin is not cached here.
    bool isSkin (Skin skin) { return currentPalette().skin == skin; }

    /** Why a typed name was refused, for the notice that reports a failed save or rename. */
    juce::String unusableNameMessage (const juce::String& name)
    {
        return name.quoted() + " holds nothing a file name can use. Use letters or digits in the name.";
    }
} // namespace

//==============================================================================
HeaderBar::PresetField::PresetField()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setHelp (*this, "Presets: click to browse and search; * = edited (Revert in the panel)");
}

// Shortens from the end until the name plus "..." fits in `room`. The loop stops at one character,
// so in a very small room the result can still be wider than asked. Spaces left at the cut are
// trimmed: "Warm Pad" cut after "Warm " gives "Warm...".
juce::String HeaderBar::PresetField::fitName (const juce::String& name, const juce::Font& font, float room)
{
    if (roundedUpWidth (font, name) <= room)
        return name;

    auto cut = name;
    while (cut.length() >= 2 && roundedUpWidth (font, cut + ellipsis) > room)
        cut = cut.dropLastCharacters (1);

    return cut.trimEnd() + ellipsis;
}

void HeaderBar::PresetField::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void HeaderBar::PresetField::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

// Reacts to the press, not the release. An unset onClick is skipped, since calling an empty
// std::function throws.
void HeaderBar::PresetField::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

void HeaderBar::PresetField::paint (juce::Graphics& g)
{
    const auto& p = currentPalette();
    const auto bounds = getLocalBounds();

    if (hover)
    {
        g.setColour (isSkin (Skin::instrument) ? juce::Colours::black.withAlpha (0.05f) : p.control.withAlpha (0.7f));
        g.fillRoundedRectangle (bounds.toFloat(), fieldCorner);
    }

    // The row is padding, name, gap, chevron, padding. At the normal 238 px the inner width is
    // 218, the chevron covers 216 to 228 and the name gets 218 - 12 - 4 = 202. The jmin and jmax
    // calls keep each part from going below zero in a narrower field.
    const int innerX = bounds.getX() + fieldPadding;
    const int innerWidth = juce::jmax (0, bounds.getWidth() - 2 * fieldPadding);
    const int chevron = juce::jmin (innerWidth, chevronWidth);
    drawIcon (
        g, chevronIcon(),
        juce::Rectangle<int> (innerX + innerWidth - chevron, bounds.getY(), chevron, bounds.getHeight()).toFloat(),
        p.textDim, chevronStroke);

    const int nameRoom = innerWidth - chevron - juce::jmin (innerWidth - chevron, chevronGap);
    const auto nameFont = fonts::label (14.0f, 1);
    const auto markerFont = fonts::label (15.0f, 3);

    // Room for the marker on both sides keeps the name centred whether or not it shows.
    const float markerRoom = edited ? roundedUpWidth (markerFont, "*") + (float) markerGap : 0.0f;
    // An asterisk 7 px wide takes 7 + 3 = 10 px on each side, so an edited name has 202 - 20 = 182
    // px. The width is measured again afterwards because the name may have been shortened.
    const auto name = fitName (text, nameFont, (float) nameRoom - 2.0f * markerRoom);
    const auto nameWidth = roundedUpWidth (nameFont, name);

    // Centres the name in its own room, not in the whole field: with 202 px of room and a name 80
    // px wide, it starts at 10 + 101 - 40 = 71.
    const auto left =
        std::round ((float) bounds.getX() + (float) fieldPadding + (float) nameRoom / 2.0f - nameWidth / 2.0f);
    // Text is placed by its baseline, so half of ascent minus descent moves it down from the
    // middle until the line looks centred. With a height of 42, ascent 11 and descent 3 this gives
    // 21 + 4 = 25.
    const auto baseline = std::round ((float) bounds.getY() + (float) bounds.getHeight() / 2.0f
                                      + (nameFont.getAscent() - nameFont.getDescent()) / 2.0f);

    g.setFont (nameFont);
    g.setColour (p.text);
    drawSingleLine (g, name, left, baseline, juce::Justification::left);

    if (edited)
    {
        // The marker sits in the room reserved at the right of the name and shares its baseline.
        g.setFont (markerFont);
        g.setColour (p.accentInk());
        drawSingleLine (g, "*", left + nameWidth + (float) markerGap, baseline, juce::Justification::left);
    }
}

//==============================================================================
HeaderBar::HeaderBar (VarnelProcessor& processorToUse, const juce::String& shortName)
    : processor (processorToUse), productName (shortName), presetField (std::make_unique<PresetField>()),
      prevButton (previousIcon(), "Previous preset"), nextButton (nextIcon(), "Next preset"),
      saveButton (saveIcon(), "Save: store the current settings as a user preset"), undoButton (undoIcon(), "Undo"),
      redoButton (redoIcon(), "Redo"), chipA ("A", nullptr, nullptr), chipB ("B", nullptr, nullptr),
      copyButton (copyIcon(), "Copy A to B (or B to A)"),
      // The menu offers skins only while no product forces its own.
      settingsButton (settingsIcon(), skinOverride().forced ? "Settings: interface size and default preset"
                                                            : "Settings: interface size, skin and default preset")
{
    for (auto* child : std::initializer_list<juce::Component*> { presetField.get(), &prevButton, &nextButton,
                                                                 &saveButton, &undoButton, &redoButton, &chipA, &chipB,
                                                                 &copyButton, &settingsButton })
        addAndMakeVisible (child);

    // The lambdas below capture this reference, which binds them to the processor's manager itself
    // and not to a local, so they stay valid after the constructor returns for as long as the
    // processor lives.
    auto& presets = processor.presetManager;
    presetField->onClick = [this] { showPresetBrowser ({}); };
    prevButton.onClick = [&presets] { presets.stepPreset (-1); };
    nextButton.onClick = [&presets] { presets.stepPreset (1); };
    saveButton.onClick = [this] { showSaveDialog(); };
    // Undo and redo do not touch the buttons here; their availability is updated when the undo
    // manager's change message reaches refresh.
    undoButton.onClick = [this] { processor.undoManager.undo(); };
    redoButton.onClick = [this] { processor.undoManager.redo(); };
    copyButton.onClick = [this] { processor.abCompare.copyToOtherSlot(); };
    settingsButton.onClick = [this] { showSettingsMenu(); };

    // A chip shows the active slot; clicking the active one leaves it on.
    setHelp (chipA, "A/B: switch between two settings to compare them");
    setHelp (chipB, "A/B: switch between two settings to compare them");
    // The bool is ignored because the chip that was clicked already names the slot. Calling
    // refresh directly sets both chips from activeSlot before the handler returns, whatever state
    // the click left them in.
    chipA.onToggle = [this] (bool)
    {
        processor.abCompare.selectSlot (0);
        refresh();
    };
    chipB.onToggle = [this] (bool)
    {
        processor.abCompare.selectSlot (1);
        refresh();
    };

    // Registrations made here have to be undone in the destructor, since the broadcasters belong
    // to the processor and hold plain pointers to their listeners.
    presets.addChangeListener (this);
    startTimerHz (editedCheckHz);
    processor.undoManager.addChangeListener (this);
    processor.abCompare.addChangeListener (this);
    // Listeners hear of later changes only, so the first state is fetched by hand.
    refresh();
}

HeaderBar::~HeaderBar()
{
    // The browser was built with references to the processor and the preset field, so it goes
    // first, while both still exist.
    browser.reset();
    stopTimer();
    // From here on no change message can reach an object that is being taken apart.
    processor.presetManager.removeChangeListener (this);
    processor.undoManager.removeChangeListener (this);
    processor.abCompare.removeChangeListener (this);
    logo = {};
    // Deleted directly, without the posted message of retirePrompt. The reset empties `prompt`
    // before it deletes the window, so a modal result that arrives because of the deletion fails
    // the comparison in presentPrompt and is dropped.
    prompt.reset();
}

//==============================================================================
void HeaderBar::refresh()
{
    // Reads everything again whichever source has changed, so it can be called at any moment on
    // the message thread and any number of times.
    auto& presets = processor.presetManager;
    presetField->text = presets.getLoadedPresetName();
    presetField->edited = presets.isPresetEdited();
    presetField->repaint();

    undoButton.setAvailable (processor.undoManager.canUndo());
    redoButton.setAvailable (processor.undoManager.canRedo());

    int active = 0;
    {
        // The slot number is copied under the lock, and the lock is released before the chips are
        // updated, so no component work happens while it is held.
        const juce::ScopedLock lock (processor.abCompare.lock);
        active = processor.abCompare.activeSlot;
    }
    chipA.setOn (active == 0);
    chipB.setOn (active == 1);
}

// The sender is not examined: all three broadcasters lead to the same full refresh.
void HeaderBar::changeListenerCallback (juce::ChangeBroadcaster*) { refresh(); }

void HeaderBar::timerCallback()
{
    // Polls the edited flag so that the asterisk follows edits that come without a change message.
    // It repaints the field on a difference only, which keeps an idle header from redrawing at the
    // timer's rate.
    const bool edited = processor.presetManager.isPresetEdited();
    if (edited != presetField->edited)
    {
        presetField->edited = edited;
        presetField->repaint();
    }
}

//==============================================================================
void HeaderBar::resized()
{
    const auto bounds = getLocalBounds();
    // For a header of 900 by 60 this gives x 12, y 8, width 876 and height 42. The jmax calls stop
    // a tiny header from producing negative sizes.
    juce::Rectangle<int> area (bounds.getX() + areaInsetX, bounds.getY() + areaTop,
                               juce::jmax (0, bounds.getWidth() - 2 * areaInsetX),
                               juce::jmax (0, bounds.getHeight() - areaHeightLoss));

    const auto skin = currentPalette().skin;
    const int brandWidth = skin == Skin::instrument ? instrumentBrandWidth
                           : skin == Skin::studio   ? studioBrandWidth
                                                    : glassBrandWidth;
    // The brand takes its width first, so when space is short it is the controls at the right that
    // lose theirs. The rectangle may run under the preset group: at 900 px the instrument brand
    // ends at 342 while the group starts at 285, which is why drawInstrumentBrand measures its
    // text room from prevButton.
    brandBounds = area.removeFromLeft (brandWidth);

    // From the right end, right to left; every width is cut to what remains.
    const int chipSide = skin == Skin::instrument ? instrumentChipWidth : chipWidth;
    const int chipTall = juce::jmin (area.getHeight(), chipHeight);
    // Takes a full-height slot from the right and centres the chip in it: 28 px in a slot of 42
    // starts 7 px down. In a lower header the chip is as tall as the slot.
    const auto placeChip = [&] (ToggleChip& chip)
    {
        const auto slot = area.removeFromRight (chipSide);
        chip.setBounds (slot.getX(), slot.getY() + (slot.getHeight() - chipTall) / 2, slot.getWidth(), chipTall);
    };

    // The order of these calls is the order on screen, read from the right. At 900 px with the
    // instrument skin: settings 858 to 888, copy 818 to 846, B 774 to 814, A 730 to 770, redo 686
    // to 714, undo 656 to 684.
    settingsButton.setBounds (area.removeFromRight (settingsWidth));
    area.removeFromRight (settingsGap);
    copyButton.setBounds (area.removeFromRight (iconButtonWidth));
    area.removeFromRight (chipGap);
    placeChip (chipB);
    area.removeFromRight (chipGap);
    placeChip (chipA);
    area.removeFromRight (chipsToRedoGap);
    redoButton.setBounds (area.removeFromRight (iconButtonWidth));
    area.removeFromRight (undoRedoGap);
    undoButton.setBounds (area.removeFromRight (iconButtonWidth));

    // The preset group is centred on the whole header, not on what the sides leave.
    const int left = bounds.getX() + (bounds.getWidth() - presetGroupWidth) / 2;
    const int top = bounds.getY() + areaTop;
    const int height = juce::jmax (0, bounds.getHeight() - areaHeightLoss);
    // These four keep their full widths whatever the header's width. At 900 px the group starts at
    // (900 - 330) / 2 = 285: previous 285 to 313, field 317 to 555, next 559 to 587, save 587 to
    // 615.
    prevButton.setBounds (left, top, iconButtonWidth, height);
    presetField->setBounds (left + fieldOffset, top, fieldWidth, height);
    nextButton.setBounds (left + nextOffset, top, iconButtonWidth, height);
    saveButton.setBounds (left + saveOffset, top, iconButtonWidth, height);
}

// Joins the bounds of the field and the two outer buttons; the next button lies between them and
// needs no mention. Components without a size are skipped, so the result is empty until resized
// has run.
juce::Rectangle<int> HeaderBar::presetGroupBounds() const
{
    juce::Rectangle<int> group;
    for (const auto* c :
         { static_cast<const juce::Component*> (presetField.get()), static_cast<const juce::Component*> (&prevButton),
           static_cast<const juce::Component*> (&saveButton) })
        if (c->getWidth() > 0 && c->getHeight() > 0)
            group = group.isEmpty() ? c->getBounds() : group.getUnion (c->getBounds());

    return group;
}

//==============================================================================
void HeaderBar::showPresetBrowser (const juce::String& searchText)
{
    // A second call closes the open browser and ignores `searchText`, which makes a click on the
    // preset field work as a toggle.
    if (browser != nullptr)
    {
        browser.reset();
        return;
    }

    // The browser hangs below the header, and a child is clipped to its parent's bounds, so it has
    // to be added to the header's parent. Without a parent there is nowhere to show it.
    auto* parent = getParentComponent();
    if (parent == nullptr)
        return;

    browser = std::make_unique<PresetBrowser> (processor, *presetField);

    const juce::Component::SafePointer<HeaderBar> safe (this);
    // The close request may outlive this browser (a second click deletes it at once): it only
    // deletes the browser it came from.
    browser->onClose = [safe, which = juce::Component::SafePointer<PresetBrowser> (browser.get())]
    {
        // Posted instead of done at once, because onClose is called from the browser: deleting it
        // here would destroy the object, and this very function, while still running.
        juce::MessageManager::callAsync (
            [safe, which]
            {
            if (safe != nullptr && which != nullptr && safe->browser.get() == which.getComponent())
                safe->browser.reset();
        });
    };
    browser->onSave = [safe]
    {
        if (safe != nullptr)
            safe->showSaveDialog();
    };
    browser->onRename = [safe] (int presetIndex)
    {
        if (safe != nullptr)
            safe->showRenamePrompt (presetIndex);
    };

    parent->addAndMakeVisible (*browser);

    // Example for a parent of 900 by 600 with a 60 px header at the top: the width is min(884,
    // 400) = 400, the top is 60 - 4 = 56, and the height is min(430, 600 - 56 - 48) = 430. With a
    // parent 300 px high the room is 196, so the minimum of 220 applies.
    const int width = juce::jmax (0, juce::jmin (parent->getWidth() - 2 * browserMargin, browserMaxWidth));
    const int top = getY() + getHeight() - browserOverlap;
    const int height =
        juce::jmax (browserMinHeight, juce::jmin (browserMaxHeight, parent->getHeight() - top - browserFootRoom));
    const auto group = presetGroupBounds();
    const int centre = getX() + group.getX() + group.getWidth() / 2;
    // Centred under the preset group but kept inside the margins: a centre of 450 gives 250,
    // within 8 to 492. The inner jmax is needed because jlimit expects an upper limit no smaller
    // than the lower one, even in a very narrow parent.
    const int x = juce::jlimit (browserMargin, juce::jmax (browserMargin, parent->getWidth() - width - browserMargin),
                                centre - width / 2);
    browser->setBounds (x, top, width, height);
    browser->toFront (false);

    if (searchText.isNotEmpty())
    {
        browser->searchBox->setText (searchText, true);
        // Refreshed here as well, so the list does not depend on when the search box reports its
        // new text.
        browser->refresh();
    }
    // Comes last because a component must be on screen before it can take the keyboard focus.
    browser->searchBox->grabKeyboardFocus();
}

//==============================================================================
void HeaderBar::showSaveDialog()
{
    const juce::Component::SafePointer<HeaderBar> safe (this);
    showTextPrompt ("Save preset", processor.presetManager.getLoadedPresetName(), "Save",
                    [safe] (const juce::String& name)
                    {
        if (safe == nullptr)
            return;

        auto& presets = safe->processor.presetManager;
        // True means saved, and nothing is left to report. On failure the cause is worked out
        // afterwards: a name that leaves no usable file name gets its own message, and anything
        // else is reported as a failed write with the folder's path.
        if (presets.saveUserPreset (name, {}))
            return;

        // A refused save must not look like a saved preset.
        safe->showNotice ("Preset not saved", PresetManager::toPresetFileName (name).isEmpty()
                                                  ? unusableNameMessage (name)
                                                  : "The preset " + name.quoted() + " could not be written to "
                                                        + presets.getUserPresetsFolder().getFullPathName() + ".");
    });
}

void HeaderBar::showRenamePrompt (int presetIndex)
{
    auto& presets = processor.presetManager;
    // An index outside the list still opens the prompt, with the loaded preset's name as the
    // suggestion; the rename is then refused by the check in the callback.
    const bool valid = presetIndex >= 0 && presetIndex < (int) presets.entries.size();
    const auto oldName = valid ? presets.entries[(size_t) presetIndex].name : presets.getLoadedPresetName();

    const juce::Component::SafePointer<HeaderBar> safe (this);
    showTextPrompt ("Rename preset", oldName, "Rename",
                    [safe, presetIndex, oldName] (const juce::String& name)
                    {
        if (safe == nullptr)
            return;

        auto& manager = safe->processor.presetManager;
        if (manager.renameUserPreset (presetIndex, name))
            return;

        // Finds the reason for the refusal, from the most specific to the general. The index is
        // tested again because the list can change while the prompt is open, and isUserEntry has
        // to be settled before the branch that reads the entry's file.
        const auto fileName = PresetManager::toPresetFileName (name);
        const bool isUserEntry = presetIndex >= 0 && presetIndex < (int) manager.entries.size()
                                 && ! manager.entries[(size_t) presetIndex].isFactory;
        juce::String message;
        if (fileName.isEmpty())
            message = unusableNameMessage (name);
        else if (! isUserEntry)
            message = "Only your own presets can be renamed.";
        else if (manager.entries[(size_t) presetIndex].file.getSiblingFile (fileName + ".varnelpreset").exists())
            message = "A preset named " + fileName.quoted() + " already exists.";
        else
            message = "The preset " + oldName.quoted() + " could not be renamed to " + fileName.quoted() + ".";

        safe->showNotice ("Preset not renamed", message);
    });
}

void HeaderBar::showTextPrompt (const juce::String& title, const juce::String& initialText, const juce::String& okText,
                                std::function<void (const juce::String&)> onOk)
{
    auto window = std::make_unique<juce::AlertWindow> (title, juce::String(), juce::MessageBoxIconType::NoIcon);
    // onPromptResult finds the editor again by the name "text", so the two must match.
    window->addTextEditor ("text", initialText, {});
    window->addButton (okText, promptAccept, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", promptCancel, juce::KeyPress (juce::KeyPress::escapeKey));
    // Fetched before the window is moved into presentPrompt. The move transfers ownership and
    // leaves the window object where it is, so the pointer stays valid.
    auto* field = window->getTextEditor ("text");

    // Capturing plain `this` is enough here, because presentPrompt calls the function only after
    // checking that the header still exists.
    presentPrompt (std::move (window), field,
                   [this, onOk = std::move (onOk)] (int result) { onPromptResult (result, onOk); });
}

void HeaderBar::showNotice (const juce::String& title, const juce::String& message)
{
    auto window = std::make_unique<juce::AlertWindow> (title, message, juce::MessageBoxIconType::NoIcon);
    // Return and Escape both press the single button, and the callback ignores the result: closing
    // is all a notice can do.
    window->addButton ("OK", promptCancel, juce::KeyPress (juce::KeyPress::returnKey),
                       juce::KeyPress (juce::KeyPress::escapeKey));

    presentPrompt (std::move (window), nullptr, [this] (int) { retirePrompt(); });
}

void HeaderBar::presentPrompt (std::unique_ptr<juce::AlertWindow> window, juce::Component* focusTarget,
                               std::function<void (int)> onResult)
{
    // Replaces a prompt that is still open, whose late result is then ignored.
    retirePrompt();
    prompt = std::move (window);

    // Inside the editor's window, not a desktop window of its own.
    auto* top = getTopLevelComponent();
    // The top-level component is the header itself when it has no parent, so `top` is never null.
    top->addAndMakeVisible (*prompt);
    prompt->setCentrePosition (top->getLocalBounds().getCentre());

    if (focusTarget != nullptr)
    {
        // With the suggested name selected, the first key typed replaces it.
        if (auto* editor = dynamic_cast<juce::TextEditor*> (focusTarget))
            editor->selectAll();
        focusTarget->grabKeyboardFocus();
    }

    // The result counts only while the header exists and this window is still its prompt.
    auto guarded = [safe = juce::Component::SafePointer<HeaderBar> (this),
                    which = juce::Component::SafePointer<juce::AlertWindow> (prompt.get()),
                    onResult = std::move (onResult)] (int result)
    {
        if (safe != nullptr && which != nullptr && safe->prompt.get() == which.getComponent())
            onResult (result);
    };
    // The last argument tells JUCE not to delete the window when it is dismissed; `prompt` owns
    // it, and a second owner would delete it twice.
    prompt->enterModalState (true, juce::ModalCallbackFunction::create (std::move (guarded)), false);
}

void HeaderBar::onPromptResult (int result, const std::function<void (const juce::String&)>& onOk)
{
    if (prompt == nullptr)
        return;

    juce::String text;
    // The text has to be read before retirePrompt, which gives the window away.
    if (auto* field = prompt->getTextEditor ("text"))
        text = field->getText().trim();

    // Retired before onOk runs, because onOk may open a notice that becomes the new prompt; in the
    // opposite order the notice would be closed as soon as it appeared.
    retirePrompt();

    // A name of spaces is empty after the trim and counts as a cancel.
    if (result == promptAccept && text.isNotEmpty() && onOk)
        onOk (text);
}

void HeaderBar::retirePrompt()
{
    if (prompt == nullptr)
        return;

    // The window may be inside its own callback: hide it now, delete it from a posted message.
    std::shared_ptr<juce::AlertWindow> retired (prompt.release());
    // Releasing `prompt` above means this window no longer matches it, so the result sent here is
    // dropped by the guard in presentPrompt. The false asks whether the window is modal at all,
    // not whether it is the foremost one.
    if (retired->isCurrentlyModal (false))
        retired->exitModalState (promptCancel);
    retired->setVisible (false);
    // The posted lambda does nothing but hold the last reference: the window is deleted with it
    // once the message has been handled. A shared_ptr is used because callAsync takes a
    // std::function, which must be copyable.
    juce::MessageManager::callAsync ([retired] {});
}

//==============================================================================
void HeaderBar::showSettingsMenu()
{
    // The menu is shown asynchronously and its items run after this method has returned, when the
    // header may be gone.
    const juce::Component::SafePointer<HeaderBar> safe (this);

    juce::PopupMenu menu;
    menu.addSectionHeader (familyCatalogue (productName) + "  v" + pluginVersion);

    juce::PopupMenu sizes;
    // The current scale is ticked by nearness, since floats that went through storage need not
    // compare equal. Rounding gives a clean label: 1.25 becomes "125%".
    const auto scale = processor.getUiScale();
    for (const auto s : interfaceScales)
        sizes.addItem (juce::String (juce::roundToInt (s * 100.0f)) + "%", true,
                       std::abs (scale - s) < scaleTickTolerance,
                       [safe, s]
                       {
            if (safe != nullptr && safe->onInterfaceScale)
                safe->onInterfaceScale (s);
        });
    menu.addSubMenu ("Interface size", sizes);

    if (! skinOverride().forced)
    {
        // One flag decides both ticks, so exactly one of the two skins is marked.
        const bool light = isSkin (Skin::instrument);
        // Makes the callback for one item; the inner lambda copies the skin and the pointer
        // because it runs long after `choose` has gone.
        const auto choose = [safe] (Skin skin)
        {
            return [safe, skin]
            {
                if (safe != nullptr && safe->onSkinChosen)
                    safe->onSkinChosen (skin);
                };
        };
        juce::PopupMenu skins;
        skins.addItem ("Instrument (light)", true, light, choose (Skin::instrument));
        skins.addItem ("Studio (dark)", true, ! light, choose (Skin::studio));
        menu.addSubMenu ("Skin", skins);
    }

    // An optional hook that adds its own items between the skin choice and the default preset.
    if (settingsMenuExtras)
        settingsMenuExtras (menu);

    menu.addItem ("Load Default preset",
                  [safe]
                  {
        if (safe != nullptr)
            safe->processor.presetManager.loadDefaultPreset();
    });

    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&settingsButton));
}

//==============================================================================
void HeaderBar::paint (juce::Graphics& g)
{
    // The skin is looked up at each paint. Every painter also draws the backing or outline of the
    // preset group, which works because child components are painted after their parent, on top of
    // it.
    switch (currentPalette().skin)
    {
        case Skin::instrument: drawInstrumentBrand (g); break;
        case Skin::studio: drawStudioBrand (g); break;
        case Skin::blackGlass: drawBrand (g); break;
    }
}

void HeaderBar::drawInstrumentBrand (juce::Graphics& g)
{
    constexpr float glyphSide = 24.0f;
    constexpr float glyphStroke = 2.1f;
    constexpr float largestKind = 26.0f;
    constexpr float smallestKind = 17.0f;
    constexpr int kindWeight = 800;
    constexpr int kindGap = 10;
    constexpr int kindToPresetsGap = 16;
    constexpr int makerLeftGap = 14;
    constexpr int makerRoomLoss = 26;
    constexpr float ruleHeight = 1.5f;
    constexpr float groupCorner = 4.0f;
    constexpr int faceSide = 3;

    const auto& p = currentPalette();
    const auto b = brandBounds.toFloat();
    const auto bounds = getLocalBounds();

    // The 24 px glyph is centred in a 26 px box, with 1 px free on each side.
    const float glyphBox = juce::jmin (b.getWidth(), 26.0f);
    drawIcon (g, productGlyph (productName),
              { b.getX() + (glyphBox - glyphSide) / 2.0f, b.getY() + (b.getHeight() - glyphSide) / 2.0f, glyphSide,
                glyphSide },
              p.text, glyphStroke);

    const auto kind = familyCatalogue (productName).toLowerCase();
    const float tx = b.getX() + glyphBox + juce::jmin (b.getWidth() - glyphBox, (float) kindGap);
    // Measured up to the previous button, not to the end of brandBounds. At 900 px the text starts
    // at 12 + 26 + 10 = 48 and has 285 - 16 - 48 = 221 px.
    const float room = (float) (prevButton.getX() - kindToPresetsGap) - tx;
    auto size = largestKind;
    auto font = fonts::byWeight (size, kindWeight);
    // Tries 26 px, then one pixel less each time, and stops at 17 even if the text is still too
    // wide.
    while (size > smallestKind && roundedUpWidth (font, kind) > room)
        font = fonts::byWeight (--size, kindWeight);

    g.setFont (font);
    g.setColour (p.text);
    drawSingleLine (g, kind, std::round (tx),
                    std::round (b.getY() + b.getHeight() / 2.0f + (font.getAscent() - font.getDescent()) / 2.0f),
                    juce::Justification::left);

    const int q = saveButton.getRight();
    // The maker's name is shown only when it fits whole between save and undo. At 900 px the room
    // is 656 - 615 - 26 = 15, too little; at 1200 px it is 956 - 765 - 26 = 165, and the text box
    // ends 12 px before undo.
    const int makerRoom = undoButton.getX() - q - makerRoomLoss;
    const auto makerFont = fonts::label (11.5f, 1);
    if (roundedUpWidth (makerFont, "varnel audio") <= (float) makerRoom)
    {
        g.setFont (makerFont);
        g.setColour (p.textDim);
        drawTextFitted (g, "varnel audio",
                        juce::Rectangle<int> (q + makerLeftGap, 0, makerRoom, bounds.getHeight()).toFloat(),
                        juce::Justification::centredRight, false);
    }

    g.setColour (p.text);
    g.fillRect (juce::Rectangle<float> (0.0f, (float) (bounds.getBottom() - 2), (float) bounds.getWidth(), ruleHeight));

    const auto group = presetGroupBounds();
    // The face ends 3 px above the bottom of the buttons: a group 42 px high gets a face of 39.
    drawRaisedFace (g, group.withHeight (juce::jmax (0, group.getHeight() - faceSide)).toFloat(), groupCorner,
                    p.control, 0.0f);
}

void HeaderBar::drawStudioBrand (juce::Graphics& g)
{
    constexpr float backgroundAlpha = 0.9f;
    constexpr float tileSide = 32.0f;
    constexpr float tileBox = 34.0f;
    constexpr float tileCorner = 8.0f;
    constexpr float tileAlpha = 0.2f;
    constexpr float tileInset = 6.0f;
    constexpr float glyphStroke = 2.0f;
    constexpr float columnGap = 10.0f;
    constexpr float upperShare = 0.4f;
    constexpr float markSide = 12.0f;
    constexpr float markStroke = 1.8f;
    constexpr float markGap = 4.0f;
    constexpr float groupAlpha = 0.55f;
    constexpr float groupCorner = 8.0f;

    const auto& p = currentPalette();
    const auto bounds = getLocalBounds().toFloat();
    const auto b = brandBounds.toFloat();

    g.setGradientFill (juce::ColourGradient (p.raised.withAlpha (backgroundAlpha), 0.0f, 0.0f,
                                             p.panel.withAlpha (backgroundAlpha), 0.0f, bounds.getBottom(), false));
    g.fillRect (bounds);
    g.setColour (p.line);
    g.drawHorizontalLine (getHeight() - 1, 0.0f, bounds.getWidth());

    // A 34 px box holds the 32 px tile, and the inset of 6 leaves 20 px for the glyph.
    const float box = juce::jmin (b.getWidth(), tileBox);
    const juce::Rectangle<float> tile (b.getX() + (box - tileSide) / 2.0f, b.getY() + (b.getHeight() - tileSide) / 2.0f,
                                       tileSide, tileSide);
    g.setGradientFill (p.accentGradient (tile.getTopLeft(), tile.getBottomRight(), tileAlpha));
    g.fillRoundedRectangle (tile, tileCorner);
    drawIcon (g, productGlyph (productName), tile.reduced (tileInset), p.accent.primary, glyphStroke);

    // Each gap is taken from what is left, so widths never go below zero. With the 200 px brand, m
    // is 166 and the text column starts 44 px into the brand and is 156 px wide.
    const float m = b.getWidth() - box;
    const float cx = b.getX() + box + juce::jmin (m, columnGap);
    const float cw = m - juce::jmin (m, columnGap);
    // The upper 40 % holds the maker line and the rest the product line: 16.8 and 25.2 px of a
    // height of 42.
    const float upper = upperShare * b.getHeight();

    const float markBox = juce::jmin (cw, markSide);
    drawIcon (g, makerMark(),
              { cx + (markBox - markSide) / 2.0f, b.getY() + (upper - markSide) / 2.0f, markSide, markSide },
              p.textMuted, markStroke);
    // After the 12 px mark and a 4 px gap, 140 of the 156 px remain for the maker line.
    const float afterMark = juce::jmin (cw - markBox, markGap);
    g.setFont (fonts::caption (9.5f));
    g.setColour (p.textMuted);
    drawTextFitted (g, "VARNEL AUDIO", { cx + markBox + afterMark, b.getY(), cw - markBox - afterMark, upper },
                    juce::Justification::centredLeft, true);

    g.setFont (fonts::label (17.0f, 3));
    g.setColour (p.text);
    drawTextFitted (g, familyCatalogue (productName), { cx, b.getY() + upper, cw, b.getHeight() - upper },
                    juce::Justification::topLeft, true);

    const auto group = presetGroupBounds().toFloat();
    g.setColour (p.bg.withAlpha (groupAlpha));
    g.fillRoundedRectangle (group, groupCorner);
    g.setColour (p.line);
    g.drawRoundedRectangle (insetHalfPixel (group), groupCorner, 1.0f);
}

void HeaderBar::drawBrand (juce::Graphics& g)
{
    constexpr float logoBox = 46.0f;
    constexpr float logoMaxHeight = 42.0f;
    constexpr float logoHeightLoss = 8.0f;
    constexpr float wordGap = 8.0f;
    constexpr float wordHeight = 31.0f;
    constexpr float wordPadding = 8.0f;
    constexpr float baselineAscentShare = 0.36f;
    constexpr float wordTilt = -0.0523599f; // -3 degrees
    constexpr float columnGap = 10.0f;
    constexpr float kindShare = 0.52f;
    constexpr float groupCorner = 4.0f;

    const auto& p = currentPalette();
    const auto bounds = getLocalBounds().toFloat();
    const auto b = brandBounds.toFloat();

    g.setColour (tessel::glassBlack);
    g.fillRect (bounds);
    g.setColour (p.line);
    g.drawHorizontalLine (getHeight() - 1, 0.0f, bounds.getWidth());

    if (! logoLoaded)
    {
        // Set before the attempt, so an image that fails to decode is not tried again at every
        // paint; the brand is then drawn without it.
        logoLoaded = true;
        logo = juce::ImageFileFormat::loadFrom (VarnelBinaryData::FenwarLogo_png,
                                                (size_t) VarnelBinaryData::FenwarLogo_pngSize);
    }

    const float lw = juce::jmin (b.getWidth(), logoBox);
    if (logo.isValid())
    {
        // The height leads and the width follows from the image's proportions, so stretchToFit
        // does not distort it. In 42 px of content the height is min(42, 34) = 34, and an image of
        // 200 by 100 is drawn 68 px wide, centred on the 46 px box and reaching past it on both
        // sides.
        const float lh = juce::jmin (logoMaxHeight, b.getHeight() - logoHeightLoss);
        const float width = (float) logo.getWidth() * lh / (float) logo.getHeight();
        // drawImage uses the current opacity, which the line colour set above may have lowered.
        g.setOpacity (1.0f);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (logo,
                     { b.getX() + (lw - width) / 2.0f, b.getY() + (b.getHeight() - lh) / 2.0f, width,
                       juce::jmax (0.0f, lh) },
                     juce::RectanglePlacement::stretchToFit);
    }

    // `rest` is the width not yet used, and each part takes its share from it: 300 - 46 = 254,
    // then 246 after the gap. A word 100 px wide takes 108, which leaves 138 and, after the next
    // gap, a column of 128.
    float rest = b.getWidth() - lw;
    const float gap = juce::jmin (rest, wordGap);
    rest -= gap;
    const auto wordFont = fonts::brand (wordHeight, true);
    const float boxWidth = juce::jmin (rest, roundedUpWidth (wordFont, "Halvex") + wordPadding);
    const float boxX = b.getX() + lw + gap;
    const float middle = b.getY() + b.getHeight() / 2.0f;

    juce::GlyphArrangement word;
    // Turned into a path so that the word can be tilted and filled with a gradient as one shape.
    // The baseline lies 0.36 of the ascent below the middle.
    word.addLineOfText (wordFont, "Halvex", boxX, middle + baselineAscentShare * wordFont.getAscent());
    juce::Path wordPath;
    word.createPath (wordPath);
    // Turns about the middle of the word's box, so the tilt does not shift it sideways; the right
    // end rises. The gradient is made afterwards, from the bounds of the tilted shape.
    wordPath.applyTransform (juce::AffineTransform::rotation (wordTilt, boxX + boxWidth / 2.0f, middle));
    g.setGradientFill (fillBrushedMetal (wordPath.getBounds(), 1.0f));
    g.fillPath (wordPath);

    rest -= boxWidth;
    const float columnX = boxX + boxWidth + juce::jmin (rest, columnGap);
    const float columnWidth = rest - juce::jmin (rest, columnGap);
    // The upper text is aligned to the bottom of its part and the lower text to the top of the
    // other, so the two lines meet at the split, 21.84 px down in a height of 42.
    const float kindHeight = kindShare * b.getHeight();

    g.setFont (fonts::label (14.0f, 3));
    g.setColour (p.text);
    drawTextFitted (g, familyCatalogue (productName), { columnX, b.getY(), columnWidth, kindHeight },
                    juce::Justification::bottomLeft, true);
    g.setFont (fonts::label (11.0f, 2));
    g.setColour (p.textMuted);
    drawTextFitted (g, "Fenwar", { columnX, b.getY() + kindHeight, columnWidth, b.getHeight() - kindHeight },
                    juce::Justification::topLeft, true);

    g.setColour (p.line);
    g.drawRoundedRectangle (insetHalfPixel (presetGroupBounds().toFloat()), groupCorner, 1.0f);
}
} // namespace varnel
