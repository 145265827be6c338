/*
 * Draws the ceiling line in layers: the dashed line, then its bead, then the tag's dark box with
 * the text on top. All positions come from ScreenGeometry, and the active flag only changes
 * brightness and the bead.
 */
#include "product/editor/screen/CeilingLine.h"

#include "product/editor/screen/ScreenDrawing.h"

namespace tarvo
{
namespace
{
    constexpr float dash = 6.0f, gap = 4.0f;
    constexpr float tagCorner = 4.0f;
    constexpr float tagFillAlpha = 0.8f;
    constexpr float tagTextHeight = 13.0f;
} // namespace

void drawCeilingLine (juce::Graphics& g, const ScreenGeometry& geometry, float ceilingDb, const juce::String& tag,
                      bool active)
{
    const auto y = geometry.ceilingY (ceilingDb);

    drawDashedLine (g, geometry.ceilingLine (ceilingDb), active ? 0.95f : 0.8f, dash, gap);
    drawHandle (g, geometry.ceilingBead (ceilingDb), ScreenGeometry::beadSize, active);

    g.setColour (juce::Colours::black.withAlpha (tagFillAlpha));
    // The tag's box and text are laid out relative to the line, so both are shifted by the same y
    // and move with it.
    g.fillRoundedRectangle (ScreenGeometry::ceilingTagBox().translated (0.0f, y), tagCorner);
    drawRoleText (g, tag, ScreenGeometry::ceilingTagText().translated (0.0f, y), active ? 0.95f : 0.85f, tagTextHeight,
                  juce::Justification::centredLeft, 3);
}
} // namespace tarvo
