#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace tarvo
{
/** The pixels that a juce::Graphics on JUCE's software renderer draws into, for a component that
    writes its own pixels there instead of drawing an image of them through the renderer (which
    costs a second pass over every pixel and an edge table per image).

    Only for opaque pixels that the component owns, on whole device pixels: what is written must
    be what an opaque image drawn there would have left. Message thread, inside paint(). */
struct SoftwareTarget
{
    juce::Image image;               ///< the renderer's image (ARGB, or RGB in three or four bytes a pixel)
    juce::Point<int> origin;         ///< the image pixel of the component's (0, 0)
    juce::Rectangle<int> clipBounds; ///< the bounds of the clip, in the image's pixels

    /** The target of `g` when it draws with JUCE's software renderer, unrotated at exactly
        `deviceScale` pixels per unit, with the component's origin on a whole pixel. */
    static std::optional<SoftwareTarget> of (juce::Graphics& g, float deviceScale);

    /** Copies `area` of `pixels` (RGB, as juce::PixelRGB lays them out) to the image at `position`
        (image pixels), opaque; the parts outside the image and the clip bounds are left out. */
    void copyOpaque (const juce::Image::BitmapData& pixels, juce::Rectangle<int> area, juce::Point<int> position) const;
};
} // namespace tarvo
