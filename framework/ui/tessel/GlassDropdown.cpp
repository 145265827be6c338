/*
 * Shows the current choice in a glass well and opens a popup menu or steps through the choices on
 * input. The component stores nothing but the hover flag: text, icon, finish, index and count are
 * fetched through the hooks when needed, and a new choice goes out through onSelect. Mouse, Return
 * and the accessibility press all end in showMenu, while the arrow keys go through stepBy.
 */
#include "framework/ui/tessel/GlassDropdown.h"

#include "framework/ui/DrawingOps.h"
#include "framework/ui/Fonts.h"
#include "framework/ui/Icons.h"
#include "framework/ui/Palette.h"
#include "framework/ui/tessel/FocusOutline.h"
#include "framework/ui/tessel/GlassWell.h"
#include "framework/ui/tessel/PressHandler.h"
#include "framework/ui/tessel/TextValue.h"

namespace varnel::tessel
{
namespace
{
    constexpr float wellInset = 1.0f;
    constexpr float contentPadding = 6.0f;
    constexpr float chevronSize = 8.0f;
    constexpr float chevronThickness = 1.6f;
    constexpr float chevronAlpha = 0.8f;
    constexpr float iconGap = 4.0f;
    constexpr float iconWidthOfHeight = 0.5f;
    constexpr float textHeight = 11.0f;
    constexpr int textWeight = 3;
    constexpr float restingAlpha = 0.85f;
    constexpr float hoverAlpha = 1.0f;
    constexpr float disabledAlpha = 0.4f;
    constexpr float focusCorner = 3.5f;
} // namespace

GlassDropdown::GlassDropdown()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);
}

void GlassDropdown::showMenu()
{
    if (! isEnabled() || ! buildMenu)
        return;

    juce::PopupMenu menu;
    buildMenu (menu);
    // The call returns at once, before anything is chosen, so the result has to arrive through the
    // actions that buildMenu attached to the items.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMinimumWidth (getWidth()));
}

void GlassDropdown::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void GlassDropdown::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void GlassDropdown::mouseDown (const juce::MouseEvent&) { showMenu(); }

bool GlassDropdown::keyPressed (const juce::KeyPress& key)
{
    if (! isEnabled())
        return false;

    if (key == juce::KeyPress::returnKey)
    {
        showMenu();
        return true;
    }

    if (key == juce::KeyPress::leftKey || key == juce::KeyPress::upKey)
        return stepBy (-1);

    if (key == juce::KeyPress::rightKey || key == juce::KeyPress::downKey)
        return stepBy (1);

    return false;
}

// Returns whether the key was used, not whether the index moved. With three choices at index 2, a
// step of 1 is limited from 3 back to 2, so onSelect isn't called but the result is true. The
// inner jmax keeps the upper limit at 0 when there are no choices.
bool GlassDropdown::stepBy (int step)
{
    if (! getIndex || ! getCount || ! onSelect)
        return false;

    const auto current = getIndex();
    const auto next = juce::jlimit (0, juce::jmax (getCount() - 1, 0), current + step);

    // At either end the key is still taken, so it doesn't move the focus elsewhere.
    if (next != current)
        onSelect (next);

    return true;
}

void GlassDropdown::focusGained (FocusChangeType) { repaint(); }

void GlassDropdown::focusLost (FocusChangeType) { repaint(); }

void GlassDropdown::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    // The inset leaves room for the rim, which drawGlassWell paints 1 px outside the rectangle it
    // is given.
    drawGlassWell (g, bounds.reduced (wellInset), finish());

    const auto alpha = ! isEnabled() ? disabledAlpha : hover ? hoverAlpha : restingAlpha;
    auto content = bounds.reduced (contentPadding, 0.0f);

    // The content is cut up in order: chevron from the right, then the optional icon from the
    // left, and the text gets what remains.
    const auto chevronArea = content.removeFromRight (chevronSize).withSizeKeepingCentre (chevronSize, chevronSize);
    drawIcon (g, chevronIcon(), chevronArea, pearl.withAlpha (chevronAlpha * alpha), chevronThickness);

    if (getIcon)
    {
        juce::Path icon;
        getIcon (icon);
        // In a dropdown 20 px high the icon gets a strip 10 px wide and is drawn in a 10 x 10
        // square at its middle.
        const auto iconArea = content.removeFromLeft (content.getHeight() * iconWidthOfHeight);
        drawIcon (g, icon, iconArea.withSizeKeepingCentre (iconArea.getWidth(), iconArea.getWidth()),
                  pearl.withAlpha (alpha), chevronThickness);
        content.removeFromLeft (iconGap);
    }

    g.setFont (fonts::control (textHeight, textWeight));
    g.setColour (pearlBright.withAlpha (alpha));
    drawTextFitted (g, getText ? getText() : juce::String(), content.withTrimmedRight (iconGap),
                    juce::Justification::centredLeft, true);

    drawFocusOutline (g, *this, focusCorner);
}

std::unique_ptr<juce::AccessibilityHandler> GlassDropdown::createAccessibilityHandler()
{
    // The text is read through the hook on each request, so a screen reader gets the same string
    // that paint draws.
    return std::make_unique<PressHandler> (
        *this, juce::AccessibilityRole::comboBox, [this] { showMenu(); }, std::function<juce::AccessibleState()>(),
        std::make_unique<TextValue> ([this] { return getText ? getText() : juce::String(); }));
}
} // namespace varnel::tessel
