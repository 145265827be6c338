// Writing straight into the software renderer's pixels: when it may, where, and what it leaves.
#include "product/editor/SoftwareTarget.h"
#include "tests/support/FourByteRgbImage.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using tarvo::SoftwareTarget;

TEST (SoftwareTarget, FindsTheImageWithTheComponentsOriginAndTheClipInItsPixels)
{
    juce::Image image (juce::Image::ARGB, 200, 100, true);
    juce::Graphics g (image);
    g.setOrigin ({ 10, 6 });
    g.addTransform (juce::AffineTransform::scale (2.0f));
    g.reduceClipRegion (5, 4, 30, 20); // units: pixels 20..80 x 14..54

    const auto target = SoftwareTarget::of (g, 2.0f);
    ASSERT_TRUE (target.has_value());
    EXPECT_EQ (target->image, image);
    EXPECT_EQ (target->origin, juce::Point<int> (10, 6));
    EXPECT_EQ (target->clipBounds, juce::Rectangle<int> (20, 14, 60, 40));
}

TEST (SoftwareTarget, ContextsItCannotWriteAsAnImageWouldAreRefused)
{
    juce::Image image (juce::Image::ARGB, 200, 100, true);

    struct Case
    {
        const char* what;
        juce::AffineTransform transform;
        float deviceScale;
    };
    const Case cases[] = {
        { "another scale", juce::AffineTransform::scale (1.5f), 2.0f },
        { "between pixels", juce::AffineTransform::translation (0.5f, 0.0f), 1.0f },
        { "rotated", juce::AffineTransform::rotation (0.1f), 1.0f },
    };
    for (const auto& c : cases)
    {
        juce::Graphics g (image);
        g.addTransform (c.transform);
        EXPECT_FALSE (SoftwareTarget::of (g, c.deviceScale).has_value()) << c.what;
    }

    juce::Graphics g (image);
    g.reduceClipRegion (300, 300, 10, 10); // nothing left to draw
    EXPECT_FALSE (SoftwareTarget::of (g, 1.0f).has_value());
}

TEST (SoftwareTarget, CopiesOpaquePixelsAsDrawingTheImageWouldOnlyWithinTheClip)
{
    juce::Image source (juce::Image::RGB, 40, 3, false);
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 3; ++y)
            source.setPixelAt (x, y,
                               juce::Colour ((juce::uint8) (x * 6), (juce::uint8) (y * 80), (juce::uint8) (255 - x)));

    // The layouts a window's renderer draws into: JUCE's own ARGB and RGB images (Linux), and the
    // four-byte, bottom-up RGB of its window image on Windows. A window's renderer, as the Windows
    // peer makes it, draws a paint area at its own image's origin: the component's (0, 0) lies at
    // (-3, -2) in the image.
    struct Layout
    {
        const char* what;
        std::function<juce::Image()> make;
    };
    const Layout layouts[] = {
        { "ARGB", [] { return juce::Image (juce::Image::ARGB, 50, 10, true); } },
        { "RGB", [] { return juce::Image (juce::Image::RGB, 50, 10, true); } },
        { "RGB in four bytes, bottom-up", [] { return halvex::test::makeFourByteRgbImage (50, 10); } },
    };
    const juce::Point<int> origin (-3, -2);
    const juce::Rectangle<int> clip (4, 0, 30, 10); // image pixels

    for (const auto& layout : layouts)
    {
        auto copied = layout.make(), drawn = layout.make();
        {
            juce::LowLevelGraphicsSoftwareRenderer renderer (copied, origin, juce::RectangleList<int> (clip));
            juce::Graphics g (renderer);
            const auto target = SoftwareTarget::of (g, 1.0f);
            ASSERT_TRUE (target.has_value()) << layout.what;
            EXPECT_EQ (target->origin, origin) << layout.what;
            const juce::Image::BitmapData pixels (source, juce::Image::BitmapData::readOnly);
            target->copyOpaque (pixels, { 0, 0, 40, 3 }, target->origin + juce::Point<int> (5, 7));
        }
        {
            juce::LowLevelGraphicsSoftwareRenderer renderer (drawn, origin, juce::RectangleList<int> (clip));
            juce::Graphics g (renderer);
            g.drawImageAt (source, 5, 7);
        }

        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 50; ++x)
                ASSERT_EQ (copied.getPixelAt (x, y), drawn.getPixelAt (x, y)) << x << ", " << y << " " << layout.what;
    }
}
} // namespace
