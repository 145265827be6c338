#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdlib>

namespace halvex::test
{
/** Where the word mark's ink stands in the black glass header at scale 1 (820 px wide), as the
    Linux build draws it: every platform must match it. */
inline juce::Rectangle<int> designedWordMarkInk() { return { 67, 12, 66, 23 }; }

/** True when every edge of `ink` is within `tolerance` px of the designed ink box (the platforms'
    anti-aliasing may light one pixel more or less at an edge). */
inline bool matchesDesignedWordMark (juce::Rectangle<int> ink, int tolerance = 1)
{
    const auto designed = designedWordMarkInk();
    return std::abs (ink.getX() - designed.getX()) <= tolerance && std::abs (ink.getY() - designed.getY()) <= tolerance
           && std::abs (ink.getRight() - designed.getRight()) <= tolerance
           && std::abs (ink.getBottom() - designed.getBottom()) <= tolerance;
}

/** The ink of the black glass header's word mark, in the header's pixels (at scale 1): the first
    group of lit columns right of the logo box, and the rows it lights. Empty when none. */
inline juce::Rectangle<int> wordMarkInk (const juce::Image& header)
{
    constexpr int logoRight = 12 + 46;  // brand block's left inset plus the logo box
    constexpr int largestGapInWord = 6; // wider dark runs separate the word from the text column
    constexpr int litLevel = 0x50;

    const auto lit = [&] (int x, int y)
    {
        const auto c = header.getPixelAt (x, y);
        return juce::jmax (c.getRed(), c.getGreen(), c.getBlue()) >= litLevel;
    };

    int left = -1, right = -1, top = header.getHeight(), bottom = -1;
    for (int x = logoRight; x < header.getWidth(); ++x)
    {
        bool columnLit = false;
        for (int y = 0; y < header.getHeight() - 2; ++y) // above the header's bottom line
        {
            if (lit (x, y))
            {
                columnLit = true;
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
            }
        }

        if (columnLit)
        {
            if (left < 0)
                left = x;
            right = x;
        }
        else if (left >= 0 && x - right > largestGapInWord)
            break;
    }

    if (left < 0)
        return {};
    return { left, top, right - left + 1, bottom - top + 1 };
}
} // namespace halvex::test
