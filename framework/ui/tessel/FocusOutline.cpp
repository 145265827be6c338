#include "framework/ui/tessel/FocusOutline.h"

#include "framework/ui/Palette.h"

namespace varnel::tessel
{
namespace
{
    constexpr float outlineThickness = 1.5f;
}

void drawFocusOutline (juce::Graphics& g, const juce::Component& component, float cornerRadius)
{
    if (! component.hasKeyboardFocus (false))
        return;

    const auto bounds = component.getLocalBounds().toFloat();
    g.setColour (pearlBright);
    g.drawRoundedRectangle ({ bounds.getX() + 0.5f, bounds.getY() + 0.5f, juce::jmax (bounds.getWidth() - 1.0f, 0.0f),
                              juce::jmax (bounds.getHeight() - 1.0f, 0.0f) },
                            cornerRadius, outlineThickness);
}
} // namespace varnel::tessel
