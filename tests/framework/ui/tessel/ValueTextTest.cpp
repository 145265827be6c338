// The value text and caption painters, read back through a recording context: which glyphs go
// where, in which face, size, spacing and colour.
#include "framework/ui/Fonts.h"
#include "framework/ui/Palette.h"
#include "framework/ui/tessel/ValueText.h"
#include "tests/framework/ui/RecordingContext.h"
#include "tests/support/ScopedPalette.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using halvex::test::RecordingContext;

const juce::Colour numberColour { 0xFFF4F4F7 };
// Not passed to drawValueText, which gets only the number's colour: the tests find the unit's
// glyphs by this one.
const juce::Colour unitColour { 0xFFC4C4CC };
const juce::Colour captionColour { 0xFFF2F2F5 };

// The member order matters: the context is built on the image and the Graphics on the context, so
// each must exist before the next and be destroyed after it.
struct Recording
{
    juce::Image image { juce::Image::ARGB, 200, 60, true };
    RecordingContext context { image };
    juce::Graphics g { context };
};

/** The glyphs of one run of text in one colour and opacity. */
std::vector<const RecordingContext::Glyph*> run (const RecordingContext& c, juce::Colour colour)
{
    return c.glyphsOf (colour);
}

/** The face of a font as family and style names: typefaces are recreated when the cache is. */
juce::String faceOf (const juce::Font& font)
{
    const auto typeface = font.getTypefacePtr();
    return typeface->getName() + " " + typeface->getStyle();
}

juce::String faceOf (juce::Typeface::Ptr typeface) { return typeface->getName() + " " + typeface->getStyle(); }

// Lays the text out with the given font, so that the expected count comes from the same shaping as
// the drawing and not from the number of characters.
int glyphCount (const juce::Font& font, const juce::String& text)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    font.getGlyphPositions (text, glyphs, offsets);
    return glyphs.size();
}

struct ValueTextTest : ::testing::Test
{
    // As a member it is constructed before the constructor body applies a skin and destroyed after
    // the test body, so it spans every skin change a test makes.
    halvex::test::ScopedPalette restore;

    void useSkin (varnel::Skin skin)
    {
        varnel::Accent accent {};
        varnel::applySkin (skin, accent);
    }

    ValueTextTest() { useSkin (varnel::Skin::blackGlass); }
};
} // namespace

TEST_F (ValueTextTest, ANumberAndItsUnitSitSideBySideCentredInTheirFaces)
{
    Recording r;
    // The centre is x = 32, y = 96.5. The well lies below the 60 px high image, which doesn't
    // matter because the test reads recorded glyphs and no pixels.
    const juce::Rectangle<float> well (3.0f, 87.0f, 58.0f, 19.0f);
    varnel::tessel::drawValueText (r.g, well, "-12.0", 13.0f, "dB", 1.0f, juce::Justification::centred, numberColour);

    const auto number = run (r.context, numberColour);
    const auto unit = run (r.context, unitColour);
    const auto numberFont = varnel::fonts::condensed (13.0f, 3, true);
    // The unit is set at 0.72 of the number's size: 13 * 0.72 = 9.36.
    const auto unitFont = varnel::fonts::condensed (13.0f * 0.72f, 2, false);
    ASSERT_EQ ((int) number.size(), glyphCount (numberFont, "-12.0"));
    ASSERT_EQ ((int) unit.size(), glyphCount (unitFont, "dB"));

    EXPECT_FLOAT_EQ (number.front()->font.getHeight(), 13.0f * 1.355f);
    EXPECT_FLOAT_EQ (unit.front()->font.getHeight(), 13.0f * 0.72f * 1.355f);
    EXPECT_EQ (faceOf (number.front()->font), faceOf (varnel::fonts::condensedTypeface (0)));

    // Both widths are rounded up to whole pixels, and the 3 px gap is counted with the unit. If
    // they came to 30 and 11 + 3, the pair would take 44 px and start at 32 - 22 = 10, with the
    // unit at 10 + 30 + 3 = 43.
    const auto numberWidth = std::ceil (numberFont.getStringWidthFloat ("-12.0"));
    const auto unitWidth = std::ceil (unitFont.getStringWidthFloat ("dB")) + 3.0f;
    const auto left = std::round (well.getCentreX() - (numberWidth + unitWidth) / 2.0f);
    // Half of ascent minus descent below the centre puts the number's line box in the middle of
    // the well. The unit shares this baseline instead of being centred by its own smaller font.
    const auto baseline = std::round (well.getCentreY() + (numberFont.getAscent() - numberFont.getDescent()) / 2.0f);

    EXPECT_FLOAT_EQ (number.front()->origin.x, left);
    EXPECT_FLOAT_EQ (number.front()->origin.y, baseline);
    EXPECT_FLOAT_EQ (unit.front()->origin.x, std::round (left + numberWidth + 3.0f));
    EXPECT_FLOAT_EQ (unit.front()->origin.y, baseline);
    // The unit follows the number, which is drawn first.
    EXPECT_LT (number.back()->origin.x, unit.front()->origin.x);
}

TEST_F (ValueTextTest, AWordWithoutAUnitIsCentredAlone)
{
    Recording r;
    const juce::Rectangle<float> well (3.0f, 87.0f, 58.0f, 19.0f);
    varnel::tessel::drawValueText (r.g, well, "Auto", 13.0f, {}, 0.5f, juce::Justification::centred, numberColour);

    // The opacity ends up in the recorded colour, so a stray unit would have to be looked for at
    // 0.5 too; searching for the opaque colour would prove nothing.
    EXPECT_TRUE (run (r.context, unitColour.withAlpha (0.5f)).empty());
    const auto word = run (r.context, numberColour.withAlpha (0.5f));
    const auto font = varnel::fonts::condensed (13.0f, 3, true);
    ASSERT_EQ ((int) word.size(), glyphCount (font, "Auto"));
    // Without a unit the 3 px gap must vanish as well, or the word would sit left of the centre.
    EXPECT_FLOAT_EQ (word.front()->origin.x,
                     std::round (well.getCentreX() - std::ceil (font.getStringWidthFloat ("Auto")) / 2.0f));
}

TEST_F (ValueTextTest, LeftJustifiedTextStartsAtTheAreasLeftEdge)
{
    Recording r;
    varnel::tessel::drawValueText (r.g, { 10.4f, 5.0f, 80.0f, 22.0f }, "4X", 11.5f, {}, 1.0f,
                                   juce::Justification::centredLeft, numberColour);

    const auto glyphs = run (r.context, numberColour);
    ASSERT_FALSE (glyphs.empty());
    // The left edge is rounded to a whole pixel: 10.4 gives 10.
    EXPECT_FLOAT_EQ (glyphs.front()->origin.x, 10.0f);
    // Below 13 the number is raised by one, here to 12.5.
    EXPECT_FLOAT_EQ (glyphs.front()->font.getHeight(), 12.5f * 1.355f);
}

TEST_F (ValueTextTest, TooWideTextLosesItsSpacingThenShrinksNoFurtherThanSeventyEightPercent)
{
    struct Case
    {
        float width;
        bool spacingDropped;
        float shrink; // expected height factor, 0 = computed from the width
    };

    const auto numberFont = varnel::fonts::condensed (13.0f, 3, true);
    const auto unitFont = varnel::fonts::condensed (13.0f * 0.72f, 2, false);
    // The narrowest area that holds both texts with their spacing: widths rounded up, plus the 3
    // px gap.
    const auto fits =
        std::ceil (numberFont.getStringWidthFloat ("-12.0")) + std::ceil (unitFont.getStringWidthFloat ("dB")) + 3.0f;
    // The width without letter spacing, rounded down so that the case at exactly this width can't
    // pass with the spacing still in place.
    const auto tight = std::floor (numberFont.withExtraKerningFactor (0.0f).getStringWidthFloat ("-12.0"))
                       + std::floor (unitFont.withExtraKerningFactor (0.0f).getStringWidthFloat ("dB")) + 3.0f;
    // Without a difference between the two widths, the first two cases would ask for opposite
    // results at the same width.
    ASSERT_LT (tight, fits);

    for (const auto& c : { Case { fits, false, 1.0f }, Case { tight, true, 1.0f }, Case { tight - 2.0f, true, 0.0f },
                           Case { 5.0f, true, 0.78f } })
    {
        Recording r;
        varnel::tessel::drawValueText (r.g, { 0.0f, 0.0f, c.width, 19.0f }, "-12.0", 13.0f, "dB", 1.0f,
                                       juce::Justification::centred, numberColour);
        const auto number = run (r.context, numberColour);
        const auto unit = run (r.context, unitColour);
        ASSERT_FALSE (number.empty());
        ASSERT_FALSE (unit.empty());

        // With a tight width of 40, an area of 38 gives 38 / 40 = 0.95. An area of 5 would give
        // 0.125, so its case expects the floor of 0.78 and the text overflows.
        const auto shrink = c.shrink > 0.0f ? c.shrink : juce::jmax ((tight - 2.0f) / tight, 0.78f);
        SCOPED_TRACE (c.width);
        EXPECT_EQ (number.front()->font.getExtraKerningFactor(), c.spacingDropped ? 0.0f : 0.02f);
        EXPECT_EQ (unit.front()->font.getExtraKerningFactor(), c.spacingDropped ? 0.0f : 0.02f);
        EXPECT_NEAR (number.front()->font.getHeight(), 13.0f * 1.355f * shrink, 1.0e-4f);
        EXPECT_NEAR (unit.front()->font.getHeight(), 13.0f * 0.72f * 1.355f * shrink, 1.0e-4f);
    }
}

TEST_F (ValueTextTest, TheLightAndDarkSkinsUseGeist)
{
    for (const auto skin : { varnel::Skin::instrument, varnel::Skin::studio })
    {
        // The skin has to be in place before the draw, as it decides which faces are used.
        useSkin (skin);
        Recording r;
        varnel::tessel::drawValueText (r.g, { 0.0f, 0.0f, 120.0f, 20.0f }, "12.5", 10.0f, "ms", 1.0f,
                                       juce::Justification::centred, numberColour);
        const auto number = run (r.context, numberColour);
        const auto unit = run (r.context, unitColour);
        ASSERT_FALSE (number.empty());
        ASSERT_FALSE (unit.empty());
        EXPECT_EQ (faceOf (number.front()->font), faceOf (varnel::fonts::geistTypeface (3)));
        // A size of 10 is below 13, so the number is raised to 11 and its height is 11 * 1.08 =
        // 11.88. The unit is still derived from the unraised 10: 10 * 0.72 * 1.12 = 8.064.
        EXPECT_FLOAT_EQ (number.front()->font.getHeight(), 11.0f * 1.08f);
        EXPECT_EQ (faceOf (unit.front()->font), faceOf (varnel::fonts::geistTypeface (2)));
        EXPECT_FLOAT_EQ (unit.front()->font.getHeight(), 10.0f * 0.72f * 1.12f);
    }
}

TEST_F (ValueTextTest, ACaptionIsCapitalsCentredWithoutItsTrailingSpaceOverAShadow)
{
    Recording r;
    varnel::tessel::drawCaption (r.g, "Gain", 32.0f, 12.0f, 11.5f, 0.92f, 54.0f);

    const auto text = run (r.context, captionColour.withAlpha (0.92f));
    // The caption's opacity scales the shadow's own: 0.35 * 0.92 = 0.322.
    const auto shadow = run (r.context, juce::Colours::black.withAlpha (0.35f * 0.92f));
    auto font = varnel::fonts::condensed (11.5f, 3, false).withExtraKerningFactor (0.08f);
    ASSERT_EQ ((int) text.size(), glyphCount (font, "GAIN"));
    ASSERT_EQ (shadow.size(), text.size());

    // The measured width includes the spacing after the last letter, a share of the font height.
    // Leaving it in would push the visible capitals left of the centre by half that space.
    const auto width = font.getStringWidthFloat ("GAIN") - 0.08f * font.getHeight();
    EXPECT_FLOAT_EQ (text.front()->font.getExtraKerningFactor(), 0.08f);
    EXPECT_FLOAT_EQ (text.front()->origin.x, std::round (32.0f - width / 2.0f));
    EXPECT_FLOAT_EQ (text.front()->origin.y, 12.0f);
    EXPECT_FLOAT_EQ (shadow.front()->origin.x, text.front()->origin.x);
    // The shadow's baseline is rounded to a whole pixel, 12.8 to 13, so it falls one pixel below
    // the text.
    EXPECT_FLOAT_EQ (shadow.front()->origin.y, std::round (12.0f + 0.8f));

    // Capitals: the same glyphs as the upper-case text.
    juce::Array<int> expected;
    juce::Array<float> offsets;
    font.getGlyphPositions ("GAIN", expected, offsets);
    // The count asserted above keeps the index inside the recorded run.
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ (text[(size_t) i]->glyph, expected[i]);
}

TEST_F (ValueTextTest, ATooLongCaptionTightensThenShrinksNoFurtherThanEightyPercent)
{
    const auto base = varnel::fonts::condensed (11.5f, 3, false);
    // Width of the caption at a given spacing and height, less the space after its last letter, as
    // in the centring test.
    const auto widthAt = [&] (float kerning, float height)
    {
        const auto f = base.withExtraKerningFactor (kerning).withHeight (height);
        return f.getStringWidthFloat ("LOOKAHEAD") - kerning * height;
    };
    const auto loose = widthAt (0.08f, base.getHeight());
    const auto tight = widthAt (0.03f, base.getHeight());

    struct Case
    {
        float maxWidth;
        float kerning;
        float shrink;
    };

    // A maximum of 0 means no limit. The half pixel of slack keeps rounding from tipping a caption
    // that just fits; at 0.9 of the tight width the height shrinks by the same factor, and a
    // maximum of 10 stops at the floor of 0.8.
    for (const auto& c :
         { Case { 0.0f, 0.08f, 1.0f }, Case { loose + 0.5f, 0.08f, 1.0f }, Case { tight + 0.5f, 0.03f, 1.0f },
           Case { tight * 0.9f, 0.03f, 0.9f }, Case { 10.0f, 0.03f, 0.8f } })
    {
        Recording r;
        varnel::tessel::drawCaption (r.g, "Lookahead", 32.0f, 12.0f, 11.5f, 1.0f, c.maxWidth);
        const auto text = run (r.context, captionColour);
        ASSERT_FALSE (text.empty());
        SCOPED_TRACE (c.maxWidth);
        EXPECT_FLOAT_EQ (text.front()->font.getExtraKerningFactor(), c.kerning);
        EXPECT_NEAR (text.front()->font.getHeight(), base.getHeight() * c.shrink, 1.0e-3f);
    }
}
