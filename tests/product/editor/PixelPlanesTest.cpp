// Byte-plane blending: the same result as JUCE's own blend of a premultiplied pixel onto an
// opaque one, on whole vectors, on their remainders and in place.

#include "product/editor/PixelPlanes.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
using tarvo::PixelPlanes;

/** Premultiplied ARGB pixels with every alpha, clear stretches and runs of equal pixels. */
std::vector<juce::PixelARGB> layerPixels (int count, unsigned seed)
{
    // A fixed seed gives the same pixels on every run, so a failing index can be reproduced.
    std::mt19937 rng (seed);
    std::uniform_int_distribution<int> byte (0, 255);
    std::vector<juce::PixelARGB> pixels ((size_t) count);
    for (int i = 0; i < count; ++i)
    {
        // Pixels 0 to 39 are clear, 40 to 119 are not, and the pattern repeats every 120. Steps of
        // 7 give neighbours different alphas: pixel 40 gets 280 % 256 = 24 and pixel 41 gets 31.
        const auto alpha = (i / 40) % 3 == 0 ? 0 : (i * 7) % 256; // clear stretches, then all alphas
        juce::PixelARGB p;
        p.setARGB ((juce::uint8) alpha, (juce::uint8) byte (rng), (juce::uint8) byte (rng), (juce::uint8) byte (rng));
        // JUCE's blend adds the source colour as it stands, so it must already be scaled by alpha.
        // This also zeroes the random colours of clear pixels, which makes them equal.
        p.premultiply();
        pixels[(size_t) i] = p;
    }
    return pixels;
}

std::vector<juce::PixelRGB> backgroundPixels (int count, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_int_distribution<int> byte (0, 255);
    std::vector<juce::PixelRGB> pixels ((size_t) count);
    for (auto& p : pixels)
        p.setARGB (255, (juce::uint8) byte (rng), (juce::uint8) byte (rng), (juce::uint8) byte (rng));
    return pixels;
}
} // namespace

TEST (PixelPlanes, BlendsLikeJucesPixelBlendOnVectorsAndTheirRemainders)
{
    constexpr int width = 700;
    const auto layer = layerPixels (width, 3);
    const auto background = backgroundPixels (width, 4);

    PixelPlanes planes;
    planes.setSize (width, 1);
    // The layer is stored once and only read afterwards; each span below blends from this same
    // row.
    planes.storeRow (0, 0, reinterpret_cast<const std::uint8_t*> (layer.data()), (int) sizeof (juce::PixelARGB), width);

    // Every start and length mixes whole 32- and 16-byte vectors with a remainder.
    for (const auto& [from, count] : { std::pair { 0, width }, std::pair { 1, 5 }, std::pair { 3, 11 },
                                       std::pair { 17, 333 }, std::pair { 101, 599 } })
    {
        // Only the span is blended here and the rest stays background, so comparing the full width
        // also catches writes before or after the span. With 17 and 333, pixels 17 to 349 change
        // hands, crossing from clear into visible layer at 40 and back at 120.
        auto expected = background;
        for (int i = from; i < from + count; ++i)
            expected[(size_t) i].blend (layer[(size_t) i]);

        auto out = background;
        auto* bytes = reinterpret_cast<std::uint8_t*> (out.data());
        const auto* under = reinterpret_cast<const std::uint8_t*> (background.data());
        // The column is passed in pixels, but both pointers must be moved to the span's start by
        // hand, at three bytes per RGB pixel. Source and destination are separate buffers here;
        // the next test passes the same one for both.
        planes.blendRow (0, from, under + from * 3, bytes + from * 3, count);

        for (int i = 0; i < width; ++i)
        {
            const auto& e = expected[(size_t) i];
            const auto& o = out[(size_t) i];
            // Fatal, so a fault across the whole row reports its first wrong pixel instead of
            // hundreds.
            ASSERT_EQ (o.getRed(), e.getRed()) << "pixel " << i << " of " << from << " + " << count;
            ASSERT_EQ (o.getGreen(), e.getGreen()) << "pixel " << i;
            ASSERT_EQ (o.getBlue(), e.getBlue()) << "pixel " << i;
        }
    }
}

TEST (PixelPlanes, BlendsInPlaceAndLeavesClearPixelsUntouched)
{
    // Wide enough for both kinds of layer pixel: 0 to 39 are clear and 40 to 95 are not.
    constexpr int width = 96;
    const auto layer = layerPixels (width, 9);
    auto pixels = backgroundPixels (width, 10);
    // Blending in place overwrites the background, so this copy is the only source for the
    // expected values.
    const auto before = pixels;

    PixelPlanes planes;
    planes.setSize (width, 2);
    planes.storeRow (1, 0, reinterpret_cast<const std::uint8_t*> (layer.data()), (int) sizeof (juce::PixelARGB), width);

    auto* bytes = reinterpret_cast<std::uint8_t*> (pixels.data());
    planes.blendRow (0, 0, bytes, bytes, width); // row 0 was never stored: clear
    for (int i = 0; i < width; ++i)
        EXPECT_EQ (pixels[(size_t) i].getNativeARGB(), before[(size_t) i].getNativeARGB()) << i;

    // Runs on the buffer the clear row has just passed over, so the expected values below hold
    // only if that pass changed nothing.
    planes.blendRow (1, 0, bytes, bytes, width);
    for (int i = 0; i < width; ++i)
    {
        // Starts from the saved copy, since pixels already holds the result; blending that again
        // would apply the layer twice.
        auto expected = before[(size_t) i];
        expected.blend (layer[(size_t) i]);
        EXPECT_EQ (pixels[(size_t) i].getNativeARGB(), expected.getNativeARGB()) << i;
    }
}
