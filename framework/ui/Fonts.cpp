/*
 * Turns a text role, height and weight into a concrete font by picking a face for the current skin
 * and adjusting height and kerning. The roles label, control, value, caption and byWeight branch
 * on black glass and pass on to geist, inter or condensed, which fetch the typeface from the
 * shared cache. The skin is read when a role is called, so a font built earlier keeps its old face
 * after a skin change.
 */
#include "framework/ui/Fonts.h"

#include "framework/ui/FontCache.h"
#include "framework/ui/Palette.h"

#include <juce_events/juce_events.h>

namespace varnel::fonts
{
namespace
{
    constexpr float geistLabelScale = 1.12f;
    constexpr float geistValueScale = 1.08f;
    constexpr float condensedScale = 1.355f;
    constexpr float condensedKerning = 0.02f;
    constexpr float interMinimumHeight = 12.5f;
    constexpr float captionKerning = 0.01f;
    constexpr float lightWeightKerning = -0.005f;
    constexpr float heavyWeightKerning = -0.025f;
    constexpr int captionWeightIndex = 2;

    juce::Typeface::Ptr face (FontCache::Face which)
    {
        // This pointer holds the cache just for the call; unless another holder exists, the cache
        // goes with it and the next call parses the face again.
        juce::SharedResourcePointer<FontCache> cache;
        return cache->getTypeface (which);
    }

    juce::Font fontFor (juce::Typeface::Ptr typeface, float height)
    {
        // Without the embedded face, text still draws in the default font at the requested height.
        if (typeface == nullptr)
            return juce::Font (height);

        return juce::Font (typeface).withHeight (height);
    }

    bool isBlackGlass() { return currentPalette().skin == Skin::blackGlass; }
} // namespace

juce::Typeface::Ptr geistTypeface (int weightIndex)
{
    const auto index = juce::jlimit (0, 4, weightIndex);
    // Depends on the five Geist enumerators being adjacent and ordered from light to heavy; the
    // same holds for Inter's four below.
    return face (static_cast<FontCache::Face> ((int) FontCache::Face::geistRegular + index));
}

juce::Typeface::Ptr condensedTypeface (int index)
{
    return face (juce::jlimit (0, 1, index) == 0 ? FontCache::Face::condensedMedium : FontCache::Face::condensedBold);
}

juce::Font geist (float height, int weightIndex, bool /*tabular*/)
{
    return fontFor (geistTypeface (weightIndex), height);
}

juce::Font inter (float height, int weightIndex)
{
    const auto index = juce::jlimit (0, 3, weightIndex);
    return fontFor (face (static_cast<FontCache::Face> ((int) FontCache::Face::interRegular + index)),
                    juce::jmax (height, interMinimumHeight));
}

juce::Font condensed (float height, int weightIndex, bool /*tabular*/)
{
    return fontFor (condensedTypeface (weightIndex > 3 ? 1 : 0), height * condensedScale)
        .withExtraKerningFactor (condensedKerning);
}

juce::Font brand (float height, bool display)
{
    return fontFor (face (display ? FontCache::Face::sedgwickAveDisplay : FontCache::Face::sedgwickAve), height);
}

// For example 9 becomes 11, 12 becomes 13 and 14 stays 14.
float raisedHeight (float height) noexcept { return height >= 13.0f ? height : juce::jmax (height + 1.0f, 11.0f); }

int weightIndexFor (int numericWeight) noexcept
{
    if (numericWeight < 450)
        return 0;
    if (numericWeight < 550)
        return 1;
    if (numericWeight < 650)
        return 2;
    if (numericWeight < 750)
        return 3;
    return 4;
}

juce::Font label (float height, int weightIndex)
{
    return isBlackGlass() ? inter (height, weightIndex) : geist (height * geistLabelScale, weightIndex, false);
}

juce::Font control (float height, int weightIndex)
{
    return isBlackGlass() ? condensed (height, weightIndex, false)
                          : geist (height * geistLabelScale, weightIndex, false);
}

juce::Font value (float height, int weightIndex)
{
    const auto raised = raisedHeight (height);
    // A height of 10 is raised to 11 first, then scaled to 14.905 condensed or 11.88 in Geist.
    return isBlackGlass() ? condensed (raised, weightIndex, true) : geist (raised * geistValueScale, weightIndex, true);
}

juce::Font caption (float height)
{
    const auto raised = raisedHeight (height);
    if (isBlackGlass())
        return condensed (raised, captionWeightIndex, false);

    return geist (raised * geistLabelScale, 1, false).withExtraKerningFactor (captionKerning);
}

juce::Font byWeight (float height, int numericWeight)
{
    const auto index = weightIndexFor (numericWeight);
    // Condensed has two weights here, so 750 and up gives Bold and lower values give Medium.
    if (isBlackGlass())
        return condensed (height, index, false);

    // Weights from 650 up (index 3 and 4) are set tighter than lighter ones.
    return geist (height * geistLabelScale, index, false)
        .withExtraKerningFactor (index <= 2 ? lightWeightKerning : heavyWeightKerning);
}
} // namespace varnel::fonts
