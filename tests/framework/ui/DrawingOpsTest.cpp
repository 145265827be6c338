/*
 * Checks the shared drawing helpers by rendering into small off-screen images and measuring the
 * pixels, or by inspecting the font, glyphs or gradient a helper returns. Text fitting is tested
 * in the order it gives way: first positive kerning is dropped, then the glyphs are squeezed down
 * to a limit, and finally the text is curtailed with an ellipsis. The fixture sets one skin before
 * each test, so that colours don't depend on which test ran earlier.
 */
#include "framework/ui/DrawingOps.h"
#include "framework/ui/Fonts.h"
#include "framework/ui/Palette.h"
#include "tests/framework/ui/TestSkins.h"
#include "tests/support/ScopedPalette.h"

#include <gtest/gtest.h>

namespace
{
/** The box holding every pixel with visible alpha, or an empty box. */
juce::Rectangle<int> inkBounds (const juce::Image& image)
{
    // An alpha of 24 or less out of 255 counts as empty, which ignores the faintest antialiased
    // edges. The box starts inside out, so the first inked pixel sets all four sides, and right
    // stays at -1 when there is none. Rectangle edges are exclusive, hence the + 1 on return.
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (pixels.getPixelColour (x, y).getAlpha() > 24)
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
            }

    return right < 0 ? juce::Rectangle<int>()
                     : juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1);
}

class DrawingOps : public ::testing::Test
{
protected:
    void SetUp() override { halvex::test::useSkin (varnel::Skin::studio); }

    // Built with the fixture, before SetUp changes the skin, and destroyed after the test body.
    halvex::test::ScopedPalette restore;
    // The extra kerning adds 0.05 of the height, 0.8 px, to each glyph. The fitting tests need it
    // as the slack that can be given up first.
    juce::Font font = varnel::fonts::geist (16.0f, 0).withExtraKerningFactor (0.05f);
};

TEST_F (DrawingOps, FittedTextKeepsTheCallersFontWhenItFits)
{
    const juce::String text ("Ceiling");
    // Rounded up so that a float rounding error can't make the text seem too wide for its own
    // width.
    const auto width = std::ceil (font.getStringWidthFloat (text));
    const auto fitted = varnel::fitFontToWidth (font, text, width);
    EXPECT_EQ (fitted.getExtraKerningFactor(), 0.05f);
    EXPECT_EQ (fitted.getHorizontalScale(), 1.0f);
}

TEST_F (DrawingOps, FittedTextDropsPositiveKerningBeforeSqueezing)
{
    const juce::String text ("Ceiling");
    // Room for the text without its kerning, plus less than one pixel. With kerning the seven
    // letters need 5.6 px more, so the font can't stay as it is, but dropping the kerning is
    // enough and the scale must remain 1.
    const auto plainWidth = std::ceil (font.withExtraKerningFactor (0.0f).getStringWidthFloat (text));
    const auto fitted = varnel::fitFontToWidth (font, text, plainWidth);
    EXPECT_EQ (fitted.getExtraKerningFactor(), 0.0f);
    EXPECT_EQ (fitted.getHorizontalScale(), 1.0f);

    // Negative kerning is the caller's and stays.
    const auto tight = font.withExtraKerningFactor (-0.02f);
    EXPECT_EQ (varnel::fitFontToWidth (tight, text, 10.0f).getExtraKerningFactor(), -0.02f);
}

TEST_F (DrawingOps, FittedTextSqueezesToTheWidthButNeverBelowFourFifths)
{
    const juce::String text ("Lookahead release");
    const auto plainWidth = std::ceil (font.withExtraKerningFactor (0.0f).getStringWidthFloat (text));

    struct Case
    {
        float overshoot;
        float expectedScale;
    };
    // The area is the plain width divided by the overshoot. At 1.1 the text needs a scale of 0.909
    // and gets it; at 1.5 and 3 it would need 0.667 and 0.333, so it stops at the limit of 0.8.
    const Case cases[] = { { 1.1f, 1.0f / 1.1f }, { 1.5f, 0.8f }, { 3.0f, 0.8f } };

    for (const auto& c : cases)
    {
        const auto area = plainWidth / c.overshoot;
        const auto fitted = varnel::fitFontToWidth (font, text, area);
        EXPECT_NEAR (fitted.getHorizontalScale(), juce::jmax (area / plainWidth, 0.8f), 1.0e-5f) << c.overshoot;
        EXPECT_NEAR (fitted.getHorizontalScale(), c.expectedScale, 0.01f) << c.overshoot;
    }
}

TEST_F (DrawingOps, TooWideTextIsCurtailedInsideItsAreaWithAnEllipsis)
{
    juce::Image image (juce::Image::ARGB, 200, 40, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    g.setFont (font);

    const juce::String text ("Lookahead release time constant");
    const auto plainWidth = std::ceil (font.withExtraKerningFactor (0.0f).getStringWidthFloat (text));
    // An area of two thirds of the plain width would need a scale of 0.667. At the limit of 0.8
    // the text is still 1.2 times as wide as the area, so squeezing alone can't make it fit and
    // the end has to be cut.
    const juce::Rectangle<float> area (20.0f, 5.0f, std::floor (plainWidth / 1.5f), 30.0f);
    varnel::drawTextFitted (g, text, area, juce::Justification::centredLeft, true);

    const auto ink = inkBounds (image);
    ASSERT_FALSE (ink.isEmpty());
    EXPECT_GE (ink.getX(), 20);
    EXPECT_LE (ink.getRight(), juce::roundToInt (area.getRight()) + 1);

    // With the squeeze at its limit the text fills the area up to the ellipsis.
    EXPECT_GT (ink.getRight(), juce::roundToInt (area.getRight()) - 12);

    // And the squeezed, curtailed glyphs end in an ellipsis.
    juce::GlyphArrangement glyphs;
    glyphs.addCurtailedLineOfText (varnel::fitFontToWidth (font, text, area.getWidth()), text, 0, 0, area.getWidth(),
                                   true);
    // More than three glyphs means that some of the text is left in front of the three dots.
    ASSERT_GT (glyphs.getNumGlyphs(), 3);
    EXPECT_EQ (glyphs.getGlyph (glyphs.getNumGlyphs() - 1).getCharacter(), '.');
}

TEST_F (DrawingOps, FittedTextDrawsNothingForEmptyTextAreaOrOutsideTheClip)
{
    juce::Image image (juce::Image::ARGB, 100, 40, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    g.setFont (font);

    // In turn: no text, an area without width, an area starting at x = 150 in an image 100 px
    // wide, an empty line, and an area without any size. One image serves all five, so ink from
    // any of them fails the check.
    varnel::drawTextFitted (g, {}, { 0, 0, 100, 40 }, juce::Justification::centred, true);
    varnel::drawTextFitted (g, "Gain", { 10, 10, 0, 20 }, juce::Justification::centred, true);
    varnel::drawTextFitted (g, "Gain", { 150, 10, 40, 20 }, juce::Justification::centred, true);
    varnel::drawSingleLine (g, {}, 10, 20, juce::Justification::left);
    varnel::drawSnappedText (g, "Gain", { 10, 10, 0, 0 }, juce::Justification::centred, 1, 1.0f);
    EXPECT_TRUE (inkBounds (image).isEmpty());
}

TEST_F (DrawingOps, SingleLineStartsEndsOrCentresOnX)
{
    const juce::String text ("Output");
    const auto width = font.getStringWidthFloat (text);

    struct Case
    {
        juce::Justification justification;
        float expectedLeft;
    };
    const Case cases[] = { { juce::Justification::left, 100.0f },
                           { juce::Justification::right, 100.0f - width },
                           { juce::Justification::centred, 100.0f - width * 0.5f },
                           { juce::Justification::horizontallyCentred, 100.0f - width * 0.5f } };

    // The first inked pixel isn't the text's origin, since a glyph has some blank space at its
    // left. This measures that offset once from a left-aligned line at x = 100. Subtracting it
    // below turns each ink edge back into the origin that the justification should have chosen.
    const auto leftBearing = [&]
    {
        juce::Image image (juce::Image::ARGB, 200, 40, true);
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.setFont (font);
        varnel::drawSingleLine (g, text, 100.0f, 25.0f, juce::Justification::left);
        return (float) inkBounds (image).getX() - 100.0f;
    }();

    for (const auto& c : cases)
    {
        // A fresh image for each case, or the ink of earlier lines would widen the box.
        juce::Image image (juce::Image::ARGB, 200, 40, true);
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.setFont (font);
        varnel::drawSingleLine (g, text, 100.0f, 25.0f, c.justification);
        EXPECT_NEAR ((float) inkBounds (image).getX() - leftBearing, c.expectedLeft, 1.5f)
            << c.justification.getFlags();
    }
}

TEST_F (DrawingOps, SnappingPutsEveryGlyphOriginOnThePhysicalPixelGrid)
{
    for (const auto scale : { 1.0f, 2.0f, 1.5f })
    {
        juce::Image image (juce::Image::ARGB, 300, 60, true);
        juce::Graphics g (image);
        // The transform must be in place before snapping, because the graphics context is what
        // tells the helper how large a physical pixel is.
        g.addTransform (juce::AffineTransform::scale (scale));

        juce::GlyphArrangement glyphs;
        // Both coordinates start off the grid. At a scale of 2, for example, the baseline 17.61
        // lies at physical pixel 35.22; a position is on the grid only if multiplying it by the
        // scale gives a whole number.
        glyphs.addLineOfText (font, "Release 0.3 ms", 3.37f, 17.61f);
        varnel::snapGlyphsToPixels (g, glyphs);

        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        {
            const auto& glyph = glyphs.getGlyph (i);
            EXPECT_NEAR (glyph.getLeft() * scale, std::round (glyph.getLeft() * scale), 1.0e-3f) << scale;
            EXPECT_NEAR (glyph.getBaselineY() * scale, std::round (glyph.getBaselineY() * scale), 1.0e-3f) << scale;
        }
    }
}

TEST_F (DrawingOps, FocusRingUsesTheTextColourInTheLightSkinAndTheAccentOtherwise)
{
    const auto ringColour = [] (varnel::Skin skin)
    {
        // Green and blue tell the accent's colours apart from each other and from the skins' own
        // text colours.
        varnel::Accent accent { juce::Colour (0xFF00FF00), juce::Colour (0xFF0000FF), juce::Colour (0xFF00FF00),
                                juce::Colour (0xFF000000) };
        varnel::applySkin (skin, accent);
        juce::Image image (juce::Image::ARGB, 60, 60, true);
        juce::Graphics g (image);
        varnel::drawFocusRing (g, { 20.0f, 20.0f, 20.0f, 20.0f }, 2.0f);
        return image.getPixelAt (30, 16); // on the ring's top edge, 3 px outside plus half its thickness
    };

    // Alpha is forced to opaque, so these lines compare the ring's colour and not its strength.
    // The last skin shows a colour that isn't in the accent passed in.
    EXPECT_EQ (ringColour (varnel::Skin::instrument).withAlpha (1.0f), juce::Colour (0xFF141514));
    EXPECT_EQ (ringColour (varnel::Skin::studio).withAlpha (1.0f), juce::Colour (0xFF00FF00));
    EXPECT_EQ (ringColour (varnel::Skin::blackGlass).withAlpha (1.0f), juce::Colour (0xFFD8CCFF));
}

TEST_F (DrawingOps, IconsScaleFromTheTwentyFourGridIntoTheCentreOfTheArea)
{
    juce::Path cross;
    cross.startNewSubPath (4, 4);
    cross.lineTo (20, 20);

    juce::Image image (juce::Image::ARGB, 100, 100, true);
    juce::Graphics g (image);
    varnel::drawIcon (g, cross, { 10.0f, 20.0f, 80.0f, 48.0f }, juce::Colours::white, 2.0f);

    // s = 48 / 24 = 2; (4, 4) and (20, 20) land 16 px either side of the centre (50, 44).
    const auto ink = inkBounds (image);
    // The 1 px added on each side is half of the 2 px stroke. The tolerance covers antialiasing
    // and the shape of the line's ends.
    EXPECT_NEAR (ink.getX(), 34 - 1, 1);
    EXPECT_NEAR (ink.getRight(), 66 + 1, 1);
    EXPECT_NEAR (ink.getY(), 28 - 1, 1);
    EXPECT_NEAR (ink.getBottom(), 60 + 1, 1);
}

TEST_F (DrawingOps, BrushedMetalGradientHasItsStopsAndScalesAlpha)
{
    const auto gradient = varnel::fillBrushedMetal ({ 10.0f, 20.0f, 100.0f, 50.0f }, 0.5f);
    EXPECT_EQ (gradient.point1, juce::Point<float> (10.0f, 20.0f));
    // The gradient runs from the area's top left to its bottom right corner: 10 + 100 and 20 + 50.
    EXPECT_EQ (gradient.point2, juce::Point<float> (110.0f, 70.0f));
    ASSERT_EQ (gradient.getNumColours(), 7);

    const std::pair<double, juce::uint32> stops[] = { { 0.0, 0xFFF7F7F9 },  { 0.2, 0xFFDCDDE2 },  { 0.38, 0xFFF4F4F6 },
                                                      { 0.56, 0xFFD4D5DA }, { 0.74, 0xFFF5F5F7 }, { 0.9, 0xFFDEDFE4 },
                                                      { 1.0, 0xFFF7F7F9 } };
    // Read exactly at each stop, the gradient returns that stop's colour without blending, so only
    // the alpha factor of 0.5 has to be applied to the expected value.
    for (const auto& [position, argb] : stops)
        EXPECT_EQ (gradient.getColourAtPosition (position), juce::Colour (argb).withMultipliedAlpha (0.5f)) << position;
}

TEST_F (DrawingOps, RaisedFaceSinksWhenPressed)
{
    const auto faceTop = [] (float pressed)
    {
        juce::Image image (juce::Image::ARGB, 60, 60, true);
        juce::Graphics g (image);
        varnel::drawRaisedFace (g, { 10.0f, 10.0f, 40.0f, 30.0f }, 4.0f, juce::Colour (0xFFECECE7), pressed);
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        // Scans down column 30, the middle of the face, clear of the rounded corners. Unpainted
        // pixels are transparent black with brightness 0 and are passed over; -1 means that no
        // bright row was found.
        for (int y = 0; y < 60; ++y)
            if (pixels.getPixelColour (30, y).getBrightness() > 0.85f)
                return y;
        return -1;
    };

    // The first bright row is the highlight line one pixel below the face's top.
    EXPECT_EQ (faceTop (0.0f), 11);
    // Fully pressed, the bright part starts three rows lower than at rest.
    EXPECT_EQ (faceTop (1.0f), 14);
}
} // namespace
