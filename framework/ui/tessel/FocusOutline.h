#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace varnel::tessel
{
/** While `component` has the keyboard focus: a rounded outline of its local bounds inset half a
    pixel, 1.5 px in pearlBright. Nothing otherwise. Message thread only. */
void drawFocusOutline (juce::Graphics& g, const juce::Component& component, float cornerRadius);
} // namespace varnel::tessel
