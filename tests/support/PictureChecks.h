#pragma once

// Small measures for what a picture test asserts a picture shows: a colour at a known place, a
// region that differs between two states, ink where a text belongs.

#include <juce_graphics/juce_graphics.h>

#include <cstdlib>

namespace halvex::test
{
/** The largest difference of a colour channel between two colours, 0 to 255. */
inline int colourDistance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()));
}

/** How many pixels of `area` differ between two pictures by more than `levels` in a channel. */
inline int pixelsDiffering (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area, int levels = 24)
{
    area = area.getIntersection (a.getBounds()).getIntersection (b.getBounds());
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += colourDistance (a.getPixelAt (x, y), b.getPixelAt (x, y)) > levels ? 1 : 0;
    return count;
}

/** How many pixels of `area` differ from `colour` by more than `levels` in a channel: the ink of
    whatever is drawn over a plain background. */
inline int pixelsUnlike (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int levels = 24)
{
    area = area.getIntersection (image.getBounds());
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += colourDistance (image.getPixelAt (x, y), colour) > levels ? 1 : 0;
    return count;
}

/** The mean colour of `area` (opaque). */
inline juce::Colour meanColour (const juce::Image& image, juce::Rectangle<int> area)
{
    area = area.getIntersection (image.getBounds());
    double r = 0.0, g = 0.0, b = 0.0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            r += c.getRed();
            g += c.getGreen();
            b += c.getBlue();
        }
    const auto n = juce::jmax (1, area.getWidth() * area.getHeight());
    return juce::Colour ((juce::uint8) (r / n), (juce::uint8) (g / n), (juce::uint8) (b / n));
}
} // namespace halvex::test
