/*
 * Paints the switch in layers: the well, the raised key under the selected segment, the labels,
 * then the focus outline. Segment geometry is worked out from the bounds on each paint, while the
 * selected index comes from the base class.
 */
#include "product/editor/CompactSegments.h"

#include "framework/ui/DrawingOps.h"
#include "framework/ui/Fonts.h"
#include "framework/ui/tessel/FocusOutline.h"
#include "framework/ui/tessel/GlassWell.h"

#include <cmath>

namespace tarvo
{
namespace
{
    constexpr float wellInset = 1.0f;
    constexpr float segmentInset = 2.4f;
    constexpr float keyCorner = 2.0f;
    constexpr float keyShadowAlpha = 0.7f;
    constexpr int keyShadowRadius = 3;
    const juce::Point<int> keyShadowOffset { 0, 1 };
    const juce::Colour keyTop { juce::Colours::white };
    const juce::Colour keyAt55 { 0xFFE2E2E6 };
    const juce::Colour keyBottom { 0xFFB3B3BA };
    constexpr float keyHighlightDrop = 0.7f;
    constexpr float keyHighlightInset = 2.0f;
    constexpr float keyHighlightAlpha = 0.9f;
    constexpr float labelHeight = 10.0f;
    constexpr int labelWeight = 3;
    const juce::Colour selectedLabel { 0xFF1C1C20 };
    const juce::Colour restingLabel { 0xFFC8C8D0 };
    constexpr float restingLabelAlpha = 0.8f;
    constexpr float focusCorner = 3.5f;
} // namespace

// The labels go to the base and into a copy here. Paint matches the base's selected index against
// this copy, so both must hold the same list in the same order.
CompactSegments::CompactSegments (const juce::StringArray& labels, const juce::String& title)
    : varnel::tessel::SegmentSwitch (labels, title), segmentLabels (labels)
{}

void CompactSegments::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    varnel::tessel::drawGlassWell (g, b.reduced (wellInset), finish());

    // At least 1, so that an empty list does not divide by zero below.
    const auto n = juce::jmax (segmentLabels.size(), 1);
    // Both insets come off each side: a width of 100 with three segments gives (100 - 6.8) / 3,
    // about 31.07 each.
    const auto sw = juce::jmax (0.0f, (b.getWidth() - 2.0f * (wellInset + segmentInset)) / (float) n);
    const auto sh = juce::jmax (0.0f, b.getHeight() - 2.0f * (wellInset + segmentInset));
    const auto t = b.getY() + wellInset + segmentInset;
    const auto l = b.getX() + wellInset + segmentInset;
    const auto segment = [&] (int i) { return juce::Rectangle<float> (l + (float) i * sw, t, sw, sh); };
    const auto selected = getSelectedIndex();

    // An index outside the labels draws no key, and then all labels take the resting colour.
    if (juce::isPositiveAndBelow (selected, segmentLabels.size()))
    {
        const auto key = segment (selected);
        juce::Path shape;
        shape.addRoundedRectangle (key, keyCorner);
        juce::DropShadow (juce::Colours::black.withAlpha (keyShadowAlpha), keyShadowRadius, keyShadowOffset)
            .drawForPath (g, shape);

        // Equal x values make the gradient vertical, and it spans exactly the key's height.
        juce::ColourGradient face (keyTop, 0.0f, t, keyBottom, 0.0f, t + sh, false);
        face.addColour (0.55, keyAt55);
        g.setGradientFill (face);
        g.fillPath (shape);

        g.setColour (juce::Colours::white.withAlpha (keyHighlightAlpha));
        // Rounded so that the one-unit line fills a single row instead of blurring over two: with
        // the bounds at 0, 3.4 + 0.7 becomes 4.
        g.fillRect (juce::Rectangle<float> (key.getX() + keyHighlightInset, std::round (t + keyHighlightDrop),
                                            juce::jmax (0.0f, key.getWidth() - 2.0f * keyHighlightInset), 1.0f));
    }

    g.setFont (varnel::fonts::control (labelHeight, labelWeight).withExtraKerningFactor (0.0f));
    for (int i = 0; i < segmentLabels.size(); ++i)
    {
        g.setColour (i == selected ? selectedLabel : restingLabel.withAlpha (restingLabelAlpha));
        varnel::drawTextFitted (g, segmentLabels[i], segment (i), juce::Justification::centred, true);
    }

    varnel::tessel::drawFocusOutline (g, *this, focusCorner);
}
} // namespace tarvo
