/*
 * Draws the keyboard focus ring that custom-painted components put on top of themselves.
 */
#include "framework/ui/tessel/FocusOutline.h"

#include "framework/ui/DrawingOps.h"
#include "framework/ui/Palette.h"

namespace varnel::tessel
{
namespace
{
    constexpr float outlineThickness = 1.5f;
}

void drawFocusOutline (juce::Graphics& g, const juce::Component& component, float cornerRadius)
{
    // With false the component itself must hold the focus; a focused child doesn't count.
    if (! component.hasKeyboardFocus (false))
        return;

    g.setColour (pearlBright);
    g.drawRoundedRectangle (insetHalfPixel (component.getLocalBounds().toFloat()), cornerRadius, outlineThickness);
}
} // namespace varnel::tessel
