#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

namespace tarvo
{
/** Rows of premultiplied ARGB pixels (juce::PixelARGB, as JUCE's ARGB images hold them) kept for
    blending onto opaque ARGB rows: the meter screen's traces and its ceiling line, laid over the
    backdrop on every frame.

    Blending is JUCE's blend of a premultiplied pixel onto another, out = over + under x (256 -
    alpha) / 256 on every byte, saturated; over an opaque pixel it leaves an opaque one. It runs on
    8 pixels at a time; where all 8 are clear it copies. So a frame's pixels come from two reads and
    one write each, straight in the format of the window's image.

    Message thread only. setSize allocates; storing and blending do not. */
class PremultipliedRows
{
public:
    static constexpr int bytesPerPixel = 4;

    /** Clear rows of `width` x `height` pixels. Allocates. */
    void setSize (int width, int height);
    int getWidth() const noexcept { return width; }
    int getHeight() const noexcept { return height; }

    /** Copies `count` premultiplied ARGB pixels (contiguous, as a juce::Image::BitmapData line of
        an ARGB image holds them) into row `y` from column `x`. */
    void storeRow (int y, int x, const std::uint8_t* argb, int count) noexcept;

    /** Sets `count` pixels of row `y` from column `x` to `pixel` (premultiplied ARGB). */
    void fillRow (int y, int x, int count, juce::PixelARGB pixel) noexcept;

    /** Blends `count` pixels of row `y` from column `x` over the opaque ARGB pixels `under` into
        `out` (which may be `under`). */
    void blendRow (int y, int x, const std::uint8_t* under, std::uint8_t* out, int count) const noexcept;

    /** Blends `count` premultiplied ARGB pixels `over` onto `under` into `out` (which may be
        `under`): as juce::PixelARGB::blend does, pixel by pixel. */
    static void blend (std::uint8_t* out, const std::uint8_t* under, const std::uint8_t* over, int count) noexcept;

private:
    size_t offsetOf (int y, int x) const noexcept
    {
        return ((size_t) y * (size_t) width + (size_t) x) * (size_t) bytesPerPixel;
    }

    int width = 0, height = 0;
    std::vector<std::uint8_t> bytes;
};
} // namespace tarvo
