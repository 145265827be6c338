#pragma once

#include "product/editor/screen/ScreenGeometry.h"

#include <juce_graphics/juce_graphics.h>

/** The meter screen's scales and shading: what lies under the traces and does not move (the
    background, the grids, the peak scale, the gain-reduction lane's ticks and the captions), the
    gradients of the output area and the lane, and the LUFS scale shown while hovering. Message
    thread only; they paint in screen units on any context. */
namespace tarvo
{
/** The static layer: background, grids, scales and captions for a lane of `rangeDb`. */
void drawScreenScales (juce::Graphics& g, const ScreenGeometry& geometry, float rangeDb);

/** The output area's gradient, from 0 dB down to the screen's bottom. */
juce::ColourGradient outputAreaGradient (const ScreenGeometry& geometry);

/** The lane's gradient, from its top to where its fill has faded in a lane of `rangeDb`. */
juce::ColourGradient reductionAreaGradient (float rangeDb);

/** The output area's gradient over the whole plot below the peak scale's top. */
void drawOutputShade (juce::Graphics& g, const ScreenGeometry& geometry);

/** The LUFS scale box (geometry.lufsScaleBox()) with its ticks at -10, -14 and -18 LUFS. */
void drawLufsScale (juce::Graphics& g, const ScreenGeometry& geometry);
} // namespace tarvo
