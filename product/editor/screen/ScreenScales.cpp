/*
 * Paints the still parts of the meter screen from a ScreenGeometry that turns levels into heights,
 * and keeps no state between calls. drawScreenScales works back to front, so the grids, ticks and
 * captions land on top of the background. Most label boxes are constants relative to a line, a
 * tick or the plot's right edge, and are translated into place when drawn. The gradient functions
 * only build a fill for their caller, while the output shade and the LUFS scale are separate
 * passes.
 */
#include "product/editor/screen/ScreenScales.h"

#include "framework/ui/Palette.h"
#include "product/editor/screen/ScreenDrawing.h"
#include "product/editor/screen/ScreenText.h"

#include <cmath>

namespace tarvo
{
namespace
{
    using varnel::tessel::pearl;

    const juce::Colour outputAreaColour { 225, 225, 232 };
    const juce::Colour reductionAreaColour { 240, 240, 244 };
    const juce::Colour axisColour { 237, 237, 241 };
    constexpr float reductionFadeDepth = 0.67f; ///< of the range: where the lane's fill has faded

    // The peak scale: dotted lines every 6 dB, ending short of the lane's tick labels, and their
    // labels left of the plot.
    constexpr float gridDb[] = { 0.0f, -6.0f, -12.0f, -18.0f, -24.0f };
    constexpr float gridEndFromRight = 40.0f;
    // Reaches 9 units above and below the line, so the text centres on it.
    const juce::Rectangle<float> peakLabel { 6.0f, -9.0f, 34.0f, 18.0f }; ///< y from the line
    const juce::Rectangle<float> peakUnitCaption { 8.0f, 154.0f, 40.0f, 16.0f };

    // Time: six divisions of the plot, down to above the screen's bottom.
    constexpr int timeDivisions = 6;
    constexpr float timeGridFromBottom = 30.0f;

    // Ticks at the plot's right edge (lane and LUFS scale), with their labels left of them.
    constexpr float tickFromRight = 8.0f, tickLength = 6.0f, tickThickness = 1.0f;
    // Ends at R - 12, which leaves 4 units before the tick starts at R - 8.
    const juce::Rectangle<float> laneTickLabel { -56.0f, -7.0f, 44.0f, 16.0f }; ///< from (R, tick y)
    const juce::Rectangle<float> lufsTickLabel { -44.0f, -7.0f, 32.0f, 16.0f }; ///< from (R, tick y)
    const juce::Rectangle<float> lufsCaption { -44.0f, -26.0f, 37.0f, 14.0f };  ///< from (R, y of the top)
    constexpr float laneTickFractions[] = { 0.25f, 0.5f, 0.75f, 1.0f };
    constexpr int lufsTicks[] = { -10, -14, -18 };
    constexpr float lufsBoxCorner = 4.0f;

    // The captions left of the lane, above and below the range switch.
    const juce::Rectangle<float> laneCaption { 8.0f, 15.0f, 30.0f, 18.0f };
    const juce::Rectangle<float> rangeCaption { 5.0f, 64.0f, 38.0f, 14.0f };

    // Covers right - 8 to right - 2. The y is the tick's top edge, not its centre.
    void drawTick (juce::Graphics& g, float right, float y, float alpha)
    {
        g.setColour (pearl.withAlpha (alpha));
        g.fillRect (juce::Rectangle<float> (right - tickFromRight, y, tickLength, tickThickness));
    }

    void drawPeakScale (juce::Graphics& g, const ScreenGeometry& geometry)
    {
        const auto right = geometry.right();
        for (auto dB : gridDb)
        {
            // Rounding, then adding a half, centres the line within a unit row: 100.3 becomes
            // 100.5. Without it the line's sharpness would vary with the geometry.
            const auto y = std::round (geometry.peakY (dB)) + 0.5f;
            drawGridLine (g, { ScreenGeometry::plotLeft, y, right - gridEndFromRight, y }, 0.08f);
        }

        // Starts at 1 and stops before 6, so the five lines fall between the plot's edges and none
        // lies on them.
        for (int i = 1; i < timeDivisions; ++i)
        {
            const auto x = std::round ((float) i * (right - ScreenGeometry::plotLeft) / (float) timeDivisions
                                       + ScreenGeometry::plotLeft)
                           + 0.5f;
            drawGridLine (g, { x, ScreenGeometry::laneTop, x, geometry.height - timeGridFromBottom }, 0.07f);
        }

        // The labels take the unrounded height, so a line sits at most one unit below its label's
        // centre. The cast to int loses nothing as long as gridDb holds whole numbers.
        for (auto dB : gridDb)
            drawRoleText (g, withTrueMinus (juce::String ((int) dB)), peakLabel.translated (0.0f, geometry.peakY (dB)),
                          0.55f, 14.0f, juce::Justification::centredLeft, 2);

        drawRoleText (g, "dBFS", peakUnitCaption, 0.45f, 12.0f, juce::Justification::centredLeft, 2);
    }

    void drawLaneScale (juce::Graphics& g, const ScreenGeometry& geometry, float rangeDb)
    {
        const auto right = geometry.right();
        g.setColour (pearl.withAlpha (0.3f));
        g.fillRect (juce::Rectangle<float> (ScreenGeometry::plotLeft, ScreenGeometry::laneTop,
                                            right - ScreenGeometry::plotLeft, 1.0f));

        // The axis fills the unit just left of plotLeft, so it stays out of the plot's own
        // columns.
        g.setColour (axisColour.withAlpha (0.06f));
        g.fillRect (juce::Rectangle<float> (ScreenGeometry::plotLeft - 1.0f, 0.0f, 1.0f, geometry.height));

        for (auto fraction : laneTickFractions)
        {
            // Ticks follow the range: 12 dB gives 3, 6, 9 and 12, while 6 dB gives 1.5, 3, 4.5 and
            // 6. Depths are positive here, but reductionY takes reduction as a negative level,
            // hence the sign change.
            const auto tick = rangeDb * fraction;
            const auto y = ScreenGeometry::reductionY (-tick, rangeDb);
            drawTick (g, right, y, 0.45f);
            drawRoleText (g, formatLaneTick (tick), laneTickLabel.translated (right, y), 0.45f, 12.0f,
                          juce::Justification::centredRight, 2);
        }
    }
} // namespace

void drawScreenScales (juce::Graphics& g, const ScreenGeometry& geometry, float rangeDb)
{
    drawScreenBackground (g, { 0.0f, 0.0f, geometry.width, geometry.height });
    drawPeakScale (g, geometry);
    drawLaneScale (g, geometry, rangeDb);
    drawEdgeLine (g, geometry.width - 1.0f, 0.0f, geometry.height);

    drawRoleText (g, "GR", laneCaption, 0.6f, 13.0f, juce::Justification::centredLeft, 3);
    drawRoleText (g, "range", rangeCaption, 0.5f, 11.0f, juce::Justification::centred, 2);
}

juce::ColourGradient outputAreaGradient (const ScreenGeometry& geometry)
{
    // Both ends share x = 0, so the colour varies only down the screen.
    return juce::ColourGradient (outputAreaColour.withAlpha (0.3f), 0.0f, geometry.peakY (0.0f),
                                 outputAreaColour.withAlpha (0.05f), 0.0f, geometry.height, false);
}

juce::ColourGradient reductionAreaGradient (float rangeDb)
{
    // For a 12 dB range the fade ends at the height of -8.04 dB. Beneath that the gradient holds
    // its last colour, so the fill stays at 0.05 alpha instead of vanishing.
    const auto fadedAt = ScreenGeometry::reductionY (-reductionFadeDepth * rangeDb, rangeDb);
    return juce::ColourGradient (reductionAreaColour.withAlpha (0.2f), 0.0f, ScreenGeometry::laneTop,
                                 reductionAreaColour.withAlpha (0.05f), 0.0f, fadedAt, false);
}

void drawOutputShade (juce::Graphics& g, const ScreenGeometry& geometry)
{
    // The gradient remains the context's fill afterwards, so later drawing has to set its own
    // colour.
    g.setGradientFill (outputAreaGradient (geometry));
    g.fillRect (geometry.outputArea());
}

void drawLufsScale (juce::Graphics& g, const ScreenGeometry& geometry)
{
    const auto right = geometry.right();
    const auto box = geometry.lufsScaleBox();

    // The dark box goes down first, because the ticks and numbers are painted over it.
    g.setColour (juce::Colours::black.withAlpha (0.8f));
    g.fillRoundedRectangle (box, lufsBoxCorner);

    for (auto lufs : lufsTicks)
    {
        const auto y = geometry.loudnessY ((float) lufs);
        drawTick (g, right, y, 0.6f);
        drawRoleText (g, withTrueMinus (juce::String (lufs)), lufsTickLabel.translated (right, y), 0.7f, 11.5f,
                      juce::Justification::centredRight, 2);
    }

    drawRoleText (g, "LUFS", lufsCaption.translated (right, geometry.lufsScaleTop()), 0.6f, 11.0f,
                  juce::Justification::centredRight, 3);
}
} // namespace tarvo
