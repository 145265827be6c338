// Blending premultiplied rows over opaque ARGB ones: the same result as JUCE's own blend of a
// premultiplied pixel onto another, on whole vectors, on their remainders and in place.

#include "product/editor/screen/PremultipliedRows.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
using tarvo::PremultipliedRows;

/** Premultiplied ARGB pixels with every alpha, clear stretches and runs of equal pixels. */
std::vector<juce::PixelARGB> layerPixels (int count, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_int_distribution<int> byte (0, 255);
    std::vector<juce::PixelARGB> pixels ((size_t) count);
    for (int i = 0; i < count; ++i)
    {
        const auto alpha = (i / 40) % 3 == 0 ? 0 : (i * 7) % 256; // clear stretches, then all alphas
        juce::PixelARGB p;
        p.setARGB ((juce::uint8) alpha, (juce::uint8) byte (rng), (juce::uint8) byte (rng), (juce::uint8) byte (rng));
        p.premultiply();
        pixels[(size_t) i] = p;
    }
    return pixels;
}

std::vector<juce::PixelARGB> opaquePixels (int count, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_int_distribution<int> byte (0, 255);
    std::vector<juce::PixelARGB> pixels ((size_t) count);
    for (auto& p : pixels)
        p.setARGB (255, (juce::uint8) byte (rng), (juce::uint8) byte (rng), (juce::uint8) byte (rng));
    return pixels;
}

const std::uint8_t* bytesOf (const std::vector<juce::PixelARGB>& pixels)
{
    return reinterpret_cast<const std::uint8_t*> (pixels.data());
}
} // namespace

TEST (PremultipliedRows, BlendsLikeJucesPixelBlendOnVectorsAndTheirRemaindersAndStaysOpaque)
{
    constexpr int width = 700;
    const auto layer = layerPixels (width, 3);
    const auto background = opaquePixels (width, 4);

    PremultipliedRows rows;
    rows.setSize (width, 1);
    rows.storeRow (0, 0, bytesOf (layer), width);

    // Every start and length mixes whole 8- and 4-pixel vectors with a remainder.
    for (const auto& [from, count] : { std::pair { 0, width }, std::pair { 1, 5 }, std::pair { 3, 11 },
                                       std::pair { 17, 333 }, std::pair { 101, 599 } })
    {
        auto expected = background;
        for (int i = from; i < from + count; ++i)
            expected[(size_t) i].blend (layer[(size_t) i]);

        auto out = background;
        rows.blendRow (0, from, bytesOf (background) + from * 4,
                       reinterpret_cast<std::uint8_t*> (out.data()) + from * 4, count);

        for (int i = 0; i < width; ++i)
        {
            ASSERT_EQ (out[(size_t) i].getNativeARGB(), expected[(size_t) i].getNativeARGB())
                << "pixel " << i << " of " << from << " + " << count;
            ASSERT_EQ (out[(size_t) i].getAlpha(), 255) << "pixel " << i;
        }
    }
}

TEST (PremultipliedRows, BlendsInPlaceAndLeavesClearPixelsUntouched)
{
    constexpr int width = 96;
    const auto layer = layerPixels (width, 9);
    auto pixels = opaquePixels (width, 10);
    const auto before = pixels;

    PremultipliedRows rows;
    rows.setSize (width, 2);
    rows.storeRow (1, 0, bytesOf (layer), width);

    auto* bytes = reinterpret_cast<std::uint8_t*> (pixels.data());
    rows.blendRow (0, 0, bytes, bytes, width); // row 0 was never stored: clear
    for (int i = 0; i < width; ++i)
        EXPECT_EQ (pixels[(size_t) i].getNativeARGB(), before[(size_t) i].getNativeARGB()) << i;

    rows.blendRow (1, 0, bytes, bytes, width);
    for (int i = 0; i < width; ++i)
    {
        auto expected = before[(size_t) i];
        expected.blend (layer[(size_t) i]);
        EXPECT_EQ (pixels[(size_t) i].getNativeARGB(), expected.getNativeARGB()) << i;
    }
}
