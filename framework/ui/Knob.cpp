/*
 * Edits one parameter by drag, wheel, keys, typed text, menu and accessibility, all of which end
 * in setNormalisedValue. That method clamps and filters the position, then writes it through the
 * attachment inside a host gesture. Changes come back through parameterChanged, which updates the
 * stored position, and advanceFrame then moves the drawn dial towards it. A drag keeps a single
 * gesture open from beginDrag until mouseUp or until the knob is disabled. The text editor exists
 * only while a value is being typed, and resized places label, dial and well according to the
 * current skin.
 */
#include "framework/ui/Knob.h"

#include "framework/ui/CurrentValue.h"
#include "framework/processor/ParamBuilders.h"
#include "framework/ui/Fonts.h"

#include <cmath>

namespace varnel
{
namespace
{
    constexpr int parameterTextLength = 32;
    constexpr int parameterNameLength = 64;
    constexpr float entryFontHeight = 13.0f;
    constexpr int entryFontWeight = 2;
    constexpr double accessibleInterval = 0.01;
    /** Two normalised values closer than this count as the same position for the wheel. */
    constexpr float wheelMoveEpsilon = 1.0e-6f;

    // Ids start at 1 because a JUCE menu reports 0 when it is dismissed without a choice.
    enum MenuItem
    {
        resetItem = 1,
        enterItem = 2,
        copyItem = 3,
        pasteItem = 4
    };

    // Layout of the black glass skin.
    constexpr int glassLabelHeight = 16;
    constexpr int glassWellStrip = 19;
    constexpr int glassWellMaxWidth = 58;
    constexpr int glassWellInset = 4;
    constexpr int glassDialGap = 4;
    constexpr float glassDialMax = 64.0f;

    // Layout of the light and dark skins.
    constexpr int textStrip = 36;
    // The label and value rows together take 34 of the 36 px in textStrip.
    constexpr int textRowHeight = 17;
    constexpr float lightDialGap = 4.0f;
    // Indexed by sizeClass, so the order of the entries matters.
    constexpr float lightDialCaps[] = { 100.0f, 70.0f, 52.0f };
} // namespace

//==============================================================================
Knob::OutsideClickWatcher::~OutsideClickWatcher()
{
    // The desktop keeps a plain pointer to its listeners, so a watcher still registered here would
    // leave it dangling.
    if (registered)
        juce::Desktop::getInstance().removeGlobalMouseListener (this);
}

void Knob::OutsideClickWatcher::mouseDown (const juce::MouseEvent& event)
{
    if (onOutsideClick != nullptr)
        onOutsideClick (event);
}

//==============================================================================
Knob::ValueInterface::ValueInterface (Knob& k) : knob (&k) {}

double Knob::ValueInterface::getCurrentValue() const { return knob->normalisedValue; }

juce::String Knob::ValueInterface::getCurrentValueAsString() const { return knob->valueText(); }

// Each write from assistive software is a complete gesture of its own, unless a drag is in
// progress.
void Knob::ValueInterface::setValue (double newValue) { knob->setNormalisedValue ((float) newValue, false); }

void Knob::ValueInterface::setValueAsString (const juce::String& newValue)
{
    // Text that can't be read is dropped and leaves the value as it was.
    if (const auto value = knob->readText (newValue))
        knob->setNormalisedValue (*value, false);
}

juce::AccessibilityValueInterface::AccessibleValueRange Knob::ValueInterface::getRange() const
{
    // The numeric side of this interface works in normalised positions, while the string side uses
    // the parameter's own units.
    return { { 0.0, 1.0 }, accessibleInterval };
}

//==============================================================================
Knob::Knob (juce::RangedAudioParameter& p, juce::UndoManager*, const juce::String& labelText, Style arcStyle)
    : parameter (p), attachment (
                         p, [this] (float plain) { parameterChanged (plain); }, nullptr),
      label (labelText), style (arcStyle), frameCallback (*this, [this] (double now) { advanceFrame (now); })
{
    // Mouse activity alone needs no repaint: hover and drag are animated, and advanceFrame
    // repaints when they move.
    setRepaintsOnMouseActivity (false);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);
    setTitle (label);
    wheelMapping = wheel::defaultFor (parameter);
    parameterChanged (currentPlainValue (parameter));
    attachment.sendInitialUpdate();
    // Without the snap the dial would sweep from its initial position to the parameter's value
    // when first shown.
    valueAnim.snapTo (normalisedValue);
}

Knob::~Knob() = default;

void Knob::parameterChanged (float plainValue)
{
    // The attachment reports values in the parameter's units; the knob stores positions from 0 to
    // 1, so skew and interval stay the parameter's business.
    normalisedValue = parameter.convertTo0to1 (plainValue);
    // Only the target moves here; the drawn value catches up frame by frame in advanceFrame.
    valueAnim.target = normalisedValue;

    // The dial follows the pointer without lag while dragging.
    if (dragging)
        valueAnim.current = normalisedValue;

    repaint();
}

//==============================================================================
void Knob::setNormalisedValue (float v, bool partOfGesture)
{
    // Must come before the clamp: every comparison with NaN is false, so jlimit would let it
    // through to the parameter.
    if (std::isnan (v))
        return;

    v = juce::jlimit (0.0f, 1.0f, v);
    // The filter sees the proposed position and the parameter's current one. It can return another
    // position, or NaN to refuse the change, and its answer is clamped again because it may lie
    // outside 0 to 1.
    if (valueFilter != nullptr)
    {
        v = valueFilter (v, parameter.getValue());
        if (std::isnan (v))
            return;

        v = juce::jlimit (0.0f, 1.0f, v);
    }

    const auto plain = parameter.convertFrom0to1 (v);

    // A drag holds its gesture open; the host forbids a second one on the same parameter, so a
    // write during a drag (a wheel step, a key) joins the drag's gesture.
    const bool ownGesture = ! (partOfGesture || dragging);
    if (ownGesture)
        attachment.beginGesture();

    attachment.setValueAsPartOfGesture (plain);
    // Runs after every accepted write, even one that leaves the value unchanged, and before an own
    // gesture is closed.
    if (onChange != nullptr)
        onChange();

    if (ownGesture)
        attachment.endGesture();
}

void Knob::resetToDefault()
{
    // resetValue gives a value in the parameter's units and has to be converted, whereas
    // getDefaultValue is normalised already.
    const auto target = resetValue != nullptr ? parameter.convertTo0to1 (resetValue()) : parameter.getDefaultValue();
    setNormalisedValue (target, false);
}

juce::String Knob::valueText() const
{
    // An empty override means no override for now, and the parameter's own text is shown.
    if (textOverride != nullptr)
        if (auto text = textOverride(); text.isNotEmpty())
            return text;

    return parameter.getText (normalisedValue, parameterTextLength);
}

std::optional<float> Knob::readText (const juce::String& text) const
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return std::nullopt;

    // Numbers are the only thing a float parameter can read: text with none changes nothing, and
    // an infinity means the end of the range, whatever the parameter's own reader makes of it.
    if (dynamic_cast<juce::AudioParameterFloat*> (&parameter) != nullptr)
    {
        const auto number = params::readTypedNumber (trimmed);
        if (! number.has_value())
            return std::nullopt;

        if (std::isinf (*number))
            return *number < 0.0f ? 0.0f : 1.0f;
    }

    // The result is a normalised position, not a value in the parameter's units, so callers can
    // pass it straight to setNormalisedValue.
    const auto value = parameter.getValueForText (trimmed);
    if (! std::isfinite (value))
        return std::nullopt;

    return value;
}

bool Knob::applyText (const juce::String& text)
{
    if (! isEnabled())
        return false;

    const auto value = readText (text);
    if (! value.has_value())
        return false;

    // True tells the caller that the text was read, not that the value moved: valueFilter may
    // still refuse it.
    setNormalisedValue (*value, false);
    return true;
}

//==============================================================================
bool Knob::clipboardHasNumber()
{
    const auto text = juce::SystemClipboard::getTextFromClipboard().trim();
    // The length limit is strict, so a text of exactly pasteMaxLength is refused. At least one
    // digit is needed, so a bare "-inf" can't be pasted.
    return text.length() < pasteMaxLength && text.containsAnyOf ("0123456789");
}

juce::PopupMenu Knob::createMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader (parameter.getName (parameterNameLength));

    // The menu is shown asynchronously and can outlive the knob, so its actions hold a safe
    // pointer and do nothing once the knob is gone.
    const juce::Component::SafePointer<Knob> safe (this);
    auto addItem = [&menu, safe] (int id, const juce::String& text, bool enabled, std::function<void (Knob&)> act)
    {
        juce::PopupMenu::Item item (text);
        item.itemID = id;
        item.isEnabled = enabled;
        item.action = [safe, act = std::move (act)]
        {
            if (safe != nullptr)
                act (*safe);
        };
        menu.addItem (std::move (item));
    };

    addItem (resetItem, resetValue != nullptr ? "Reset" : "Reset to default", true,
             [] (Knob& k) { k.resetToDefault(); });
    addItem (enterItem, "Enter value...", true, [] (Knob& k) { k.showTextEntry(); });
    menu.addSeparator();
    // Copies the parameter's own text (a time, never "Auto"), so that pasting it reads back.
    addItem (copyItem, "Copy value", true,
             [] (Knob& k) {
        juce::SystemClipboard::copyTextToClipboard (k.parameter.getText (k.normalisedValue, parameterTextLength));
    });
    addItem (pasteItem, "Paste value", clipboardHasNumber(),
             [] (Knob& k)
             {
        // Checked again when chosen, because the clipboard may have changed since the menu was
        // built and the item enabled.
        if (clipboardHasNumber())
            k.applyText (juce::SystemClipboard::getTextFromClipboard());
    });
    return menu;
}

void Knob::showMenu() { createMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this)); }

//==============================================================================
void Knob::showTextEntry()
{
    // One entry at a time: a second request leaves the open editor and its half-typed text alone.
    if (! isEnabled() || textEntry != nullptr)
        return;

    textEntry = std::make_unique<juce::TextEditor> (juce::String());
    auto* editor = textEntry.get();
    editor->setFont (fonts::value (entryFontHeight, entryFontWeight));
    editor->setJustification (juce::Justification::centred);
    // Uses the parameter's text rather than textOverride, so the editor starts with something the
    // parameter can read back. The false argument keeps this from sending a change message.
    editor->setText (parameter.getText (normalisedValue, parameterTextLength), false);
    editor->selectAll();

    const auto width = juce::jmin (getWidth(), textEntryMaxWidth);
    // Centred on the well, and it may be wider than the well: a 70 px editor over a 58 px well at
    // x 11 starts at 11 - 6 = 5.
    editor->setBounds (wellBounds.getX() + (wellBounds.getWidth() - width) / 2,
                       wellBounds.getY() + (wellBounds.getHeight() - textEntryHeight) / 2, width, textEntryHeight);
    editor->setTitle (label);

    const juce::Component::SafePointer<Knob> safe (this);
    const juce::Component::SafePointer<juce::TextEditor> safeEditor (editor);
    // Tied to this one editor: a click that arrives after the editor was closed or replaced is
    // ignored. Clicks on the editor's own children count as inside.
    watcher.onOutsideClick = [safe, safeEditor] (const juce::MouseEvent& event)
    {
        if (safe == nullptr || safeEditor == nullptr || safe->textEntry.get() != safeEditor.getComponent())
            return;

        const auto* pressed = event.eventComponent;
        if (pressed != safeEditor.getComponent() && ! safeEditor->isParentOf (pressed))
            safe->scheduleCloseTextEntry (safeEditor.getComponent());
    };

    // Focus loss alone isn't enough to close the entry, since a click on a component that takes no
    // focus, such as another knob, leaves the editor focused. The flag prevents a second
    // registration.
    if (! watcher.registered)
    {
        juce::Desktop::getInstance().addGlobalMouseListener (&watcher);
        watcher.registered = true;
    }

    // The text is applied at once and only the closing is posted. Unreadable text also closes the
    // entry, with the value unchanged. If a focus loss posts a second close, it finds the editor
    // gone.
    editor->onReturnKey = [this, editor]
    {
        applyText (editor->getText());
        scheduleCloseTextEntry (editor);
    };
    editor->onEscapeKey = [this, editor] { scheduleCloseTextEntry (editor); };
    editor->onFocusLost = [this, editor] { scheduleCloseTextEntry (editor); };

    addAndMakeVisible (editor);
    // Only a component on screen can take the focus (a knob may open its entry before it is shown).
    if (editor->isShowing())
        editor->grabKeyboardFocus();

    repaint();
}

void Knob::scheduleCloseTextEntry (juce::TextEditor* editor)
{
    // Never inside the editor's own callback: the editor is deleted by a posted message, and a
    // late message for an editor that was already replaced or deleted does nothing.
    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<Knob> (this),
         safeEditor = juce::Component::SafePointer<juce::TextEditor> (editor)]
        {
        if (safe != nullptr && safeEditor != nullptr && safe->textEntry.get() == safeEditor.getComponent())
            safe->closeTextEntry();
    });
}

void Knob::closeTextEntry()
{
    // Done before the early return, so the desktop listener is removed even when no editor is
    // open.
    if (watcher.registered)
    {
        juce::Desktop::getInstance().removeGlobalMouseListener (&watcher);
        watcher.registered = false;
    }

    if (textEntry == nullptr)
        return;

    // textEntry is emptied before the editor is destroyed, so whatever runs during its destruction
    // already sees that no entry is open.
    std::unique_ptr<juce::TextEditor> closing;
    closing.swap (textEntry);
    closing.reset();
    // Deleting a focused child can hand its focus to the knob; giving it away keeps the next key
    // press from changing the value.
    giveAwayKeyboardFocus();
    repaint();
}

//==============================================================================
void Knob::advanceFrame (double nowSeconds)
{
    const auto dt = (float) frameStep.next (nowSeconds);
    // Each result gets its own variable because a chain of || calls would stop at the first true
    // and leave the other animations standing still.
    const bool valueMoved = valueAnim.advance (dt);
    const bool hoverMoved = hoverAnim.advance (dt);
    const bool dragMoved = dragAnim.advance (dt);

    if (valueMoved || hoverMoved || dragMoved)
        repaint();
}

//==============================================================================
void Knob::mouseEnter (const juce::MouseEvent&)
{
    if (isEnabled())
        hoverAnim.target = 1.0f;
}

void Knob::mouseExit (const juce::MouseEvent&) { hoverAnim.target = 0.0f; }

void Knob::mouseDown (const juce::MouseEvent& event)
{
    armed = false;
    if (! isEnabled())
        return;

    // The menu test comes first because on macOS Ctrl with a click counts as a popup click and
    // opens the menu; elsewhere it resets the knob.
    if (event.mods.isPopupMenu())
        showMenu();
    else if (event.mods.isCtrlDown() || event.mods.isAltDown())
        resetToDefault();
    else
        armed = event.getNumberOfClicks() == 1; // the second press of a double-click doesn't arm
}

void Knob::mouseDrag (const juce::MouseEvent& event)
{
    if (! isEnabled())
        return;

    if (armed && ! dragging)
    {
        // Until the threshold is passed nothing is written and no gesture is open, so a plain
        // click leaves no trace in the host.
        if (event.getDistanceFromDragStart() < dragThreshold)
            return;

        beginDrag (event);
    }

    if (dragging)
        dragStep (event);
}

void Knob::beginDrag (const juce::MouseEvent& event)
{
    dragging = true;
    // The anchor is the offset at which the threshold was crossed, so the first step has a delta
    // of 0 and the value doesn't jump by the threshold distance.
    dragAnchor = event.getOffsetFromDragStart();
    anchorValue = normalisedValue;
    fineDrag = event.mods.isShiftDown();
    dragAnim.target = 1.0f;
    attachment.beginGesture();
    // Lets a drag go on past the edge of the screen; mouseUp or enablementChanged has to turn it
    // off again.
    event.source.enableUnboundedMouseMovement (true, false);
}

void Knob::dragStep (const juce::MouseEvent& event)
{
    const auto offset = (event.getOffsetFromDragStart() - dragAnchor).toFloat();
    const bool fine = event.mods.isShiftDown();
    // Screen y grows downwards, so it is subtracted: 10 px up gives 10 / pixelsPerRange, and
    // moving right adds its smaller or larger share through sidewaysShare.
    const auto delta = (sidewaysShare * offset.x - offset.y) / pixelsPerRange * (fine ? fineDragFactor : 1.0f);

    // A new speed continues from the current value instead of jumping.
    if (fine != fineDrag)
    {
        fineDrag = fine;
        // With the value at 0.50 and a delta of 0.02 at the new speed, the anchor becomes 0.48,
        // and 0.48 + 0.02 gives 0.50 again.
        anchorValue = normalisedValue - delta;
    }

    // Measured from the anchor rather than from the last step, so movement too small for the
    // parameter's interval adds up instead of being lost. Overshoot past an end has to be dragged
    // back before the value leaves that end.
    setNormalisedValue (anchorValue + delta, true);
}

void Knob::mouseUp (const juce::MouseEvent& event)
{
    armed = false;
    // Also covers a drag cut short by disabling, whose gesture enablementChanged has already
    // closed.
    if (! dragging)
        return;

    dragging = false;
    dragAnim.target = 0.0f;
    attachment.endGesture();
    event.source.enableUnboundedMouseMovement (false);

    // The pointer was hidden while dragging; it reappears on the dial.
    juce::Desktop::getInstance().getMainMouseSource().setScreenPosition (localPointToGlobal (dialBounds.getCentre()));
}

void Knob::mouseDoubleClick (const juce::MouseEvent& event)
{
    if (! isEnabled())
        return;

    const auto& mods = event.mods;
    // Presses with these buttons or modifiers already have a meaning in mouseDown, so a quick pair
    // of them must not open the text entry as well.
    if (mods.isPopupMenu() || mods.isRightButtonDown() || mods.isCtrlDown() || mods.isAltDown())
        return;

    showTextEntry();
}

void Knob::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (! isEnabled())
    {
        // The base class passes the event to the parent, so a surrounding view can still scroll
        // over a disabled knob.
        juce::Component::mouseWheelMove (event, wheel);
        return;
    }

    const auto steps = varnel::wheel::takeNotches (wheel, wheelRemainder);
    if (steps == 0)
        return;

    const int direction = steps > 0 ? 1 : -1;
    const bool fine = event.mods.isShiftDown();
    auto v = normalisedValue;
    // Steps are taken one at a time because the size of a mapped step can depend on where the
    // previous one landed. The loop ends early once a step no longer moves, and the total is
    // written once, as one gesture.
    for (int i = 0; i < std::abs (steps); ++i)
    {
        const auto next = stepByWheel (v, direction, fine);
        if (next == v)
            break;

        v = next;
    }

    if (v != normalisedValue)
        setNormalisedValue (v, false);
}

float Knob::stepByWheel (float from, int direction, bool fine) const
{
    if (wheelMapping == nullptr)
        return juce::jlimit (0.0f, 1.0f, from + (float) direction * defaultWheelStep * (fine ? fineWheelFactor : 1.0f));

    // A mapping step finer than the parameter's interval snaps back; ask again from the
    // proposed value until the position moves.
    const auto& range = parameter.getNormalisableRange();
    auto plain = parameter.convertFrom0to1 (from);
    auto next = from;
    // With an interval of 1 and a mapping that adds 0.4, a start at 10 is asked twice: 10.4 snaps
    // back to 10, then 10.8 snaps to 11 and ends the loop. The limit on questions stops a mapping
    // that never gets far enough.
    for (int asked = 0; asked < maxWheelQuestions; ++asked)
    {
        // At the end of the range the clamp returns the same value, which ends the loop with the
        // position unchanged.
        const auto proposed = juce::jlimit (range.start, range.end, wheelMapping (plain, direction, fine));
        if (proposed == plain)
            break;

        next = parameter.convertTo0to1 (proposed);
        if (std::abs (next - from) >= wheelMoveEpsilon)
            break;

        plain = proposed;
    }

    return juce::jlimit (0.0f, 1.0f, next);
}

void Knob::enablementChanged()
{
    if (! isEnabled())
    {
        if (dragging)
        {
            // The gesture must be closed here, because mouseUp does nothing once dragging is false
            // and the host would be left with an open one.
            attachment.endGesture();
            juce::Desktop::getInstance().getMainMouseSource().enableUnboundedMouseMovement (false);
        }

        armed = false;
        dragging = false;
        hoverAnim.target = 0.0f;
        dragAnim.target = 0.0f;
        // Closes at once rather than by a posted message, and discards what was typed.
        closeTextEntry();
    }

    repaint();
}

//==============================================================================
bool Knob::keyPressed (const juce::KeyPress& key)
{
    if (! isEnabled())
        return false;

    const auto code = key.getKeyCode();
    if (code == juce::KeyPress::backspaceKey || code == juce::KeyPress::deleteKey)
    {
        resetToDefault();
        return true;
    }

    if (code == juce::KeyPress::returnKey)
    {
        showTextEntry();
        return true;
    }

    const auto step = key.getModifiers().isShiftDown() ? fineKeyStep : keyStep;
    // Stays empty for keys the knob doesn't use, which are then reported as unhandled and go on to
    // the parent.
    std::optional<float> target;
    if (code == juce::KeyPress::pageUpKey)
        target = normalisedValue + pageStep;
    else if (code == juce::KeyPress::pageDownKey)
        target = normalisedValue - pageStep;
    else if (code == juce::KeyPress::homeKey)
        target = 0.0f;
    else if (code == juce::KeyPress::endKey)
        target = 1.0f;
    else if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        target = normalisedValue + step;
    else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        target = normalisedValue - step;

    if (! target.has_value())
        return false;

    // A target may lie outside the range, such as a page step up from near the top;
    // setNormalisedValue clamps it.
    setNormalisedValue (*target, false);
    return true;
}

void Knob::focusGained (FocusChangeType) { repaint(); }

void Knob::focusLost (FocusChangeType) { repaint(); }

//==============================================================================
void Knob::resized()
{
    const auto bounds = getLocalBounds();
    const auto w = bounds.getWidth();
    const auto h = bounds.getHeight();
    // The layout depends on the skin as well as the size, so a change of skin needs another call
    // to resized.
    const auto skin = currentPalette().skin;

    if (skin == Skin::blackGlass)
    {
        // A bare knob is only its value well, with empty label and dial areas.
        if (bare)
        {
            labelBounds = {};
            dialBounds = {};
            wellBounds = bounds;
            return;
        }

        auto rest = bounds;
        // Label, well strip and gap are taken first and the dial gets what is left. At 80 by 120
        // px they use 16, 19 and 4 px, leaving 81, so the dial is the smallest of 81, 80 and 64.
        labelBounds = rest.removeFromTop (juce::jmin (h, glassLabelHeight));
        const auto strip = rest.removeFromBottom (juce::jmin (glassWellStrip, rest.getHeight()));
        wellBounds = strip.withSizeKeepingCentre (juce::jmax (0, juce::jmin (w - glassWellInset, glassWellMaxWidth)),
                                                  glassWellStrip);
        rest.removeFromBottom (juce::jmin (glassDialGap, rest.getHeight()));
        const auto side = juce::jmin ((float) rest.getHeight(), (float) w, glassDialMax);
        dialBounds = rest.toFloat().withSizeKeepingCentre (side, side);
        return;
    }

    const auto e = juce::jmax (h - textStrip, 0);
    // The largest square that fits above the text strip.
    const auto f = juce::jmin (e, w);

    if (skin == Skin::studio)
    {
        dialBounds = { (float) bounds.getX() + (float) (w - f) / 2.0f, (float) bounds.getY() + (float) (e - f) / 2.0f,
                       (float) f, (float) f };
        // The text hangs from the bottom edge here: at 60 by 100 px the dial is 60 px at y 2, the
        // label starts at 64 and the well at 81.
        auto strip = bounds.withTop (bounds.getBottom() - juce::jmin (h, textStrip));
        labelBounds = strip.removeFromTop (juce::jmin (strip.getHeight(), textRowHeight));
        wellBounds = labelBounds.withY (labelBounds.getBottom()).withHeight (textRowHeight);
        return;
    }

    const auto cap = lightDialCaps[juce::jlimit (0, 2, (int) sizeClass)];
    const auto side = juce::jmax (juce::jmin (cap, (float) f), 0.0f);
    const auto dialX = (float) bounds.getX() + (float) w / 2.0f - side / 2.0f;
    // Dial and text are centred as one group. At 60 by 120 px with the 70 px cap the dial is 60
    // px, y is (120 - 60 - 4 - 36) / 2 = 10, the label starts at 74 and the well at 91.
    const auto dialY =
        (float) bounds.getY() + juce::jmax (((float) h - side - lightDialGap - (float) textStrip) / 2.0f, 0.0f);
    dialBounds = { dialX, dialY, side, side };
    labelBounds = { 0, juce::roundToInt (dialY + side + lightDialGap), w, textRowHeight };
    wellBounds = { 0, labelBounds.getBottom(), w, textRowHeight };
}

std::unique_ptr<juce::AccessibilityHandler> Knob::createAccessibilityHandler()
{
    // Presented as a slider, with the context menu as an extra action so that reset, copy and
    // paste can be reached without a mouse.
    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::slider,
        juce::AccessibilityActions().addAction (juce::AccessibilityActionType::showMenu, [this] { showMenu(); }),
        juce::AccessibilityHandler::Interfaces { std::make_unique<ValueInterface> (*this) });
}
} // namespace varnel
