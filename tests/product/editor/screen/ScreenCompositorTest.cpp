// Composing the meter screen's frames: exactly the clip's pixels are written, each as the whole
// frame composes it, whether straight into an ARGB or an RGB image (in three bytes a pixel, or in
// four, bottom-up, as a Windows window's image) or, under a clip the renderer alone can apply,
// through an image drawn by it.

#include "product/editor/screen/ScreenCompositor.h"
#include "tests/product/editor/screen/TraceLayouts.h"
#include "tests/support/FourByteRgbImage.h"

#include <gtest/gtest.h>

namespace
{
using tarvo::PremultipliedRows;
using tarvo::ScreenCompositor;
using tarvo::ScrollingTraces;
using namespace halvex::test::traces;

// Opaque, so an RGB image without alpha gives back the same colour as an ARGB one.
const juce::Colour untouched { 0xff204080 };

/** A backdrop with a different colour in every pixel. */
juce::Image backdropOf (int w, int h)
{
    juce::Image image (juce::Image::ARGB, w, h, false, juce::SoftwareImageType());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 3), (juce::uint8) (y * 5), (juce::uint8) (x ^ y)));
    return image;
}

/** The ceiling overlay: translucent stripes. */
PremultipliedRows ceilingOf (juce::Rectangle<int> area)
{
    juce::Image stripes (juce::Image::ARGB, area.getWidth(), area.getHeight(), true, juce::SoftwareImageType());
    {
        juce::Graphics g (stripes);
        for (int x = 0; x < area.getWidth(); x += 6)
        {
            // x goes up in sixes, so x % 5 runs 0, 1, 2, 3, 4 and the alpha cycles through 0, 0.2,
            // 0.4, 0.6 and 0.8. Each stripe is three pixels wide with three clear ones after it.
            g.setColour (juce::Colours::orange.withAlpha ((float) (x % 5) / 5.0f));
            g.fillRect (x, 0, 3, area.getHeight());
        }
    }
    PremultipliedRows rows;
    rows.setSize (area.getWidth(), area.getHeight());
    // JUCE holds ARGB pixels premultiplied, so the lines can be stored as they are, without
    // conversion.
    const juce::Image::BitmapData pixels (stripes, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < area.getHeight(); ++y)
        rows.storeRow (y, 0, pixels.getLinePointer (y), area.getWidth());
    return rows;
}

struct Target
{
    const char* what;
    juce::Image::PixelFormat format;
    bool clipAlongAPath;
    // When set, the image comes from makeFourByteRgbImage and `format` is not used to create it.
    bool fourByteRgb = false;
};
} // namespace

TEST (ScreenCompositor, WritesExactlyTheClipsPixelsAsTheWholeFrameComposesThemOnEveryTarget)
{
    for (const auto scale : { 1.0f, 2.0f })
    {
        const auto layout = layoutAt (scale);
        ScrollingTraces traces (heightsOf);
        ASSERT_TRUE (traces.setLayout (layout));
        // The position counts points and numbering starts at zero, so at position 1500 the newest
        // point is 1499.
        traces.update (pointZero (1500.0, scale), 1499);

        const auto backdrop = backdropOf (layout.backdropWidth, layout.backdropHeight);
        // In device pixels, unlike the clip below: at 2x the area is 80, 360, 1000 x 60.
        const auto ceilingArea = (juce::Rectangle<int> (40, 180, 500, 30).toFloat() * scale).toNearestInt();
        const auto ceiling = ceilingOf (ceilingArea);

        ScreenCompositor::Layers layers;
        // The layers hold plain pointers to these locals, which must outlive every paint in this
        // pass.
        layers.backdrop = &backdrop;
        layers.traces = &traces;
        layers.ceiling = &ceiling;
        layers.ceilingArea = ceilingArea;

        // The whole frame, unclipped.
        ScreenCompositor compositor;
        juce::Component screen;
        // The reference comes from the same compositor, so the test shows that clip and target
        // make no difference to the pixels, not that the picture itself is right.
        juce::Image whole (juce::Image::ARGB, backdrop.getWidth(), backdrop.getHeight(), true);
        {
            juce::Graphics g (whole);
            g.addTransform (juce::AffineTransform::scale (scale));
            compositor.paint (g, screen, scale, layers);
        }

        // Overlapping blocks of rows, as a frame's repaints are, across the lane, the boxes'
        // rows, the peaks and the ceiling (units).
        juce::RectangleList<int> clip;
        for (const auto& r : { juce::Rectangle<int> (30, 0, 60, 300), juce::Rectangle<int> (80, 150, 200, 60),
                               juce::Rectangle<int> (400, 100, 16, 400), juce::Rectangle<int> (700, 5, 40, 500) })
            clip.add (r);

        juce::RectangleList<int> deviceClip;
        // The scales are whole numbers, so rounding moves no edge: 30, 0, 60 x 300 becomes 60, 0,
        // 120 x 600 at 2x.
        for (const auto& r : clip)
            deviceClip.add ((r.toFloat() * scale).toNearestInt());

        for (const auto& target :
             { Target { "ARGB", juce::Image::ARGB, false }, Target { "RGB", juce::Image::RGB, false },
               Target { "RGB in four bytes, bottom-up", juce::Image::RGB, false, true },
               Target { "drawn as an image", juce::Image::ARGB, true } })
        {
            // Offset like a component inside a window.
            const juce::Point<int> offset (7, 3);
            // With the offset of 7, 3 this leaves a border on all sides, 13 pixels at the right
            // and 7 at the bottom, where a write outside the frame is caught.
            const auto w = backdrop.getWidth() + 20, h = backdrop.getHeight() + 10;
            auto image = target.fourByteRgb ? halvex::test::makeFourByteRgbImage (w, h)
                                            : juce::Image (target.format, w, h, false);
            image.clear (image.getBounds(), untouched);
            {
                juce::Graphics g (image);
                // Set before the scale, so the offset stays 7, 3 in device pixels at 2x too, as
                // the check below assumes.
                g.setOrigin (offset);
                g.addTransform (juce::AffineTransform::scale (scale));
                if (target.clipAlongAPath)
                {
                    juce::Path region;
                    for (const auto& r : clip)
                        region.addRectangle (r);
                    // The same area as the rectangle list, but handed over as a path. Its edges
                    // fall on whole device pixels, so no pixel is partly covered and the same
                    // expected picture holds.
                    g.reduceClipRegion (region);
                }
                else
                    g.reduceClipRegion (clip);
                compositor.paint (g, screen, scale, layers);
            }

            int wrong = 0;
            // Stops after five wrong pixels, so a broken target does not flood the log with one
            // failure per pixel.
            for (int y = 0; y < image.getHeight() && wrong < 5; ++y)
                for (int x = 0; x < image.getWidth() && wrong < 5; ++x)
                {
                    // Image pixel 7, 3 is the frame's 0, 0.
                    const auto device = juce::Point<int> (x, y) - offset;
                    // The clip alone is not enough: pixels beyond the frame's bounds must stay
                    // untouched even if a block reaches there.
                    const auto inClip = deviceClip.containsPoint (device) && whole.getBounds().contains (device);
                    const auto expected = inClip ? whole.getPixelAt (device.x, device.y) : untouched;
                    if (image.getPixelAt (x, y) != expected)
                    {
                        ++wrong;
                        ADD_FAILURE() << target.what << " at " << scale << "x: pixel " << x << ", " << y << " is "
                                      << image.getPixelAt (x, y).toDisplayString (true) << ", not "
                                      << expected.toDisplayString (true);
                    }
                }
        }
    }
}
