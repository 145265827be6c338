/*
 * Lets the user pick one of a fixed list of decibel ranges by menu or arrow keys. The range itself
 * lives behind the getRange and setRange hooks; here it is turned into the nearest list index,
 * which the drawn number, the menu tick, the key steps and the accessibility text share. Changes
 * go out through setRange, followed by a repaint that reads the value back. Hover is the one piece
 * of state this code sets itself.
 */
#include "framework/ui/tessel/GrRangeSwitch.h"

#include "framework/ui/DrawingOps.h"
#include "framework/ui/Fonts.h"
#include "framework/ui/Help.h"
#include "framework/ui/Palette.h"
#include "framework/ui/tessel/FocusOutline.h"
#include "framework/ui/tessel/PressHandler.h"
#include "framework/ui/tessel/TextValue.h"

#include <cmath>

namespace varnel::tessel
{
namespace
{
    constexpr int rangeCount = (int) GrRangeSwitch::ranges.size();
    constexpr float corner = 4.0f;
    constexpr float backgroundAlpha = 0.6f;
    constexpr float outlineHoverAlpha = 0.5f;
    constexpr float outlineAlpha = 0.3f;
    constexpr float textHeight = 13.0f;
    constexpr int textWeight = 3;
    constexpr float textAlpha = 0.9f;
    constexpr float textWidth = 28.0f;
    constexpr float triangleAlpha = 0.6f;
    // The menu triangle, from the right edge and the vertical middle.
    constexpr float triangleLeft = 12.0f;
    constexpr float triangleRight = 4.0f;
    constexpr float triangleTipX = 8.0f;
    constexpr float triangleTop = 2.0f;
    constexpr float triangleTipY = 3.0f;
} // namespace

GrRangeSwitch::GrRangeSwitch()
{
    setTitle ("Gain reduction range");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (true);
    // A click opens the menu but leaves the keyboard focus where it was.
    setMouseClickGrabsKeyboardFocus (false);
    setHelp (*this, "GR range: how many dB the gain reduction lane shows. Click to choose 6 / 12 / 24 / 48 dB");
}

juce::String GrRangeSwitch::rangeText (float range) { return juce::String (juce::roundToInt (range)) + " dB"; }

// Maps any range to a valid index, so a value between two entries still has something to show. The
// comparison is strict, so a tie goes to the earlier entry: with 12 and 24 in the list, 18 gives
// 12.
int GrRangeSwitch::currentIndex() const
{
    const auto range = getRange ? getRange() : rangeWithoutHook;

    int nearest = 0;
    for (int i = 1; i < rangeCount; ++i)
        if (std::abs (range - ranges[(size_t) i]) < std::abs (range - ranges[(size_t) nearest]))
            nearest = i;

    return nearest;
}

void GrRangeSwitch::step (int direction)
{
    // Wraps around at both ends. The remainder of a negative number is negative in C++, so the
    // count is added before the second remainder: with four ranges, index 0 and direction -1 give
    // -1, then 3, the last one.
    const auto next = ((currentIndex() + direction) % rangeCount + rangeCount) % rangeCount;
    if (setRange)
        setRange (ranges[(size_t) next]);

    repaint();
}

// The tick is fixed when the menu is built and doesn't follow later changes while it is open.
juce::PopupMenu GrRangeSwitch::createMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("GR range");

    const auto current = currentIndex();
    for (int i = 0; i < rangeCount; ++i)
    {
        const auto range = ranges[(size_t) i];
        juce::PopupMenu::Item item (rangeText (range));
        item.setTicked (i == current)
            .setAction (
                [range, target = SafePointer<GrRangeSwitch> (this)]
                {
            if (target == nullptr || ! target->setRange)
                return;

            target->setRange (range);
            target->repaint();
            });
        menu.addItem (std::move (item));
    }

    return menu;
}

void GrRangeSwitch::showMenu() { createMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this)); }

void GrRangeSwitch::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void GrRangeSwitch::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void GrRangeSwitch::mouseDown (const juce::MouseEvent&) { showMenu(); }

bool GrRangeSwitch::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::returnKey || key == juce::KeyPress::spaceKey)
        showMenu();
    else if (key == juce::KeyPress::leftKey || key == juce::KeyPress::downKey)
        step (-1);
    else if (key == juce::KeyPress::upKey || key == juce::KeyPress::rightKey)
        step (1);
    else
        return false;

    return true;
}

void GrRangeSwitch::focusGained (FocusChangeType) { repaint(); }

void GrRangeSwitch::focusLost (FocusChangeType) { repaint(); }

void GrRangeSwitch::paint (juce::Graphics& g)
{
    const auto r = insetHalfPixel (getLocalBounds().toFloat());

    g.setColour (juce::Colours::black.withAlpha (backgroundAlpha));
    g.fillRoundedRectangle (r, corner);

    g.setColour (pearl.withAlpha (hover ? outlineHoverAlpha : outlineAlpha));
    g.drawRoundedRectangle (r, corner, 1.0f);

    g.setFont (fonts::value (textHeight, textWeight));
    g.setColour (pearl.withAlpha (textAlpha));
    // Draws the nearest listed range without its unit, not the raw value from the hook.
    drawTextFitted (g, juce::String (juce::roundToInt (ranges[(size_t) currentIndex()])),
                    { r.getX(), r.getY(), textWidth, r.getHeight() }, juce::Justification::centred, true);

    const auto right = r.getRight();
    const auto mid = r.getCentreY();
    juce::Path triangle;
    // Measured from the right edge, this is a downward triangle 8 px wide and 5 px high.
    triangle.addTriangle (right - triangleLeft, mid - triangleTop, right - triangleRight, mid - triangleTop,
                          right - triangleTipX, mid + triangleTipY);
    g.setColour (pearl.withAlpha (triangleAlpha));
    g.fillPath (triangle);

    drawFocusOutline (g, *this, corner);
}

std::unique_ptr<juce::AccessibilityHandler> GrRangeSwitch::createAccessibilityHandler()
{
    // The spoken value uses the same index as the drawn number but adds the unit, which paint
    // leaves out.
    return std::make_unique<PressHandler> (
        *this, juce::AccessibilityRole::comboBox, [this] { showMenu(); }, std::function<juce::AccessibleState()>(),
        std::make_unique<TextValue> ([this] { return rangeText (ranges[(size_t) currentIndex()]); }));
}
} // namespace varnel::tessel
