/*
 * Tests the embedded typefaces and the helpers that turn a role, a size and a weight into a
 * juce::Font. The first test asks the shared cache for each face directly; the second goes through
 * the helpers under a chosen skin and compares family, style, height and spacing. The last one
 * pins the two numeric rules, weight to index and the raising of small sizes, that many of the
 * heights and styles in the role table can be worked out from. The role helpers take no skin
 * argument, so a skin has to be selected before a font is made.
 */
#include "framework/ui/FontCache.h"
#include "framework/ui/Fonts.h"
#include "framework/ui/Palette.h"
#include "tests/framework/ui/TestSkins.h"
#include "tests/support/ScopedPalette.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using halvex::test::useSkin;
using varnel::Skin;
using Face = varnel::FontCache::Face;

TEST (FontCache, AllThirteenFacesLoadFromTheEmbeddedDataWithTheirFamilyAndStyle)
{
    // The family and style are the names the loaded typeface reports about itself, so a face wired
    // to the wrong font data shows up as a wrong name.
    struct Expected
    {
        Face face;
        const char* family;
        const char* style;
    };

    const Expected faces[] = {
        { Face::geistRegular, "Geist", "Regular" },
        { Face::geistMedium, "Geist", "Medium" },
        { Face::geistSemiBold, "Geist", "SemiBold" },
        { Face::geistBold, "Geist", "Bold" },
        { Face::geistExtraBold, "Geist", "ExtraBold" },
        { Face::condensedMedium, "Roboto Condensed", "Medium" },
        { Face::condensedBold, "Roboto Condensed", "Bold" },
        { Face::interRegular, "Inter", "Regular" },
        { Face::interMedium, "Inter", "Medium" },
        { Face::interSemiBold, "Inter", "SemiBold" },
        { Face::interBold, "Inter", "Bold" },
        { Face::sedgwickAve, "Sedgwick Ave", "Regular" },
        { Face::sedgwickAveDisplay, "Sedgwick Ave Display", "Regular" },
    };
    // A face added to the cache without a row here stops the build. Only the number is compared: a
    // row listed twice in place of another would still compile.
    static_assert (std::size (faces) == varnel::FontCache::numFaces);

    // Holding the pointer for the whole loop keeps one cache alive. The identity check at the end
    // of each pass depends on that, since a cache rebuilt between two calls could return another
    // typeface object.
    juce::SharedResourcePointer<varnel::FontCache> cache;
    for (const auto& expected : faces)
    {
        const auto typeface = cache->getTypeface (expected.face);
        // Fatal, because the lines below dereference the typeface.
        ASSERT_NE (typeface, nullptr) << expected.family << " " << expected.style;
        EXPECT_EQ (typeface->getName(), expected.family);
        EXPECT_EQ (typeface->getStyle(), expected.style);

        // A real outline, not an empty fallback face.
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        typeface->getGlyphPositions ("g", glyphs, offsets);
        // Also fatal: glyphs[0] is used next as the glyph whose outline is fetched.
        ASSERT_EQ (glyphs.size(), 1);
        juce::Path outline;
        typeface->getOutlineForGlyph (glyphs[0], outline);
        EXPECT_FALSE (outline.isEmpty()) << expected.family << " " << expected.style;

        // Parsed once: the same face comes back while the cache lives.
        EXPECT_EQ (cache->getTypeface (expected.face), typeface);
    }
}

// The font is held as a callable, not as a value. The table is built before a skin is chosen, so a
// ready-made font would have the size and face of whatever skin was current then.
struct RoleCase
{
    const char* what;
    Skin skin;
    std::function<juce::Font()> make;
    const char* family;
    const char* style;
    float height;
    float kerning;
};

// The role test switches skins in a loop; this fixture's member puts the palette back when the
// test ends, including when a check fails.
class FontRoles : public ::testing::Test
{
    halvex::test::ScopedPalette restore;
};

TEST_F (FontRoles, EachRoleGivesTheFaceSizeAndSpacingOfItsSkin)
{
    namespace f = varnel::fonts;
    // Heights can be traced by hand. value(9, 0) is first raised to 11, then scaled by 1.355 in
    // Black Glass (14.905) or 1.08 in Studio (11.88); value(24, 3) is not raised and gives 24 x
    // 1.355 = 32.52. Weight indices beyond a family's range end at its nearest face: geist 7 is
    // ExtraBold, inter 7 is Bold, geist -3 is Regular. The condensed family has two faces here,
    // Medium up to index 3 and Bold from 4, which is why byWeight 700 is still Medium there.
    const RoleCase cases[] = {
        { "label(10, 0)", Skin::blackGlass, [] { return f::label (10, 0); }, "Inter", "Regular", 12.5f, 0.0f },
        { "label(14, 2)", Skin::blackGlass, [] { return f::label (14, 2); }, "Inter", "SemiBold", 14.0f, 0.0f },
        { "label(10, 0)", Skin::instrument, [] { return f::label (10, 0); }, "Geist", "Regular", 11.2f, 0.0f },
        { "label(13, 1)", Skin::studio, [] { return f::label (13, 1); }, "Geist", "Medium", 14.56f, 0.0f },
        { "control(10, 3)", Skin::blackGlass, [] { return f::control (10, 3); }, "Roboto Condensed", "Medium", 13.55f,
          0.02f },
        { "control(10, 4)", Skin::blackGlass, [] { return f::control (10, 4); }, "Roboto Condensed", "Bold", 13.55f,
          0.02f },
        { "control(10, 3)", Skin::studio, [] { return f::control (10, 3); }, "Geist", "Bold", 11.2f, 0.0f },
        { "value(9, 0)", Skin::blackGlass, [] { return f::value (9, 0); }, "Roboto Condensed", "Medium", 14.905f,
          0.02f },
        { "value(9, 0)", Skin::instrument, [] { return f::value (9, 0); }, "Geist", "Regular", 11.88f, 0.0f },
        { "value(9, 0)", Skin::studio, [] { return f::value (9, 0); }, "Geist", "Regular", 11.88f, 0.0f },
        { "value(24, 3)", Skin::blackGlass, [] { return f::value (24, 3); }, "Roboto Condensed", "Medium", 32.52f,
          0.02f },
        { "value(11.5, 2)", Skin::studio, [] { return f::value (11.5f, 2); }, "Geist", "SemiBold", 12.5f * 1.08f,
          0.0f },
        { "caption(9)", Skin::blackGlass, [] { return f::caption (9); }, "Roboto Condensed", "Medium", 11.0f * 1.355f,
          0.02f },
        { "caption(9)", Skin::studio, [] { return f::caption (9); }, "Geist", "Medium", 11.0f * 1.12f, 0.01f },
        { "byWeight(10, 700)", Skin::blackGlass, [] { return f::byWeight (10, 700); }, "Roboto Condensed", "Medium",
          13.55f, 0.02f },
        { "byWeight(10, 800)", Skin::blackGlass, [] { return f::byWeight (10, 800); }, "Roboto Condensed", "Bold",
          13.55f, 0.02f },
        { "byWeight(10, 700)", Skin::studio, [] { return f::byWeight (10, 700); }, "Geist", "Bold", 11.2f, -0.025f },
        { "byWeight(10, 800)", Skin::instrument, [] { return f::byWeight (10, 800); }, "Geist", "ExtraBold", 11.2f,
          -0.025f },
        { "byWeight(10, 500)", Skin::instrument, [] { return f::byWeight (10, 500); }, "Geist", "Medium", 11.2f,
          -0.005f },
        { "byWeight(10, 449)", Skin::studio, [] { return f::byWeight (10, 449); }, "Geist", "Regular", 11.2f, -0.005f },
        { "byWeight(10, 600)", Skin::studio, [] { return f::byWeight (10, 600); }, "Geist", "SemiBold", 11.2f,
          -0.005f },
        { "geist(10, 7)", Skin::studio, [] { return f::geist (10, 7); }, "Geist", "ExtraBold", 10.0f, 0.0f },
        { "geist(10, -3)", Skin::studio, [] { return f::geist (10, -3); }, "Geist", "Regular", 10.0f, 0.0f },
        { "inter(13, 7)", Skin::studio, [] { return f::inter (13, 7); }, "Inter", "Bold", 13.0f, 0.0f },
        { "inter(13, -1)", Skin::studio, [] { return f::inter (13, -1); }, "Inter", "Regular", 13.0f, 0.0f },
        { "condensed(10, 7)", Skin::studio, [] { return f::condensed (10, 7); }, "Roboto Condensed", "Bold", 13.55f,
          0.02f },
        { "condensed(10, -2)", Skin::studio, [] { return f::condensed (10, -2); }, "Roboto Condensed", "Medium", 13.55f,
          0.02f },
        { "brand(31, true)", Skin::blackGlass, [] { return f::brand (31, true); }, "Sedgwick Ave Display", "Regular",
          31.0f, 0.0f },
        { "brand(20, false)", Skin::blackGlass, [] { return f::brand (20, false); }, "Sedgwick Ave", "Regular", 20.0f,
          0.0f },
    };

    for (const auto& c : cases)
    {
        // Has to come before make(), which reads the skin that is current at the call.
        useSkin (c.skin);
        const auto font = c.make();
        // The skin number is part of the message because the same call, such as value(9, 0),
        // appears under several skins.
        const auto where = std::string (c.what) + " in skin " + std::to_string ((int) c.skin);
        EXPECT_EQ (font.getTypefaceName(), c.family) << where;
        EXPECT_EQ (font.getTypefaceStyle(), c.style) << where;
        EXPECT_NEAR (font.getHeight(), c.height, 1.0e-3f) << where;
        EXPECT_NEAR (font.getExtraKerningFactor(), c.kerning, 1.0e-6f) << where;
        EXPECT_EQ (font.getHorizontalScale(), 1.0f) << where;

        // The font draws with the embedded face, not a system fallback.
        EXPECT_EQ (font.getTypefacePtr()->getName(), c.family) << where;
    }
}

TEST (FontRoleHelpers, NumericWeightsMapToIndicesAndSmallSizesAreRaised)
{
    // The pairs sit on both sides of each boundary: 449 and 450, 549 and 550, 649 and 650, 749 and
    // 750. Weights below the first boundary give 0 and those from the last one give 4.
    const std::pair<int, int> weights[] = { { 100, 0 }, { 449, 0 }, { 450, 1 }, { 549, 1 }, { 550, 2 },
                                            { 649, 2 }, { 650, 3 }, { 749, 3 }, { 750, 4 }, { 900, 4 } };
    for (const auto& [weight, index] : weights)
        EXPECT_EQ (varnel::fonts::weightIndexFor (weight), index) << weight;

    // Below 13 a height grows by one and comes out as at least 11: 5 and 9 both give 11, 11 gives
    // 12, 12.9 gives 13.9. From 13 on it stays as it is.
    const std::pair<float, float> heights[] = { { 5.0f, 11.0f },  { 9.0f, 11.0f },  { 10.0f, 11.0f }, { 11.0f, 12.0f },
                                                { 12.9f, 13.9f }, { 13.0f, 13.0f }, { 24.0f, 24.0f } };
    for (const auto& [height, raised] : heights)
        EXPECT_FLOAT_EQ (varnel::fonts::raisedHeight (height), raised) << height;
}
} // namespace
