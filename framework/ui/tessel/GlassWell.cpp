/*
 * Paints a sunken glass panel in layers: rim, gradient face, inner shadow, gloss and glint. The
 * finish supplies the face gradient and the glint's tint, while the other layers are plain black
 * or white with some transparency. Rim and glint reach outside the given rectangle, so callers
 * need to leave a margin around it.
 */
#include "framework/ui/tessel/GlassWell.h"

#include "framework/ui/tessel/ShadowCache.h"

namespace varnel::tessel
{
namespace
{
    constexpr float rimGrowth = 1.0f;
    constexpr float rimAlpha = 0.5f;
    constexpr float rimCorner = 3.5f;
    constexpr float faceCorner = 2.5f;
    constexpr float shadowFrameGrowth = 8.0f;
    constexpr float shadowHoleGrowth = 1.0f;
    constexpr float shadowHoleCorner = 3.0f;
    constexpr float shadowAlpha = 0.9f;
    constexpr int shadowRadius = 6;
    const juce::Point<int> shadowOffset { 0, 2 };
    constexpr float glossAlpha = 0.07f;
    constexpr float glossReach = 0.4f;
    constexpr float glintInset = 3.0f;
    constexpr float glintBelow = 1.2f;
    constexpr float glintAlpha = 0.22f;
    constexpr float glintThickness = 0.8f;
} // namespace

void drawGlassWell (juce::Graphics& g, juce::Rectangle<float> r, Finish finish)
{
    const auto& colours = finishColours (finish);

    g.setColour (juce::Colours::black.withAlpha (rimAlpha));
    g.fillRoundedRectangle ({ r.getX() - rimGrowth, r.getY() - rimGrowth,
                              juce::jmax (r.getWidth() + 2.0f * rimGrowth, 0.0f),
                              juce::jmax (r.getHeight() + 2.0f * rimGrowth, 0.0f) },
                            rimCorner);

    g.setGradientFill (juce::ColourGradient::vertical (colours[wellTop], r.getY(), colours[wellBottom], r.getBottom()));
    g.fillRoundedRectangle (r, faceCorner);

    {
        juce::Graphics::ScopedSaveState clip (g);
        juce::Path face;
        face.addRoundedRectangle (r, faceCorner);
        // Keeps shadow and gloss inside the rounded corners; the clip ends with this block, since
        // the glint lies below the face.
        g.reduceClipRegion (face);

        // A frame around the well whose shadow falls inwards.
        juce::Path frame;
        frame.addRectangle (r.expanded (shadowFrameGrowth));
        frame.addRoundedRectangle (r.expanded (shadowHoleGrowth), shadowHoleCorner);
        // Even-odd filling is what turns the inner rectangle into a hole; the frame would
        // otherwise risk being a solid plate.
        frame.setUsingNonZeroWinding (false);
        // The offset of 2 px downwards makes the shade deeper at the top edge than at the bottom.
        drawCachedShadow (g, frame, juce::Colours::black.withAlpha (shadowAlpha), shadowRadius, shadowOffset, "glass");

        // Runs diagonally from the top left corner and is gone at 40 percent of each side: in a
        // well of 100 x 20, at 40 px across and 8 px down.
        g.setGradientFill (juce::ColourGradient (
            juce::Colours::white.withAlpha (glossAlpha), r.getTopLeft(), juce::Colours::white.withAlpha (0.0f),
            { r.getX() + glossReach * r.getWidth(), r.getY() + glossReach * r.getHeight() }, false));
        g.fillRect (r);
    }

    g.setColour (colours[sheen].withAlpha (glintAlpha));
    g.drawLine (r.getX() + glintInset, r.getBottom() + glintBelow, r.getRight() - glintInset,
                r.getBottom() + glintBelow, glintThickness);
}
} // namespace varnel::tessel
