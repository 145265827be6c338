#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

namespace varnel
{
/** The three looks of the framework. Stored as a 32-bit integer; the values are persistent. */
enum class Skin : std::int32_t
{
    instrument = 0, ///< light greys; settings value "instrument"
    studio = 1,     ///< dark blue-greys; settings value "dark"
    blackGlass = 2  ///< near-black with lilac accents; only forced by a product
};

/** The accent colours a product passes to the editor shell. */
struct Accent
{
    juce::Colour primary;   ///< start of accent gradients, focus rings, ticks, the caret in the dark skins
    juce::Colour secondary; ///< end of accent gradients
    juce::Colour tint;      ///< accent ink of the light skin; fully transparent means "derive from primary"
    juce::Colour deep;
};

/** The process-wide colours every painter reads at paint time (message thread only). */
struct Palette
{
    juce::Colour bg;           ///< deepest surface; text-editor background; text on highlighted menu entries
    juce::Colour panel;        ///< window background
    juce::Colour raised;       ///< raised panel surface
    juce::Colour well;         ///< widget background, recessed wells
    juce::Colour popup;        ///< popup menus, alert windows, tooltips, pressed buttons, default fill
    juce::Colour control;      ///< button face
    juce::Colour controlHover; ///< button face under the mouse
    juce::Colour line;         ///< subtle translucent line: menu separators, outlines
    juce::Colour lineStrong;   ///< menu and alert borders, text-editor outline, scroll-bar thumb
    juce::Colour text;         ///< primary text
    juce::Colour textDim;      ///< secondary text
    juce::Colour textMuted;    ///< section headers, inactive menu entries, shortcut keys
    juce::Colour textFaint;    ///< faintest text
    juce::Colour red;          ///< warning red
    juce::Colour shade;        ///< fill around the scaled editor content
    Accent accent;             ///< the accent in force
    Skin skin = Skin::studio;  ///< the skin this palette was built for

    /** The ink for accent-coloured text: the primary accent in the dark skins; in the light skin
        the tint, or the primary with saturation x0.85 and brightness x0.82 when the tint is transparent. */
    juce::Colour accentInk() const;

    /** A linear gradient from accent.primary at `from` to accent.secondary at `to`, both alphas
        multiplied by `alpha`. */
    juce::ColourGradient accentGradient (juce::Point<float> from, juce::Point<float> to, float alpha) const;
};

/** A palette no skin has been applied to. */
Palette unskinnedPalette();

/** The black glass colours as a palette (with the unskinned accent; applySkin replaces it). */
Palette blackGlassPalette();

/** The process-wide current palette, created on first use unskinned. Never keep a copy across paints. */
Palette& currentPalette();

/** Rebuilds the current palette for `skin`. For the black glass skin, `accent` is overwritten with
    the skin's own accent before it is stored. */
void applySkin (Skin skin, Accent& accent);

/** The fill of highlighted popup-menu entries. */
juce::Colour selectionTint (const Palette& palette);

/** A skin a product forces on its editors; {instrument, false} until a product sets it. */
struct SkinOverride
{
    Skin skin = Skin::instrument;
    bool forced = false;
};

/** The process-wide skin override (message thread only). */
SkinOverride& skinOverride();

/** The skin an editor applies: the forced skin while the override is forced, else the user's choice. */
Skin skinInForce (Skin userSkin);

namespace tessel
{
    /** Fixed colours of the black glass look. */
    inline const juce::Colour pearl { 0xFFEEEEF1 };       ///< text, strokes and glints
    inline const juce::Colour pearlBright { 0xFFF4F4F7 }; ///< brightest highlights
    inline const juce::Colour glassBlack { 0xFF050506 };  ///< editor and content background
    inline const juce::Colour clipRed { 0xFFFF3B30 };     ///< clip lamps of the output strip
} // namespace tessel
} // namespace varnel
