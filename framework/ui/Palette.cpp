/*
 * Builds the colour set of each skin and holds the one in force in a function-local static.
 * applySkin assembles a full palette and assigns it over that static, so references from
 * currentPalette() stay valid and see the new colours. accentInk and selectionTint derive their
 * results from a palette on each call. The override is separate state: skinInForce only chooses a
 * skin, which takes effect once it is passed to applySkin.
 */
#include "framework/ui/Palette.h"

namespace varnel
{
namespace
{
    constexpr float inkSaturationFactor = 0.85f;
    constexpr float inkBrightnessFactor = 0.82f;
    constexpr float darkSelectionAlpha = 0.16f;
    constexpr float lightSelectionAlpha = 0.2f;
    constexpr float lightSelectionTextAlpha = 0.04f;

    Accent blackGlassAccent()
    {
        return { juce::Colour (0xFFD8CCFF), juce::Colour (0xFF9EC0FF), juce::Colour (0xFFD8CCFF),
                 juce::Colour (0xFF1B1834) };
    }
} // namespace

juce::Colour Palette::accentInk() const
{
    if (skin != Skin::instrument)
        return accent.primary;

    // Only alpha is tested, so a default-constructed tint, which is transparent, selects the
    // derived ink below.
    if (accent.tint.getAlpha() != 0)
        return accent.tint;

    // For a primary of 0xFFFF9A3C, saturation drops from about 0.76 to 0.65 and brightness from 1
    // to 0.82, giving a darker ink for pale surfaces.
    return accent.primary.withMultipliedSaturation (inkSaturationFactor).withMultipliedBrightness (inkBrightnessFactor);
}

juce::ColourGradient Palette::accentGradient (juce::Point<float> from, juce::Point<float> to, float alpha) const
{
    return juce::ColourGradient (accent.primary.withMultipliedAlpha (alpha), from,
                                 accent.secondary.withMultipliedAlpha (alpha), to, false);
}

Palette unskinnedPalette()
{
    Palette p;
    p.bg = juce::Colour (0xFF07090D);
    p.panel = juce::Colour (0xFF0D1117);
    p.raised = juce::Colour (0xFF131821);
    p.well = juce::Colour (0xFF11161E);
    p.popup = juce::Colour (0xFF1A212C);
    p.control = juce::Colour (0xFF222A36);
    p.controlHover = juce::Colour (0xFF2B3442);
    // The top byte is alpha: 0x14 is about 8% white and 0x26 about 15%, so lines lighten whatever
    // lies beneath.
    p.line = juce::Colour (0x14FFFFFF);
    p.lineStrong = juce::Colour (0x26FFFFFF);
    p.text = juce::Colour (0xFFE9EDF3);
    p.textDim = juce::Colour (0xFF8E98A8);
    p.textMuted = juce::Colour (0xFF566070);
    p.textFaint = juce::Colour (0xFF3C4452);
    p.red = juce::Colour (0xFFFF4D5E);
    p.shade = juce::Colour (0xFF07090D);
    p.accent = { juce::Colour (0xFFFF9A3C), juce::Colour (0xFFFF3D6E), juce::Colour (0xFFFFBF1A),
                 juce::Colour (0xFFE4B09A) };
    p.skin = Skin::studio;
    return p;
}

Palette blackGlassPalette()
{
    // A colour added to Palette keeps its unskinned value here until this function overrides it.
    auto p = unskinnedPalette();
    p.bg = juce::Colour (0xFF050506);
    p.panel = juce::Colour (0xFF0A0A0C);
    p.raised = juce::Colour (0xFF101013);
    p.well = juce::Colour (0xFF0D0D10);
    p.popup = juce::Colour (0xFF15151A);
    p.control = juce::Colour (0xFF17171C);
    p.controlHover = juce::Colour (0xFF222229);
    p.line = juce::Colour (0x18EDEAF2);
    p.lineStrong = juce::Colour (0x2CEDEAF2);
    p.text = juce::Colour (0xFFEDEAF2);
    p.textDim = juce::Colour (0xFFAAA7B5);
    p.textMuted = juce::Colour (0xFF8A8796);
    p.textFaint = juce::Colour (0xFF3A3942);
    p.red = juce::Colour (0xFFFF6B7A);
    p.shade = juce::Colour (0xFF000000);
    p.skin = Skin::blackGlass;
    return p;
}

Palette& currentPalette()
{
    static Palette palette = unskinnedPalette();
    return palette;
}

void applySkin (Skin skin, Accent& accent)
{
    Palette p;

    if (skin == Skin::instrument)
    {
        p = unskinnedPalette();
        p.bg = juce::Colour (0xFFC6C6BF);
        p.panel = juce::Colour (0xFFD4D4CE);
        p.raised = juce::Colour (0xFFE2E2DC);
        p.well = juce::Colour (0xFFDCDCD6);
        p.popup = juce::Colour (0xFFECECE7);
        p.control = juce::Colour (0xFFECECE7);
        p.controlHover = juce::Colour (0xFFF6F6F2);
        // Lines are translucent near-black here, since they have to darken a pale surface.
        p.line = juce::Colour (0x26141514);
        p.lineStrong = juce::Colour (0x55141514);
        p.text = juce::Colour (0xFF141514);
        p.textDim = juce::Colour (0xFF4A4C49);
        p.textMuted = juce::Colour (0xFF585A55);
        p.textFaint = juce::Colour (0xFFA3A59F);
        p.red = juce::Colour (0xFFD93B2B);
        p.shade = juce::Colour (0xFFBFC1BD);
    }
    else if (skin == Skin::blackGlass)
    {
        p = blackGlassPalette();
        // This changes the caller's variable, so a caller that may switch back to another skin
        // needs its own copy of the earlier accent.
        accent = blackGlassAccent();
    }
    else
    {
        p = unskinnedPalette();
        // These two are lighter than in unskinnedPalette(), so an applied studio skin differs from
        // the initial palette although both carry Skin::studio.
        p.textDim = juce::Colour (0xFF9AA4B3);
        p.textMuted = juce::Colour (0xFF808A9A);
    }

    // Set after the branches because each one replaces p as a whole, which would discard an
    // earlier assignment.
    p.accent = accent;
    p.skin = skin;
    currentPalette() = p;
}

juce::Colour selectionTint (const Palette& palette)
{
    if (palette.skin != Skin::instrument)
        return palette.accent.primary.withAlpha (darkSelectionAlpha);

    // Lays 4% of the text colour over the ink at 20%; for opaque inputs the combined alpha is 1 -
    // 0.8 * 0.96, about 0.23.
    return palette.accentInk()
        .withAlpha (lightSelectionAlpha)
        .overlaidWith (palette.text.withAlpha (lightSelectionTextAlpha));
}

SkinOverride& skinOverride()
{
    static SkinOverride override;
    return override;
}

Skin skinInForce (Skin userSkin)
{
    const auto& forcedSkin = skinOverride();
    // The flag decides, not the skin value, because an unset override also holds Skin::instrument.
    return forcedSkin.forced ? forcedSkin.skin : userSkin;
}
} // namespace varnel
