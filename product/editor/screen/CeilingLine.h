#pragma once

#include "product/editor/screen/ScreenGeometry.h"

#include <juce_graphics/juce_graphics.h>

namespace tarvo
{
/** The draggable ceiling line at `ceilingDb`: dashed across the plot, its bead near the right
    edge and its `tag` above the line's start; brighter and with a larger bead while `active`
    (hovered or dragged). Its extent is geometry.ceilingBounds(). Message thread only. */
void drawCeilingLine (juce::Graphics& g, const ScreenGeometry& geometry, float ceilingDb, const juce::String& tag,
                      bool active);
} // namespace tarvo
