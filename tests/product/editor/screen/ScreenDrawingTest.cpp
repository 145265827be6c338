// The screen's own drawing routines against what JUCE draws.

#include "product/editor/screen/CachedLayer.h"
#include "product/editor/screen/ScreenDrawing.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
struct Difference
{
    int largeCount = 0;    ///< pixels differing by more than a quarter of full scale
    double coverage[2] {}; ///< summed brightness of each picture
};

// Walks the size of the first image, so both must have the same size. On white-on-black pictures
// the brightness is the coverage of each pixel.
Difference compare (const juce::Image& a, const juce::Image& b)
{
    Difference d;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y).getBrightness(), q = b.getPixelAt (x, y).getBrightness();
            // Small differences in edge smoothing are not counted here, but they still add up in
            // the sums, where a stroke that is slightly too wide throughout would show.
            d.largeCount += std::abs (p - q) > 0.25f ? 1 : 0;
            d.coverage[0] += p;
            d.coverage[1] += q;
        }
    return d;
}

juce::Path polyline (std::initializer_list<juce::Point<float>> points)
{
    juce::Path path;
    for (auto p : points)
        if (path.isEmpty())
            path.startNewSubPath (p);
        else
            path.lineTo (p);
    return path;
}
} // namespace

TEST (ScreenDrawingRoutines, TheRoundStrokeCoversWhatJucesCurvedRoundedStrokeCovers)
{
    // The fixed seed gives the same jagged line on each run, so a failure can be repeated.
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> jitter (-6.0f, 6.0f);
    juce::Path jagged;
    jagged.startNewSubPath (10.0f, 40.0f);
    // 199 segments of 0.95 units end at x = 199.05, with y between 34 and 46, so the line and its
    // stroke fit the 220 x 90 picture.
    for (int i = 1; i < 200; ++i)
        jagged.lineTo (10.0f + (float) i * 0.95f, 40.0f + jitter (rng));

    const juce::Path shapes[] = {
        polyline ({ { 10, 10 }, { 150, 10 } }),                          // straight
        polyline ({ { 10, 60 }, { 60, 20 }, { 61, 70 }, { 120, 30 } }),  // sharp turns both ways
        polyline ({ { 20, 20 }, { 60, 20 }, { 100, 20 }, { 140, 50 } }), // a collinear vertex
        jagged,
    };

    for (auto scale : { 1.0f, 2.0f })
        for (auto thickness : { 1.6f, 4.0f })
            for (size_t s = 0; s < std::size (shapes); ++s)
            {
                juce::Image reference (juce::Image::RGB, (int) (220 * scale), (int) (90 * scale), true);
                // A real copy: assigning a juce::Image would share the pixels, and both strokes
                // would land in one picture.
                juce::Image ours = reference.createCopy();
                {
                    juce::Graphics g (reference);
                    g.addTransform (juce::AffineTransform::scale (scale));
                    g.setColour (juce::Colours::white);
                    g.strokePath (shapes[s], juce::PathStrokeType (thickness, juce::PathStrokeType::curved,
                                                                   juce::PathStrokeType::rounded));
                }
                {
                    juce::Graphics g (ours);
                    g.addTransform (juce::AffineTransform::scale (scale));
                    g.setColour (juce::Colours::white);
                    juce::Path outline;
                    // The last argument shrinks as the scale grows, 0.1 units at 1x and 0.05 at
                    // 2x, which is a tenth of a device pixel both times.
                    tarvo::createRoundStroke (outline, shapes[s], thickness, 0.1f / scale);
                    g.fillPath (outline);
                }

                const auto d = compare (reference, ours);
                EXPECT_LE (d.largeCount, 2) << "shape " << s << ", " << thickness << " wide at " << scale;
                // The tolerance is one percent of the reference's own coverage, so it follows the
                // stroke's size and the scale.
                EXPECT_NEAR (d.coverage[1], d.coverage[0], d.coverage[0] * 0.01)
                    << "shape " << s << ", " << thickness << " wide at " << scale;
            }
}

TEST (ScreenDrawingRoutines, ALayerRenderedAtTwiceTheDeviceScaleIsDrawnLikeADirectResampledDraw)
{
    // A layer of 2 pixels per unit: a smooth gradient with a sharp block, drawn at 1x through its
    // device copy and directly (resampled on every draw).
    juce::Image rendered (juce::Image::ARGB, 81, 41, true);
    {
        juce::Graphics g (rendered);
        g.setGradientFill (
            juce::ColourGradient (juce::Colours::darkblue, 0.0f, 0.0f, juce::Colours::orange, 81.0f, 0.0f, false));
        g.fillAll();
        g.setColour (juce::Colours::white);
        g.fillRect (30, 10, 20, 20);
    }

    juce::Component host;
    host.setBounds (0, 0, 100, 60);
    // Half units: between pixels at 1x, but on the whole pixel 21, 15 at 2x, which the last check
    // relies on.
    const juce::Point<float> origin (10.5f, 7.5f);

    juce::Image direct (juce::Image::RGB, 100, 60, true), cached (juce::Image::RGB, 100, 60, true);
    {
        juce::Graphics g (direct);
        tarvo::drawImageSnapped (g, host, rendered, origin, 2.0f);
    }
    tarvo::CachedLayer layer;
    layer.setImage (rendered, origin, 2.0f);
    for (int repeat = 0; repeat < 2; ++repeat) // the second draw reuses the copy
    {
        juce::Graphics g (cached);
        layer.draw (g, host);
    }

    int largest = 0;
    double total = 0.0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x)
            for (auto channel : { &juce::Colour::getRed, &juce::Colour::getGreen, &juce::Colour::getBlue })
            {
                // The channels are widened to int before subtracting, so the difference can be
                // negative without wrapping.
                const auto d = std::abs ((int) (direct.getPixelAt (x, y).*channel)()
                                         - (int) (cached.getPixelAt (x, y).*channel)());
                largest = juce::jmax (largest, d);
                total += d;
            }
    EXPECT_LE (largest, 64) << "edge pixels may fall on another phase";
    // The mean over all 18000 channel values: at most two levels, so the larger differences
    // allowed above must stay rare.
    EXPECT_LE (total / (100.0 * 60.0 * 3.0), 2.0);

    // At the scale it was rendered at, the layer is a plain blit of its pixels.
    juce::Image atTwo (juce::Image::RGB, 200, 120, true);
    {
        juce::Graphics g (atTwo);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        layer.draw (g, host);
    }
    // The origin lands on 21, 15 at 2x, so layer pixel 6, 4 must appear at 27, 19 with exactly its
    // own colour.
    EXPECT_EQ (atTwo.getPixelAt (21 + 6, 15 + 4), rendered.getPixelAt (6, 4));
}

TEST (ScreenDrawingRoutines, ASnappedImageLandsOnWholeDevicePixelsAlsoInScaledContent)
{
    // A one-pixel white column, drawn 1:1 by a component at (7, 3) in content at (4, 2): in a window
    // painted at 1.5, and in content that the window scales by 1.25 painted at 1.2 (1.5 in all).
    struct Drawer : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            // Only the first of the three columns is white, the other two stay black.
            juce::Image column (juce::Image::RGB, 3, 6, true);
            for (int y = 0; y < 6; ++y)
                column.setPixelAt (0, y, juce::Colours::white);
            // The x of 2.3 is off the pixel grid in both cases: the column would start at device x
            // = (4 + 7 + 2.3) * 1.5 = 19.95 in the first and (4 + 9.3 * 1.25) * 1.2 = 18.75 in the
            // second. Without snapping its white would spread over two pixels.
            tarvo::drawImageSnapped (g, *this, column, { 2.3f, 1.0f }, deviceScale);
        }
        // Window scale times content scale. It must be set before the snapshot, since paint reads
        // it.
        float deviceScale = 1.0f;
    };

    for (auto [windowScale, contentScale] : { std::pair { 1.5f, 1.0f }, std::pair { 1.2f, 1.25f } })
    {
        juce::Component window, content;
        Drawer drawer;
        window.setSize (40, 30);
        window.addAndMakeVisible (content);
        content.setBounds (0, 0, 30, 20);
        // Scaled first, then moved, so the 4, 2 offset is not multiplied by the content scale.
        content.setTransform (juce::AffineTransform::scale (contentScale).translated (4.0f, 2.0f));
        content.addAndMakeVisible (drawer);
        drawer.setBounds (7, 3, 10, 10);
        drawer.deviceScale = windowScale * contentScale;

        const auto picture = window.createComponentSnapshot (window.getLocalBounds(), true, windowScale);
        // One unit below the image's top edge: 10.5 before rounding in the first case and 9.9 in
        // the second, both well inside its six rows.
        const auto row = juce::roundToInt ((2.0f + (3.0f + 2.0f) * contentScale) * windowScale);
        int lit = 0, partly = 0;
        for (int x = 0; x < picture.getWidth(); ++x)
        {
            const auto brightness = picture.getPixelAt (x, row).getBrightness();
            lit += brightness > 0.95f ? 1 : 0;
            partly += brightness > 0.05f && brightness <= 0.95f ? 1 : 0;
        }
        EXPECT_EQ (lit, 1) << contentScale;
        // One fully lit pixel alone would not prove a sharp column, so no pixel beside it may be
        // partly lit either.
        EXPECT_EQ (partly, 0) << contentScale;
        // addAndMakeVisible takes no ownership, so the children are detached here while all three
        // components still exist.
        content.removeChildComponent (&drawer);
        window.removeChildComponent (&content);
    }
}
