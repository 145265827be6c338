/*
 * Draws the two readout boxes from texts that are already formatted. Both draw the frame first,
 * then labels, values and units through small helpers that each set their own font and colour, so
 * no drawing state has to carry over between them. Only x follows the box's area: text baselines
 * and dividers sit at fixed screen heights, so an area with another top would move the frame
 * alone.
 */
#include "product/editor/screen/ReadoutBoxes.h"

#include "framework/ui/DrawingOps.h"
#include "framework/ui/Fonts.h"
#include "framework/ui/Palette.h"

#include <cmath>

namespace tarvo
{
namespace
{
    using varnel::tessel::pearl;

    constexpr float boxCorner = 6.0f;
    constexpr float boxFillAlpha = 0.88f;
    constexpr float labelBaseline = 143.0f; ///< screen y, as the boxes' top is fixed
    constexpr float valueBaseline = 146.0f;
    constexpr float labelHeight = 11.0f;
    constexpr float bigValueHeight = 24.0f, smallValueHeight = 17.0f;
    constexpr float unitGap = 4.0f; ///< between a value and its unit

    // The GR box: its label, then its value from a fixed place.
    constexpr float grLabelX = 10.0f, grValueX = 34.0f; ///< from the box's left

    // The loudness box's cells from its left; a divider stands this far left of each cell but
    // the first, over part of the box's height.
    constexpr float cellLeft[] = { 12.0f, 148.0f, 242.0f, 346.0f };
    constexpr float dividerBeforeCell = 10.0f;
    constexpr float dividerTop = 128.0f, dividerHeight = 20.0f; ///< screen y
    /** A value starts past its label, allowing at least this much per label character. */
    constexpr float minLabelCharWidth = 6.4f;
    constexpr float labelToValue = 8.0f;

    void drawBoxFrame (juce::Graphics& g, juce::Rectangle<float> area, float borderAlpha)
    {
        g.setColour (juce::Colours::black.withAlpha (boxFillAlpha));
        g.fillRoundedRectangle (area, boxCorner);
        g.setColour (pearl.withAlpha (borderAlpha));
        // A line one unit wide is centred on its path: moved in by half a unit, it covers the
        // box's outermost unit and stays inside the area.
        g.drawRoundedRectangle (area.getX() + 0.5f, area.getY() + 0.5f, area.getWidth() - 1.0f, area.getHeight() - 1.0f,
                                boxCorner, 1.0f);
    }

    void drawLabel (juce::Graphics& g, const juce::Font& font, const juce::String& label, float x)
    {
        g.setFont (font);
        g.setColour (pearl.withAlpha (0.55f));
        varnel::drawSingleLine (g, label, std::round (x), labelBaseline, juce::Justification::left);
    }

    void drawValue (juce::Graphics& g, const juce::Font& font, const juce::String& value, float x)
    {
        g.setFont (font);
        g.setColour (pearl.withAlpha (0.95f));
        varnel::drawSingleLine (g, value, x, valueBaseline, juce::Justification::left);
    }

    // Set in the label's height but on the value's baseline, so that value and unit read as one
    // line.
    void drawUnit (juce::Graphics& g, const juce::String& unit, float x)
    {
        g.setFont (varnel::fonts::label (labelHeight, 2));
        g.setColour (pearl.withAlpha (0.5f));
        varnel::drawSingleLine (g, unit, x, valueBaseline, juce::Justification::left);
    }

    void drawLoudnessCell (juce::Graphics& g, float cellX, const juce::String& label, const juce::String& value,
                           const juce::String& unit, bool big)
    {
        const auto labelFont = varnel::fonts::label (labelHeight, 3);
        drawLabel (g, labelFont, label, cellX);

        // The larger width wins. INT takes at least 3 x 6.4 = 19.2, so in a box at x = 0 its value
        // starts no further left than 12 + 19.2 + 8 = 39.2, which is drawn at 39.
        const auto vx = cellX
                        + juce::jmax (labelFont.getStringWidthFloat (label), (float) label.length() * minLabelCharWidth)
                        + labelToValue;
        const auto valueFont = varnel::fonts::value (big ? bigValueHeight : smallValueHeight, 3);
        drawValue (g, valueFont, value, std::round (vx));

        // The value is measured in the font it was drawn in, so the unit moves along with the
        // text's width.
        if (unit.isNotEmpty())
            drawUnit (g, unit, std::round (valueFont.getStringWidthFloat (value) + vx + unitGap));
    }
} // namespace

void drawGrBox (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text)
{
    const auto x = area.getX();
    drawBoxFrame (g, area, 0.16f);
    drawLabel (g, varnel::fonts::label (labelHeight, 3), "GR", x + grLabelX);

    const auto valueFont = varnel::fonts::value (bigValueHeight, 3);
    const auto valueX = std::round (x + grValueX);
    drawValue (g, valueFont, text, valueX);
    // With the box at x = 100 and a text 30.4 wide, the unit stands at 134 + 30 + 4 = 168.
    // Rounding the width by itself keeps that sum whole.
    drawUnit (g, "dB", valueX + std::round (valueFont.getStringWidthFloat (text)) + unitGap);
}

void drawLoudnessBox (juce::Graphics& g, juce::Rectangle<float> area, const LoudnessTexts& texts, bool hovered)
{
    const auto x = area.getX();
    drawBoxFrame (g, area, hovered ? 0.3f : 0.16f);

    // The loop starts at 1, as the first cell has no divider; the others stand 138, 232 and 336
    // from the box's left.
    g.setColour (pearl.withAlpha (0.14f));
    for (size_t i = 1; i < std::size (cellLeft); ++i)
        g.fillRect (juce::Rectangle<float> (x + (cellLeft[i] - dividerBeforeCell), dividerTop, 1.0f, dividerHeight));

    // Empty texts get a dash so that no label stands without a value; the range shows 0.0 instead.
    const auto orDash = [] (const juce::String& text) { return text.isEmpty() ? juce::String ("-") : text; };
    drawLoudnessCell (g, x + cellLeft[0], "INT", orDash (texts.integrated), "LUFS", true);
    drawLoudnessCell (g, x + cellLeft[1], "MOM", orDash (texts.momentary), {}, false);
    drawLoudnessCell (g, x + cellLeft[2], "SHORT", orDash (texts.shortTerm), {}, false);
    drawLoudnessCell (g, x + cellLeft[3], "LRA", texts.range.isEmpty() ? juce::String ("0.0") : texts.range, "LU",
                      false);
}
} // namespace tarvo
