// The black glass knob body, read back through a recording context: the pointer's angle, the
// ticks and the snapping to physical pixels.
#include "framework/ui/tessel/GlassKnob.h"
#include "tests/framework/ui/RecordingContext.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using halvex::test::RecordingContext;
namespace glassKnob = varnel::tessel::glassKnob;

// Each member is built from the one above it, so their order matters. A new recording for each
// drawing keeps shapes from earlier ones out of the counts.
struct Recording
{
    juce::Image image { juce::Image::ARGB, 200, 200, true };
    RecordingContext context { image };
    juce::Graphics g { context };
};

/** Angle in degrees, clockwise from twelve o'clock, of `point` seen from `centre`. */
float clockAngle (juce::Point<float> centre, juce::Point<float> point)
{
    // Passing x first and flipping y, which grows downwards on screen, puts zero at the top and
    // makes clockwise positive. A point straight to the right gives atan2 (10, 0), which is 90
    // degrees. Results stay within -180 to 180.
    return juce::radiansToDegrees (std::atan2 (point.x - centre.x, centre.y - point.y));
}
} // namespace

TEST (GlassKnob, ThePointerTurnsTwoHundredSeventyDegreesAndClampsValuesOutsideTheRange)
{
    struct Case
    {
        float value, degrees;
    };

    // The angle is -135 + 270 * value, so 0.25 gives -67.5. The last two values are clamped to 0
    // and 1 first and land on the end angles.
    for (const auto& c : { Case { 0.0f, -135.0f }, Case { 0.25f, -67.5f }, Case { 0.5f, 0.0f }, Case { 1.0f, 135.0f },
                           Case { -0.5f, -135.0f }, Case { 1.7f, 135.0f } })
    {
        Recording r;
        const juce::Point<float> centre (100.0f, 100.0f);
        varnel::tessel::drawGlassKnob (r.g, centre, 40.0f, c.value, true, 0.0f);

        const auto pointer = r.context.shapesOf (glassKnob::pointerColour);
        ASSERT_EQ (pointer.size(), 1u);
        // The stroke has round caps at both ends, so its bounds are centred on the line's middle.
        EXPECT_NEAR (clockAngle (centre, pointer.front()->path.getBounds().getCentre()), c.degrees, 0.5f) << c.value;
        EXPECT_NEAR (glassKnob::valueAngle (c.value), juce::degreesToRadians (c.degrees), 1.0e-5f);
    }
}

TEST (GlassKnob, ElevenTicksSitOnACircleBelowTheFaceWithThreeBigOnes)
{
    Recording r;
    const auto radius = 20.0f;
    // The ticks circle a point half the depth below the face's centre: at radius 20 the depth is
    // 3.2, so it lies at y = 101.6.
    const juce::Point<float> tickCentre (100.0f, 100.0f + glassKnob::depthFor (radius) / 2.0f);
    varnel::tessel::drawGlassKnob (r.g, { 100.0f, 100.0f }, radius, 0.3f, true, 0.0f);

    const auto big = r.context.shapesOf (glassKnob::tickColour.withAlpha (0.85f));
    const auto small = r.context.shapesOf (glassKnob::tickColour.withAlpha (0.38f));
    ASSERT_EQ (big.size(), 3u);
    ASSERT_EQ (small.size(), 8u);
    EXPECT_FLOAT_EQ (glassKnob::depthFor (radius), 3.2f);
    // In proportion to 3.2 at radius 20 this would be 1.6, so small knobs keep a minimum depth.
    EXPECT_FLOAT_EQ (glassKnob::depthFor (10.0f), 3.0f);

    std::vector<float> angles;
    // The big ticks go first, so the first three angles are theirs; the checks by index below rely
    // on it. The set's size tells the two kinds apart for the expected width.
    for (const auto& set : { big, small })
        for (const auto* tick : set)
        {
            const auto bounds = tick->path.getBounds();
            EXPECT_NEAR (bounds.getWidth(), set.size() == 3 ? 3.6f : 2.2f, 1.0e-3f);
            // 1.37 * 20 puts the ticks 27.4 units from their centre.
            EXPECT_NEAR (tickCentre.getDistanceFrom (bounds.getCentre()), 1.37f * radius, 1.0e-3f);
            angles.push_back (clockAngle (tickCentre, bounds.getCentre()));
        }

    // The big ones at the ends and the middle; the small ones every 27 degrees between.
    EXPECT_NEAR (angles[0], -135.0f, 1.0e-2f);
    EXPECT_NEAR (angles[1], 0.0f, 1.0e-2f);
    EXPECT_NEAR (angles[2], 135.0f, 1.0e-2f);
    for (size_t i = 3; i < angles.size(); ++i)
    {
        // Counts 27 degree steps from the left end: -108 gives 1 and the right end 10. The big
        // ticks hold steps 0, 5 and 10, so no small one may fall on a multiple of 5.
        const auto step = (angles[i] + 135.0f) / 27.0f;
        EXPECT_NEAR (step, std::round (step), 1.0e-3f);
        EXPECT_NE ((int) std::round (step) % 5, 0);
    }
}

TEST (GlassKnob, WithoutTheTickFlagThereAreNoTicks)
{
    Recording r;
    varnel::tessel::drawGlassKnob (r.g, { 100.0f, 100.0f }, 20.0f, 0.3f, false, 1.0f);
    // Looks for the same two colours the ticks test finds, so an empty result means the ticks were
    // left out.
    EXPECT_TRUE (r.context.shapesOf (glassKnob::tickColour.withAlpha (0.85f)).empty());
    EXPECT_TRUE (r.context.shapesOf (glassKnob::tickColour.withAlpha (0.38f)).empty());
    // Hover brightens the rim.
    EXPECT_EQ (r.context.shapesOf (juce::Colour::fromRGB (40, 40, 48).withAlpha (0.6f)).size(), 1u);
}

TEST (GlassKnob, CentreAndRadiusLandOnWholePhysicalPixels)
{
    for (const auto scale : { 1.0f, 1.5f, 2.0f })
    {
        Recording r;
        // The shapes are recorded after this transform, so the expectations below are in physical
        // pixels.
        r.g.addTransform (juce::AffineTransform::scale (scale));
        varnel::tessel::drawGlassKnob (r.g, { 40.3f, 50.6f }, 22.07f, 0.5f, true, 0.0f);

        // The top face: the disc filled with the brushed gradient.
        const RecordingContext::Shape* face = nullptr;
        // Plain fills have no gradient to dereference, so isGradient has to be asked first.
        for (const auto& s : r.context.shapes)
            if (s.fill.isGradient() && s.fill.gradient->getColour (0) == juce::Colour (0xFFFBFBFC))
                face = &s;
        ASSERT_NE (face, nullptr);

        const auto bounds = face->path.getBounds();
        SCOPED_TRACE (scale);
        EXPECT_NEAR (bounds.getX(), std::round (bounds.getX()), 1.0e-3f);
        EXPECT_NEAR (bounds.getY(), std::round (bounds.getY()), 1.0e-3f);
        // At scale 1.5 the radius 33.105 becomes 33, giving a width of 66. The centre (60.45,
        // 75.9) becomes (60, 76), so the left edge lands on 27.
        EXPECT_NEAR (bounds.getWidth(), 2.0f * std::round (22.07f * scale), 1.0e-3f);
        EXPECT_NEAR (bounds.getCentreX(), std::round (40.3f * scale), 1.0e-3f);
        EXPECT_NEAR (bounds.getCentreY(), std::round (50.6f * scale), 1.0e-3f);
    }
}
