/*
 * Helpers for text, icons and control faces that keep no state between calls. The text drawing
 * functions lay out glyphs with the context's current font, then share one last step that shifts
 * each glyph onto the physical pixel grid and draws it. The icon, focus ring and raised face
 * functions leave their last colour set on the context, so a caller must set its own again
 * afterwards.
 */
#include "framework/ui/DrawingOps.h"

#include "framework/ui/Palette.h"

#include <cmath>

namespace varnel
{
namespace
{
    constexpr float iconGrid = 24.0f;
    constexpr float minimumFitScale = 0.8f;
    constexpr float minimumPixelScale = 0.25f;
    constexpr float focusRingGap = 3.0f;
    constexpr float focusRingThickness = 2.0f;
    constexpr float faceSide = 3.0f;
    constexpr float faceShadowAlpha = 0.1f;
    constexpr float faceSideDarkening = 0.32f;
    constexpr float brightFaceThreshold = 0.6f;
    constexpr float brightFaceHighlight = 0.55f;
    constexpr float darkFaceHighlight = 0.22f;
    constexpr float faceOutlineAlpha = 0.13f;
} // namespace

float roundedUpWidth (const juce::Font& font, const juce::String& text)
{
    return std::ceil (font.getStringWidthFloat (text));
}

juce::Rectangle<float> insetHalfPixel (juce::Rectangle<float> area)
{
    return { area.getX() + 0.5f, area.getY() + 0.5f, juce::jmax (area.getWidth() - 1.0f, 0.0f),
             juce::jmax (area.getHeight() - 1.0f, 0.0f) };
}

void drawIcon (juce::Graphics& g, const juce::Path& icon, juce::Rectangle<float> area, juce::Colour colour,
               float strokeThickness)
{
    const auto scale = juce::jmin (area.getWidth(), area.getHeight()) / iconGrid;
    const auto centre = area.getCentre();
    // The grid's middle goes to the origin first, so scaling happens around it. A 48 by 30 area
    // gives a scale of 1.25. The transform applies to the path's points before stroking, so
    // strokeThickness isn't scaled.
    const auto transform = juce::AffineTransform::translation (-iconGrid * 0.5f, -iconGrid * 0.5f)
                               .scaled (scale)
                               .translated (centre.x, centre.y);

    g.setColour (colour);
    g.strokePath (icon,
                  juce::PathStrokeType (strokeThickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                  transform);
}

void snapGlyphsToPixels (juce::Graphics& g, juce::GlyphArrangement& glyphs)
{
    // The lower bound keeps the divisions below away from zero. At a scale of 1.5, a glyph at x =
    // 10.4 lies at 15.6 physical pixels, rounds to 16 and moves to about 10.67.
    const auto scale = juce::jmax (g.getInternalContext().getPhysicalPixelScaleFactor(), minimumPixelScale);

    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
    {
        auto& glyph = glyphs.getGlyph (i);
        const auto x = glyph.getLeft();
        const auto y = glyph.getBaselineY();
        glyph.moveBy (std::round (x * scale) / scale - x, std::round (y * scale) / scale - y);
    }

    glyphs.draw (g);
}

void drawSnappedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                      juce::Justification justification, int maximumLines, float minimumHorizontalScale)
{
    if (text.isEmpty() || area.isEmpty() || ! g.clipRegionIntersects (area))
        return;

    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (g.getCurrentFont(), text, (float) area.getX(), (float) area.getY(), (float) area.getWidth(),
                          (float) area.getHeight(), justification, maximumLines, minimumHorizontalScale);
    snapGlyphsToPixels (g, glyphs);
}

void drawSingleLine (juce::Graphics& g, const juce::String& text, float x, float baselineY,
                     juce::Justification justification)
{
    if (text.isEmpty())
        return;

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (g.getCurrentFont(), text, x, baselineY);

    if (justification.testFlags (juce::Justification::right)
        || justification.testFlags (juce::Justification::horizontallyCentred))
    {
        // Measured over the whole line, spaces included. With x = 100 and a width of 40,
        // right-justified text starts at 60 and centred text at 80; right wins if both flags are
        // set.
        auto width = glyphs.getBoundingBox (0, -1, true).getWidth();
        if (! justification.testFlags (juce::Justification::right))
            width *= 0.5f;

        glyphs.moveRangeOfGlyphs (0, -1, -width, 0.0f);
    }

    snapGlyphsToPixels (g, glyphs);
}

// Gives up positive letter spacing first and narrows the glyphs only if that isn't enough. Text
// 100 wide in a width of 90 is scaled by 0.9; in a width of 50 it stops at 0.8 and stays too wide,
// so the caller must still cut it.
juce::Font fitFontToWidth (const juce::Font& font, const juce::String& text, float width)
{
    auto fitted = font;
    auto textWidth = roundedUpWidth (fitted, text);

    if (textWidth > width)
    {
        if (fitted.getExtraKerningFactor() > 0.0f)
        {
            fitted.setExtraKerningFactor (juce::jmin (fitted.getExtraKerningFactor(), 0.0f));
            textWidth = roundedUpWidth (fitted, text);
        }

        if (textWidth > width)
            fitted.setHorizontalScale (fitted.getHorizontalScale() * juce::jmax (width / textWidth, minimumFitScale));
    }

    return fitted;
}

void drawTextFitted (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                     juce::Justification justification, bool useEllipsis)
{
    if (text.isEmpty() || area.isEmpty() || ! g.clipRegionIntersects (area.getSmallestIntegerContainer()))
        return;

    const auto font = fitFontToWidth (g.getCurrentFont(), text, area.getWidth());

    juce::GlyphArrangement glyphs;
    // Laid out at the origin because the justification below moves the line into the area. The
    // width limit cuts whatever fitting couldn't squeeze in.
    glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, area.getWidth(), useEllipsis);
    glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                          justification);
    snapGlyphsToPixels (g, glyphs);
}

void drawFocusRing (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius)
{
    const auto& p = currentPalette();
    // The two-unit stroke is centred three units out, so it covers from two to four units outside
    // the area.
    const juce::Rectangle<float> ring (area.getX() - focusRingGap, area.getY() - focusRingGap,
                                       juce::jmax (area.getWidth() + 2.0f * focusRingGap, 0.0f),
                                       juce::jmax (area.getHeight() + 2.0f * focusRingGap, 0.0f));

    g.setColour (p.skin == Skin::instrument ? p.text : p.accent.primary);
    g.drawRoundedRectangle (ring, cornerRadius + focusRingGap, focusRingThickness);
}

void drawRaisedFace (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, juce::Colour colour,
                     float pressedAmount)
{
    // Pressing lowers the face while the side's bottom edge stays put. With y = 10, height 20 and
    // pressedAmount 0.5, the face spans 11.5 to 31.5 and the side ends at 33, leaving 1.5 visible;
    // at 1 the face hides the side. The shadow reaches four units below the area, so the clip
    // needs that room.
    const auto top = area.getY() + faceSide * pressedAmount;
    const auto sideHeight = juce::jmax (area.getBottom() + faceSide - top, 0.0f);
    const auto r = cornerRadius;

    g.setColour (juce::Colours::black.withAlpha (faceShadowAlpha));
    g.fillRoundedRectangle (area.getX(), top + 1.0f, area.getWidth(), sideHeight, r);

    g.setColour (colour.darker (faceSideDarkening));
    g.fillRoundedRectangle (area.getX(), top, area.getWidth(), sideHeight, r);

    g.setColour (colour);
    g.fillRoundedRectangle (area.getX(), top, area.getWidth(), area.getHeight(), r);

    g.setColour (juce::Colours::white.withAlpha (colour.getBrightness() > brightFaceThreshold ? brightFaceHighlight
                                                                                              : darkFaceHighlight));
    // Inset by the corner radius at both ends, which keeps the highlight on the straight part of
    // the top edge.
    g.fillRect (area.getX() + r, top + 1.0f, juce::jmax (area.getWidth() - 2.0f * r, 0.0f), 1.0f);

    g.setColour (juce::Colours::black.withAlpha (faceOutlineAlpha));
    g.drawRoundedRectangle (area.getX() + 0.5f, top + 0.5f, juce::jmax (area.getWidth() - 1.0f, 0.0f),
                            juce::jmax (area.getHeight() - 1.0f, 0.0f), r, 1.0f);
}

// Paints nothing itself: the caller gets a linear gradient along the area's diagonal to use as a
// fill. Stop positions are fractions of that diagonal, and alpha multiplies every tone.
juce::ColourGradient fillBrushedMetal (juce::Rectangle<float> area, float alpha)
{
    const auto tone = [alpha] (juce::uint32 argb) { return juce::Colour (argb).withMultipliedAlpha (alpha); };

    juce::ColourGradient gradient (tone (0xFFF7F7F9), area.getTopLeft(), tone (0xFFF7F7F9), area.getBottomRight(),
                                   false);
    gradient.addColour (0.2, tone (0xFFDCDDE2));
    gradient.addColour (0.38, tone (0xFFF4F4F6));
    gradient.addColour (0.56, tone (0xFFD4D5DA));
    gradient.addColour (0.74, tone (0xFFF5F5F7));
    gradient.addColour (0.9, tone (0xFFDEDFE4));
    return gradient;
}
} // namespace varnel
