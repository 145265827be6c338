#pragma once

#include <juce_graphics/juce_graphics.h>

namespace halvex::test
{
/** The pixels of an area of the screen as the display shows them (GDI from the screen's device
    context; under Wine that reads the X server), in physical pixels. A plug-in's editor lives in
    the plug-in's own JUCE copy, so a host-side component snapshot would not show it. */
juce::Image grabScreenArea (juce::Rectangle<int> area);
} // namespace halvex::test
