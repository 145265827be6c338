// Writing straight into the software renderer's pixels: when it may, where, and what it leaves.
#include "product/editor/screen/SoftwareTarget.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using tarvo::SoftwareTarget;

TEST (SoftwareTarget, FindsTheImageWithTheComponentsOriginAndTheClipInItsPixels)
{
    juce::Image image (juce::Image::ARGB, 200, 100, true);
    juce::Graphics g (image);
    // The origin is set before the scale, so it counts whole image pixels and stays at (10, 6).
    // Set after the scale, it would be doubled as well.
    g.setOrigin ({ 10, 6 });
    g.addTransform (juce::AffineTransform::scale (2.0f));
    juce::RectangleList<int> clip ({ 5, 4, 30, 20 }); // units: pixels 20..80 x 14..54
    clip.add ({ 60, 10, 10, 10 });                    // and 130..150 x 26..46
    g.reduceClipRegion (clip);

    const auto target = SoftwareTarget::of (g, 2.0f);
    ASSERT_TRUE (target.has_value());
    EXPECT_EQ (target->image, image);
    EXPECT_EQ (target->origin, juce::Point<int> (10, 6));
    ASSERT_NE (target->clip, nullptr);
    EXPECT_TRUE (target->clip->containsRectangle ({ 20, 14, 60, 40 }));
    EXPECT_TRUE (target->clip->containsRectangle ({ 130, 26, 20, 20 }));
    // The bounds span both rectangles and the gap between them: 20 to 150 across and 14 to 54
    // down.
    EXPECT_EQ (target->clip->getBounds(), juce::Rectangle<int> (20, 14, 130, 40));

    // In the component's device pixels, within a limit.
    std::vector<juce::Rectangle<int>> inComponent;
    // The limit and the results count from the component's origin, not the image's. The first
    // rectangle, 20..80 x 14..54, becomes 10..70 x 8..48 and is cut at row 30, leaving a height of
    // 22. The second becomes 120..140 across, past the limit's 100, so it is not reported.
    target->forEachClipRectangle ({ 0, 0, 100, 30 }, [&] (juce::Rectangle<int> r) { inComponent.push_back (r); });
    EXPECT_EQ (inComponent, std::vector<juce::Rectangle<int>> { juce::Rectangle<int> (10, 8, 60, 22) });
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
        // Transforms add up within one context, so each case needs a fresh one.
        juce::Graphics g (image);
        g.addTransform (c.transform);
        EXPECT_FALSE (SoftwareTarget::of (g, c.deviceScale).has_value()) << c.what;
    }

    juce::Graphics g (image);
    {
        // The saved state brings the full clip back afterwards, so the last refusal comes from the
        // empty region and not from the ellipse.
        juce::Graphics::ScopedSaveState state (g);
        juce::Path round;
        round.addEllipse (10.0f, 10.0f, 50.0f, 50.0f);
        g.reduceClipRegion (round); // coverage between pixels
        EXPECT_FALSE (SoftwareTarget::of (g, 1.0f).has_value());
    }
    g.reduceClipRegion (300, 300, 10, 10); // nothing left to draw
    EXPECT_FALSE (SoftwareTarget::of (g, 1.0f).has_value());
}
} // namespace
