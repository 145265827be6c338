/*
 * Pins the colours of each skin and the rules that derive accent ink, selection tint and gradient
 * from them. Most tests pass an accent to varnel::applySkin and read the result back through
 * varnel::currentPalette(), so both work on shared state and the skin must be applied before
 * anything is checked. The expected colours sit in one table whose order has to match the list
 * that paletteColours builds. The skin override is shared state too, and is tested by assigning to
 * it directly.
 */
#include "framework/ui/Palette.h"
#include "tests/support/ScopedPalette.h"

#include <gtest/gtest.h>

namespace
{
using varnel::Accent;
using varnel::Skin;

// Tests work on copies because applySkin takes the accent by non-const reference and can write to
// it.
const Accent productAccent { juce::Colour (0xFFFF5C5C), juce::Colour (0xFFD61F69), juce::Colour (0xFFE8423F),
                             juce::Colour (0xFFE2A8B0) };

// The order here must match the rows in columns, since expectColumn pairs them by index. The names
// serve only to make a failure readable.
std::vector<std::pair<const char*, juce::uint32>> paletteColours (const varnel::Palette& p)
{
    return { { "bg", p.bg.getARGB() },
             { "panel", p.panel.getARGB() },
             { "raised", p.raised.getARGB() },
             { "well", p.well.getARGB() },
             { "popup", p.popup.getARGB() },
             { "control", p.control.getARGB() },
             { "controlHover", p.controlHover.getARGB() },
             { "line", p.line.getARGB() },
             { "lineStrong", p.lineStrong.getARGB() },
             { "text", p.text.getARGB() },
             { "textDim", p.textDim.getARGB() },
             { "textMuted", p.textMuted.getARGB() },
             { "textFaint", p.textFaint.getARGB() },
             { "red", p.red.getARGB() },
             { "shade", p.shade.getARGB() } };
}

struct SkinColumn
{
    Skin skin;
    std::vector<juce::uint32> colours; // bg ... shade, in member order
};

// Keep studio second: a later test refers to it as columns[1].
const SkinColumn columns[] = {
    { Skin::instrument,
      { 0xFFC6C6BF, 0xFFD4D4CE, 0xFFE2E2DC, 0xFFDCDCD6, 0xFFECECE7, 0xFFECECE7, 0xFFF6F6F2, 0x26141514, 0x55141514,
        0xFF141514, 0xFF4A4C49, 0xFF585A55, 0xFFA3A59F, 0xFFD93B2B, 0xFFBFC1BD } },
    { Skin::studio,
      { 0xFF07090D, 0xFF0D1117, 0xFF131821, 0xFF11161E, 0xFF1A212C, 0xFF222A36, 0xFF2B3442, 0x14FFFFFF, 0x26FFFFFF,
        0xFFE9EDF3, 0xFF9AA4B3, 0xFF808A9A, 0xFF3C4452, 0xFFFF4D5E, 0xFF07090D } },
    { Skin::blackGlass,
      { 0xFF050506, 0xFF0A0A0C, 0xFF101013, 0xFF0D0D10, 0xFF15151A, 0xFF17171C, 0xFF222229, 0x18EDEAF2, 0x2CEDEAF2,
        0xFFEDEAF2, 0xFFAAA7B5, 0xFF8A8796, 0xFF3A3942, 0xFFFF6B7A, 0xFF000000 } },
};

// Reads the palette in force, so the caller must have applied the column's skin already. The size
// check is an ASSERT because the loop indexes both lists; on a mismatch it leaves this function
// before reading past the shorter one.
void expectColumn (const SkinColumn& column)
{
    const auto actual = paletteColours (varnel::currentPalette());
    ASSERT_EQ (actual.size(), column.colours.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_EQ (actual[i].second, column.colours[i])
            << actual[i].first << " in skin " << (int) column.skin << ": got " << std::hex << actual[i].second;
}

class PaletteTest : public ::testing::Test
{
    halvex::test::ScopedPalette restore;
};

TEST_F (PaletteTest, EachSkinGivesItsColumnOfColours)
{
    for (const auto& column : columns)
    {
        // A fresh copy each time round, so an accent rewritten by one skin cannot carry over into
        // the next.
        auto accent = productAccent;
        varnel::applySkin (column.skin, accent);
        expectColumn (column);
        EXPECT_EQ (varnel::currentPalette().skin, column.skin);
    }
}

TEST_F (PaletteTest, BlackGlassOverwritesTheCallersAccentWithItsOwn)
{
    auto accent = productAccent;
    varnel::applySkin (Skin::blackGlass, accent);

    const auto& p = varnel::currentPalette();
    // Both the caller's object and the palette's copy are checked, because the caller goes on
    // using the accent it passed in.
    for (const Accent* a : std::initializer_list<const Accent*> { &accent, &p.accent })
    {
        EXPECT_EQ (a->primary.getARGB(), 0xFFD8CCFFu);
        EXPECT_EQ (a->secondary.getARGB(), 0xFF9EC0FFu);
        EXPECT_EQ (a->tint.getARGB(), 0xFFD8CCFFu);
        EXPECT_EQ (a->deep.getARGB(), 0xFF1B1834u);
    }
    // The tint is the primary colour with its alpha set to 0x29, which is 41 of 255 or about 16
    // percent.
    EXPECT_EQ (varnel::selectionTint (p).getARGB(), 0x29D8CCFFu);
    EXPECT_EQ (p.accentInk().getARGB(), 0xFFD8CCFFu);
}

TEST_F (PaletteTest, StudioAfterInstrumentRestoresEveryStudioValueAndCarriesTheAccent)
{
    // The light skin goes first so that any colour studio failed to set would still hold its
    // instrument value and show up in expectColumn.
    auto light = productAccent;
    varnel::applySkin (Skin::instrument, light);

    Accent dark { juce::Colour (0xFF112233), juce::Colour (0xFF445566), juce::Colour (0x00000000),
                  juce::Colour (0xFF778899) };
    varnel::applySkin (Skin::studio, dark);

    expectColumn (columns[1]);
    EXPECT_EQ (varnel::currentPalette().accent.primary, dark.primary);
    EXPECT_EQ (varnel::currentPalette().accent.deep, dark.deep);
}

TEST_F (PaletteTest, AnUnskinnedPaletteIsStudioWithItsOwnDimTextAndAccent)
{
    // Returned directly, without applySkin. It shares the studio background, but textDim and
    // textMuted differ from the studio column, which has 0xFF9AA4B3 and 0xFF808A9A.
    const auto p = varnel::unskinnedPalette();
    EXPECT_EQ (p.skin, Skin::studio);
    EXPECT_EQ (p.bg.getARGB(), 0xFF07090Du);
    EXPECT_EQ (p.textDim.getARGB(), 0xFF8E98A8u);
    EXPECT_EQ (p.textMuted.getARGB(), 0xFF566070u);
    EXPECT_EQ (p.accent.primary.getARGB(), 0xFFFF9A3Cu);
    EXPECT_EQ (p.accent.deep.getARGB(), 0xFFE4B09Au);
    // The black glass palette on its own carries this same orange accent; the lilac 0xFFD8CCFF
    // arrives only through applySkin.
    EXPECT_EQ (varnel::blackGlassPalette().accent.primary.getARGB(), 0xFFFF9A3Cu);
}

TEST_F (PaletteTest, LightSkinInkComesFromTheTintOrIsDerivedFromPrimaryWhenTheTintIsTransparent)
{
    auto withTint = productAccent;
    varnel::applySkin (Skin::instrument, withTint);
    EXPECT_EQ (varnel::currentPalette().accentInk(), productAccent.tint);

    auto faintTint = productAccent;
    // An alpha of 1 out of 255 still counts as a tint and is used as it stands. Only a fully
    // transparent tint makes the ink fall back to the primary colour.
    faintTint.tint = juce::Colour (0x01E8423F);
    varnel::applySkin (Skin::instrument, faintTint);
    EXPECT_EQ (varnel::currentPalette().accentInk(), faintTint.tint);

    auto noTint = productAccent;
    noTint.tint = juce::Colours::transparentBlack;
    varnel::applySkin (Skin::instrument, noTint);
    const auto ink = varnel::currentPalette().accentInk();
    // Primary 0xFFFF5C5C has saturation (255 - 92) / 255 = 0.64 and brightness 1.0, so the ink
    // should have about 0.54 and 0.82 with the hue unchanged. The tolerance covers rounding to
    // 8-bit channels.
    EXPECT_NEAR (ink.getSaturation(), productAccent.primary.getSaturation() * 0.85f, 0.01f);
    EXPECT_NEAR (ink.getBrightness(), productAccent.primary.getBrightness() * 0.82f, 0.01f);
    EXPECT_NEAR (ink.getHue(), productAccent.primary.getHue(), 0.01f);

    // On the light skin the tint is two layers: the ink at 20 percent, with the text colour at 4
    // percent laid over it.
    const auto expectedTint = ink.withAlpha (0.2f).overlaidWith (varnel::currentPalette().text.withAlpha (0.04f));
    EXPECT_EQ (varnel::selectionTint (varnel::currentPalette()), expectedTint);
}

TEST_F (PaletteTest, DarkSkinsSetTheSelectionAlphaInsteadOfMultiplyingIt)
{
    auto accent = productAccent;
    // A half-transparent primary tells the two apart: setting the alpha gives 0x29, while
    // multiplying would give roughly half of that.
    accent.primary = juce::Colour (0x80FF5C5C);
    varnel::applySkin (Skin::studio, accent);
    EXPECT_EQ (varnel::selectionTint (varnel::currentPalette()).getARGB(), 0x29FF5C5Cu);
}

TEST_F (PaletteTest, AccentGradientRunsPrimaryToSecondaryWithScaledAlpha)
{
    auto accent = productAccent;
    varnel::applySkin (Skin::studio, accent);
    // All four coordinates differ, so swapped points or axes would be noticed. The 0.5 scales the
    // alpha each colour already has, at both ends.
    const auto gradient = varnel::currentPalette().accentGradient ({ 1.0f, 2.0f }, { 11.0f, 12.0f }, 0.5f);

    EXPECT_EQ (gradient.point1, juce::Point<float> (1.0f, 2.0f));
    EXPECT_EQ (gradient.point2, juce::Point<float> (11.0f, 12.0f));
    EXPECT_FALSE (gradient.isRadial);
    EXPECT_EQ (gradient.getColourAtPosition (0.0), productAccent.primary.withMultipliedAlpha (0.5f));
    EXPECT_EQ (gradient.getColourAtPosition (1.0), productAccent.secondary.withMultipliedAlpha (0.5f));
}

TEST_F (PaletteTest, TheSkinOverrideWinsOverTheUsersSettingOnlyWhileForced)
{
    EXPECT_EQ (varnel::SkinOverride().skin, Skin::instrument);
    EXPECT_FALSE (varnel::SkinOverride().forced);

    // skinOverride() hands out a reference to shared state, so the assignment lasts beyond this
    // statement. With forced false the stored black glass is ignored and the user's studio wins.
    varnel::skinOverride() = { Skin::blackGlass, false };
    EXPECT_EQ (varnel::skinInForce (Skin::studio), Skin::studio);

    varnel::skinOverride() = { Skin::blackGlass, true };
    for (auto user : { Skin::instrument, Skin::studio })
        EXPECT_EQ (varnel::skinInForce (user), Skin::blackGlass);

    // A second editor finds the override already set.
    EXPECT_EQ (varnel::skinOverride().skin, Skin::blackGlass);
    EXPECT_TRUE (varnel::skinOverride().forced);
}

// Uses no fixture because it only reads constants and leaves the palette alone.
TEST (GlassColours, FixedConstantsOfTheBlackGlassLook)
{
    EXPECT_EQ (varnel::tessel::pearl.getARGB(), 0xFFEEEEF1u);
    EXPECT_EQ (varnel::tessel::pearlBright.getARGB(), 0xFFF4F4F7u);
    EXPECT_EQ (varnel::tessel::glassBlack.getARGB(), 0xFF050506u);
    EXPECT_EQ (varnel::tessel::clipRed.getARGB(), 0xFFFF3B30u);
}
} // namespace
