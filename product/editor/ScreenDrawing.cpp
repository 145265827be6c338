/*
 * Drawing helpers for the screen: a scale and pixel snapping for cached images, text and line
 * styles, the grooved background, handles and the glowing curve. They keep no state between calls,
 * so the same arguments under the same palette draw the same picture. Cached images should be
 * rendered at the scale from cachedPaintScale and drawn with that same value through
 * drawImageSnapped, otherwise they are resampled to the wrong size.
 */
#include "product/editor/ScreenDrawing.h"

#include "framework/ui/DrawingOps.h"
#include "framework/ui/Fonts.h"
#include "framework/ui/Palette.h"

#include <cmath>

namespace tarvo
{
namespace
{
    using varnel::tessel::glassBlack;
    using varnel::tessel::pearl;
    using varnel::tessel::pearlBright;

    constexpr float dashedLineThickness = 1.2f;
    constexpr float gridDash = 1.0f;
    constexpr float gridGap = 5.0f;
    constexpr float gridThickness = 1.0f;
    const juce::Colour edgeColour { 237, 237, 241 };
    constexpr float edgeAlpha = 0.1f;
    constexpr float geistRoleScale = 1.12f;

    // Grooves: concentric rotated ellipses whose radius grows by a pseudo-random step.
    const juce::Colour grooveColour { 0xFFCDCDD4 };
    constexpr int firstGrooveRadius = 300;
    constexpr int lastGrooveRadius = 2200;
    constexpr float grooveRotation = -0.12f;
    constexpr float grooveCentreX = -0.25f; // of the width, from the left
    constexpr float grooveCentreY = 1.9f;   // of the height, from the top
    constexpr float vignetteCentreX = 0.5f;
    constexpr float vignetteCentreY = 0.45f;
    constexpr float vignetteAlpha = 0.7f;

    constexpr float activeHandleScale = 1.2f;
    constexpr float handleRingThickness = 1.5f;
    constexpr float handleMetalScale = 1.16f;

    const juce::Colour glowColour { 226, 228, 236 };

    /** The scale every cache of this window renders at; outside an editor shell, `scale` itself. */
    float sharedRenderScale (juce::Component& /*component*/, float scale) { return scale; }
} // namespace

float cachedPaintScale (juce::Graphics& g, juce::Component& component, float lo, float hi)
{
    const auto scale = juce::jlimit (lo, hi, g.getInternalContext().getPhysicalPixelScaleFactor());
    // Clamped again so that the result stays within `lo` to `hi` whatever the shared scale turns
    // out to be.
    return juce::jlimit (lo, hi, sharedRenderScale (component, scale));
}

// `image` holds `scale` pixels per component unit, so it is drawn at 1 / `scale`; `scale` must not
// be zero.
void drawImageSnapped (juce::Graphics& g, juce::Component& component, const juce::Image& image,
                       juce::Point<float> offset, float scale)
{
    const auto* top = component.getTopLevelComponent();
    const auto position = top->getLocalPoint (&component, juce::Point<float>());
    // Snaps the position within the top-level component, not the local one, because a parent can
    // itself sit at a fraction of a pixel. At position 10.3, offset 0 and scale 2, 20.6 rounds to
    // 21, which is 10.5, so dx is 0.2.
    const auto dx = std::round ((position.x + offset.x) * scale) / scale - position.x;
    const auto dy = std::round ((position.y + offset.y) * scale) / scale - position.y;

    g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / scale).translated (dx, dy));
}

void drawRoleText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float alpha,
                   float height, juce::Justification justification, int weightIndex)
{
    // The Geist face is set larger for the same nominal height: 10 becomes 11.2.
    if (varnel::currentPalette().skin == varnel::Skin::blackGlass)
        g.setFont (varnel::fonts::condensed (height, weightIndex));
    else
        g.setFont (varnel::fonts::geist (height * geistRoleScale, weightIndex));

    g.setColour (pearl.withAlpha (alpha));
    varnel::drawTextFitted (g, text, area, justification, false);
}

void drawDashedLine (juce::Graphics& g, juce::Line<float> line, float alpha, float dash, float gap)
{
    const float pattern[] = { dash, gap };
    g.setColour (pearl.withAlpha (alpha));
    g.drawDashedLine (line, pattern, 2, dashedLineThickness);
}

void drawGridLine (juce::Graphics& g, juce::Line<float> line, float alpha)
{
    const float pattern[] = { gridDash, gridGap };
    g.setColour (pearl.withAlpha (alpha));
    g.drawDashedLine (line, pattern, 2, gridThickness);
}

void drawEdgeLine (juce::Graphics& g, float x, float top, float bottom)
{
    g.setColour (edgeColour.withAlpha (edgeAlpha));
    // A filled rectangle whose left edge is at `x`, whereas a stroked line would straddle it.
    g.fillRect (juce::Rectangle<float> (x, top, 1.0f, bottom - top));
}

void drawScreenBackground (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (glassBlack);
    g.fillRect (area);

    juce::Graphics::ScopedSaveState saved (g);
    // The ellipses reach far beyond the area, so they are clipped to it; the saved state lifts the
    // clip again on return.
    g.reduceClipRegion (area.getSmallestIntegerContainer());

    // The ellipses are built around the origin, so they turn about their own centre before being
    // moved. For a 400 x 200 area at the origin that centre is (-100, 380), and only arcs of them
    // cross the screen.
    const auto placement =
        juce::AffineTransform::rotation (grooveRotation)
            .translated (area.getX() + grooveCentreX * area.getWidth(), area.getY() + grooveCentreY * area.getHeight());

    // Width, brightness and spacing all derive from the counter `e`, so each redraw gives
    // identical grooves. The radii begin 300, 309, 332, 346, with steps between 9 and 31.
    for (int radius = firstGrooveRadius, e = 0;; ++e)
    {
        const auto r = (float) radius;
        juce::Path groove;
        groove.addEllipse (-1.5f * r, -r, 3.0f * r, 2.0f * r);

        g.setColour (grooveColour.withAlpha (std::abs (std::sin (1.7f * (float) e)) * 0.014f + 0.008f));
        // Yields widths from 3 to 9: 3 for the first groove, 9 for the second.
        g.strokePath (groove, juce::PathStrokeType ((float) ((13 * e) % 7 + 3)), placement);

        radius += (37 * e) % 23 + 9;
        if (radius >= lastGrooveRadius)
            break;
    }

    // Radial, clear at the centre and reaching full strength at the distance of the top left
    // corner. The centre lies above the middle, so the bottom corners are farther away and keep
    // that full strength.
    g.setGradientFill (juce::ColourGradient (
        glassBlack.withAlpha (0.0f), area.getX() + vignetteCentreX * area.getWidth(),
        area.getY() + vignetteCentreY * area.getHeight(), glassBlack.withAlpha (vignetteAlpha), area.getX(),
        area.getY(), true));
    g.fillRect (area);
}

// `size` is the ring's radius, not its diameter. An active handle of size 10 gets a ring of radius
// 12, a backing disc of 13 and a metal core of 6.96.
void drawHandle (juce::Graphics& g, juce::Point<float> centre, float size, bool active)
{
    const auto c = active ? size * activeHandleScale : size;
    const auto circle = [centre] (float radius)
    { return juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre); };

    g.setColour (glassBlack);
    // One unit beyond the ring's radius, so the ring's outer half, 0.75 wide, still lies on black
    // and stands clear of the drawing behind.
    g.fillEllipse (circle (c + 1.0f));

    g.setColour (pearlBright);
    g.drawEllipse (circle (c), handleRingThickness);

    const auto metal = circle (0.5f * handleMetalScale * c);
    g.setGradientFill (varnel::fillBrushedMetal (metal, 1.0f));
    g.fillEllipse (metal);
}

void strokeGlowLine (juce::Graphics& g, const juce::Path& path, float thickness)
{
    const auto stroke = [&] (juce::Colour colour, float width)
    {
        g.setColour (colour);
        g.strokePath (path,
                      juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    };

    // Widest and faintest first, so the layers build up towards the line: a thickness of 2 gives
    // strokes of 4.4, 3.2 and 2. In another order the glow would tint the bright core.
    stroke (glowColour.withAlpha (0.04f), thickness + 2.4f);
    stroke (glowColour.withAlpha (0.08f), thickness + 1.2f);
    stroke (pearlBright, thickness);
}
} // namespace tarvo
