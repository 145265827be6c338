/*
 * Paints the closed control from its bounds alone: the well first, then the chevron and the text
 * inside one padded content box, and the focus outline last so that nothing covers it. State such
 * as hover and enablement is read afresh on each paint.
 */
#include "product/editor/CompactDropdown.h"

#include "framework/ui/DrawingOps.h"
#include "framework/ui/Icons.h"
#include "framework/ui/Palette.h"
#include "framework/ui/tessel/FocusOutline.h"
#include "framework/ui/tessel/GlassWell.h"
#include "framework/ui/tessel/ValueText.h"

namespace tarvo
{
namespace
{
    constexpr float wellInset = 1.0f;
    constexpr float contentPadding = 5.6f;
    constexpr float chevronSize = 8.0f;
    constexpr float chevronThickness = 1.6f;
    constexpr float chevronAlpha = 0.8f;
    constexpr float hoverAlpha = 1.0f;
    constexpr float restingAlpha = 0.95f;
    constexpr float disabledAlpha = 0.4f;
    constexpr float focusCorner = 3.5f;
} // namespace

void CompactDropdown::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    varnel::tessel::drawGlassWell (g, b.reduced (wellInset), finish());

    // Disabled wins over hovered. The chevron multiplies this by its own alpha, so at rest it
    // shows at 0.8 x 0.95 = 0.76.
    const auto alpha = ! isEnabled() ? disabledAlpha : isHovered() ? hoverAlpha : restingAlpha;

    const auto left = b.getX() + wellInset + contentPadding;
    const auto top = b.getY() + wellInset;
    const auto contentWidth = juce::jmax (0.0f, b.getWidth() - 2.0f * wellInset - 2.0f * contentPadding);
    const auto contentHeight = juce::jmax (0.0f, b.getHeight() - 2.0f * wellInset);

    // The chevron at the right end of the content, vertically centred.
    const auto s = juce::jmin (contentWidth, chevronSize);
    // At a width of 60 the content runs from 6.6 to 53.4 and the chevron starts at 45.4, leaving
    // 38.8 for the text. Content narrower than the chevron keeps it centred on what is left.
    const juce::Rectangle<float> chevronArea (left + contentWidth - s + (s - chevronSize) / 2.0f,
                                              top + (contentHeight - chevronSize) / 2.0f, chevronSize, chevronSize);
    varnel::drawIcon (g, varnel::chevronIcon(), chevronArea, varnel::tessel::pearl.withAlpha (chevronAlpha * alpha),
                      chevronThickness);

    const auto text = getText ? getText().toUpperCase() : juce::String();
    varnel::tessel::drawValueText (g, { left, top, contentWidth - s, contentHeight }, text, textSize, {}, alpha,
                                   juce::Justification::centredLeft, varnel::tessel::pearlBright);

    varnel::tessel::drawFocusOutline (g, *this, focusCorner);
}
} // namespace tarvo
