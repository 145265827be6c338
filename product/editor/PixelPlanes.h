#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

namespace tarvo
{
/** Premultiplied pixels kept for fast blending onto opaque RGB rows: the colour bytes in the
    order of juce::PixelRGB, and beside each of them its pixel's alpha. Blending is then the same
    operation on every byte (JUCE's blend of a premultiplied pixel onto an opaque one), which runs
    on 16 or 32 bytes at a time; stretches where the planes are clear cost a copy.

    Message thread only. setSize allocates; storing and blending do not. */
/** Asks the processor to fetch `bytes` bytes from `start` into its caches; changes nothing. */
void prefetch (const void* start, int bytes) noexcept;

class PixelPlanes
{
public:
    static constexpr int bytesPerPixel = 3;

    /** Clear planes of `width` x `height` pixels. Allocates. */
    void setSize (int width, int height);
    int getWidth() const noexcept { return width; }
    int getHeight() const noexcept { return height; }

    /** Copies `count` premultiplied ARGB pixels (as a juce::Image::BitmapData line holds them,
        `sourceStride` bytes apart) into row `y` from column `x`. */
    void storeRow (int y, int x, const std::uint8_t* argb, int sourceStride, int count) noexcept;

    /** Blends `count` pixels of row `y` from column `x` over the RGB bytes `under` into `out`
        (which may be `under`). */
    void blendRow (int y, int x, const std::uint8_t* under, std::uint8_t* out, int count) const noexcept;

    /** Asks the processor to fetch `count` pixels of row `y` from column `x` (wrapping around the
        planes' width) ahead of blending them. */
    void prefetchRow (int y, int x, int count) const noexcept;

    /** Blends premultiplied bytes over opaque ones: out = colour + under x (256 - alpha) / 256,
        saturated, for `bytes` bytes; `out` may be `under`. */
    static void blend (std::uint8_t* out, const std::uint8_t* under, const std::uint8_t* colour,
                       const std::uint8_t* alpha, int bytes) noexcept;

private:
    // A row's colour bytes and then its alpha bytes lie next to each other, so that writing a few
    // columns down many rows touches as few pages as it can.
    size_t rowBytes() const noexcept { return (size_t) width * (size_t) bytesPerPixel; }
    size_t colourOffset (int y, int x) const noexcept
    {
        return 2 * rowBytes() * (size_t) y + (size_t) x * (size_t) bytesPerPixel;
    }
    size_t alphaOffset (int y, int x) const noexcept { return colourOffset (y, x) + rowBytes(); }

    int width = 0, height = 0;
    std::vector<std::uint8_t> bytes;
};
} // namespace tarvo
