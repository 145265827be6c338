#pragma once

#include <juce_graphics/juce_graphics.h>

namespace halvex::test
{
/** An image laid out as JUCE's window image on Windows (a DIB section on a 32-bit display): RGB,
    but four bytes a pixel, and rows stored bottom-up (a negative line stride). JUCE's software
    renderer draws into it as it draws into that image; the spare bytes start out as neither 0
    nor 255, so nothing may depend on them. */
juce::Image makeFourByteRgbImage (int width, int height);
} // namespace halvex::test
