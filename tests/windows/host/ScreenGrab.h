#pragma once

#include <juce_graphics/juce_graphics.h>

namespace halvex::test
{
/** The pixels of a top-level window as the display shows them, children included (GDI, from the
    window's own device context), in physical pixels. A plug-in's editor lives in the plug-in's own
    JUCE copy, so a host-side component snapshot would not show it. */
juce::Image grabWindow (void* nativeWindowHandle);

/** Marks an area of a window (its client pixels) and of its child windows (the plug-in's view
    among them) as needing paint, as Windows does where another window moved away. */
void invalidateWindowArea (void* nativeWindowHandle, juce::Rectangle<int> area);

/** Has a window and its child windows paint now, in this thread, what Windows holds for them to
    paint. Runs no other message: no timer, so no display frame, comes between the call and its
    paints. */
void paintWindowNow (void* nativeWindowHandle);
} // namespace halvex::test
