#pragma once

#include <juce_graphics/juce_graphics.h>

namespace halvex::test
{
/** The pixels of a top-level window as the display shows them, children included (GDI, from the
    window's own device context), in physical pixels. A plug-in's editor lives in the plug-in's own
    JUCE copy, so a host-side component snapshot would not show it. */
juce::Image grabWindow (void* nativeWindowHandle);
} // namespace halvex::test
