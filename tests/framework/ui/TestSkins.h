#pragma once

#include "framework/ui/LookAndFeel.h"
#include "framework/ui/Palette.h"

namespace halvex::test
{
/** A skin's name in picture file names and failure messages. */
inline const char* skinName (varnel::Skin skin)
{
    switch (skin)
    {
        case varnel::Skin::instrument: return "instrument";
        case varnel::Skin::studio: return "studio";
        case varnel::Skin::blackGlass: return "blackglass";
    }
    return "unknown";
}

/** The accent colours the interface tests paint with: the limiter's own. */
inline varnel::Accent testAccent()
{
    return { juce::Colour (0xFFFF5C5C), juce::Colour (0xFFD61F69), juce::Colour (0xFFE8423F),
             juce::Colour (0xFFE2A8B0) };
}

/** Applies `skin` with the test accent to the process-wide palette (a ScopedPalette puts it back). */
inline void useSkin (varnel::Skin skin)
{
    auto accent = testAccent();
    varnel::applySkin (skin, accent);
}

/** Applies `skin` with the test accent and hands the new palette to `lookAndFeel`. */
inline void useSkin (varnel::Skin skin, juce::LookAndFeel_V4& lookAndFeel)
{
    useSkin (skin);
    varnel::applyPaletteToLookAndFeel (lookAndFeel);
}
} // namespace halvex::test
