#pragma once

#include "framework/ui/tessel/Finish.h"

#include <juce_graphics/juce_graphics.h>

namespace varnel::tessel
{
/** The recessed glass well behind values, dropdowns and segment switches: a dark rim, a vertical
    gradient face, an inner shadow (from the shadow cache, named "glass"), a faint gloss and a glint
    under the bottom edge. Message thread only. */
void drawGlassWell (juce::Graphics& g, juce::Rectangle<float> r, Finish finish);
} // namespace varnel::tessel
