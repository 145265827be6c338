/*
 * Turns clicks, Return and accessibility presses into one callback and paints the button from its
 * state flags and the current palette. The mouse handlers record hover and pressed and ask for a
 * repaint; a release inside the bounds and the Return key both go through click(). Two separate
 * gates apply there: the component's enabled state and the available flag. Paint reads the flags
 * afresh, so a direct change to active or inverse shows only at the next repaint.
 */
#include "framework/ui/IconButton.h"

#include "framework/ui/DrawingOps.h"
#include "framework/ui/Help.h"
#include "framework/ui/Palette.h"
#include "framework/ui/PressHandler.h"

namespace varnel
{
namespace
{
    constexpr float cornerRadius = 5.0f;
    constexpr float focusInset = 3.0f; // puts the ring, 3 px outside, on the face's outline
    constexpr float iconInsetFraction = 0.2f;
    constexpr float iconStroke = 1.7f;

    constexpr float activeDarkAlpha = 0.16f;
    constexpr float pressedDarkAlpha = 1.0f;
    constexpr float hoverDarkAlpha = 0.7f;
    constexpr float activeLightAlpha = 0.18f;
    constexpr float pressedLightAlpha = 0.12f;
    constexpr float hoverLightAlpha = 0.06f;
    constexpr float inversePressedAlpha = 0.22f;
    constexpr float inverseHoverAlpha = 0.12f;
    constexpr float inverseIdleIconAlpha = 0.8f;
} // namespace

IconButton::IconButton (juce::Path iconPath, juce::String help) : icon (std::move (iconPath))
{
    setHelp (*this, help);
    setTitle (help.upToFirstOccurrenceOf (":", false, false));
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (true);
    // A click leaves the keyboard focus where it was, so using the mouse doesn't bring up the
    // focus ring.
    setMouseClickGrabsKeyboardFocus (false);
}

void IconButton::setAvailable (bool isAvailable)
{
    available = isAvailable;
    repaint();
}

void IconButton::click()
{
    if (onClick && available && isEnabled())
        onClick();
}

void IconButton::mouseEnter (const juce::MouseEvent&)
{
    hover = isEnabled();
    repaint();
}

void IconButton::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void IconButton::mouseDown (const juce::MouseEvent&)
{
    pressed = isEnabled();
    repaint();
}

void IconButton::mouseUp (const juce::MouseEvent& e)
{
    // Cleared before the callback runs, so whatever onClick does already sees a released button.
    pressed = false;
    repaint();

    // Dragging off the button before letting go cancels the click.
    if (getLocalBounds().toFloat().contains (e.position))
        click();
}

void IconButton::enablementChanged()
{
    // Dropped on either change, so a button disabled in mid-press isn't left drawn as hovered or
    // pressed.
    hover = false;
    pressed = false;
    repaint();
}

bool IconButton::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::returnKey)
        return false;

    // Return counts as handled even when click() does nothing, so an unavailable button still
    // keeps the key from its parents.
    click();
    return true;
}

void IconButton::focusGained (FocusChangeType) { repaint(); }

void IconButton::focusLost (FocusChangeType) { repaint(); }

std::unique_ptr<juce::AccessibilityHandler> IconButton::createAccessibilityHandler()
{
    return pressHandler (*this, juce::AccessibilityRole::button,
                         [this]
                         {
        if (onClick && available)
            onClick();
    },
                         {});
}

void IconButton::paint (juce::Graphics& g)
{
    const auto& p = currentPalette();
    const bool lightSkin = p.skin == Skin::instrument;
    const auto face = getLocalBounds().toFloat().reduced (1.0f); // JUCE keeps the size at 0 or more
    juce::Colour iconColour;

    if (inverse && lightSkin)
    {
        if (hover)
        {
            g.setColour (juce::Colours::white.withAlpha (pressed ? inversePressedAlpha : inverseHoverAlpha));
            g.fillRoundedRectangle (face, cornerRadius);
        }
        iconColour = juce::Colours::white.withAlpha (hover ? 1.0f : inverseIdleIconAlpha);
    }
    else
    {
        // The active tint needs neither hover nor availability, and it wins over the hover and
        // pressed fills.
        if ((hover && available) || active)
        {
            juce::Colour fill;
            if (lightSkin)
                fill = active ? p.accentInk().withAlpha (activeLightAlpha)
                              : juce::Colours::black.withAlpha (pressed ? pressedLightAlpha : hoverLightAlpha);
            else
                fill = active ? p.accent.primary.withAlpha (activeDarkAlpha)
                              : p.control.withAlpha (pressed ? pressedDarkAlpha : hoverDarkAlpha);

            g.setColour (fill);
            g.fillRoundedRectangle (face, cornerRadius);
        }

        // Tested first, so an unavailable button is greyed even while it is active.
        if (! available)
            iconColour = p.textFaint;
        else if (! active)
            iconColour = hover ? p.text : p.textDim;
        else
            iconColour = lightSkin ? p.accentInk() : p.accent.primary;
    }

    if (hasKeyboardFocus (false))
        drawFocusRing (g, face.reduced (focusInset), cornerRadius);

    // The inset follows the height: a 28 px button has a 26 px face, loses 5.2 px on each side and
    // leaves 15.6 px for the icon.
    drawIcon (g, icon, face.reduced (face.getHeight() * iconInsetFraction), iconColour, iconStroke);
}
} // namespace varnel
