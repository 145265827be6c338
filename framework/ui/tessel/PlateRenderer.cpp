/*
 * Paints one plate into a new image from back to front: shadows, gradient body, corner bevels, the
 * textured and lit face, and the screws. renderPlate sets a single transform from design units to
 * device pixels, and the drawing helpers then work in design units from the panel's top left
 * corner. The face texture is the exception: renderPlateSurface returns it in device pixels, so it
 * is drawn past that transform. Later layers cover earlier ones, and the face is painted under a
 * clip that ends before the screws.
 */
#include "framework/ui/tessel/PlateRenderer.h"

#include "framework/ui/tessel/PlateTexture.h"

#include <cmath>

namespace varnel::tessel
{
namespace
{
    // The glow position is in panel pixels, unlike the lengths below, which are design units.
    // renderPlate divides it by 0.8, so 6.4 becomes 8 units.
    constexpr float glowCentreAcross = 0.3f;
    constexpr float glowCentreDownPixels = 6.4f;

    // Outer shadows.
    constexpr float wideShadowAlpha = 0.55f;
    // Shadows have to fit the 40-unit bleed or the image edge cuts them off. The wide one spreads
    // 30 units to each side, and the offset one reaches 14 + 22 = 36 below the panel.
    constexpr int wideShadowRadius = 30;
    constexpr float dropShadowAlpha = 0.95f;
    constexpr int dropShadowRadius = 22;
    constexpr int dropShadowOffset = 14;
    constexpr float dropShadowInsetX = 4.0f;
    constexpr float dropShadowInsetY = 8.0f;

    // Body and bevels.
    constexpr float bodyGradientAcross = 0.35f;
    constexpr float bodyGradientDown = 1.4f;
    constexpr float bodyStop22 = 0.22f;
    constexpr float bodyStop70 = 0.7f;
    // Bevels and face share their diagonal edges. At the top left the bevel ends on x + y = c + 2
    // x 2.5, and the face, inset by 3 and cut by c - 1, starts on x + y = 2 x 3 + c - 1; both are
    // c + 5. Change this depth, faceInset or that cut together.
    constexpr float bevelDepth = 2.5f;
    constexpr float bevelTopLeftAlpha = 0.55f;
    constexpr float bevelTopRightAlpha = 0.22f;
    constexpr float bevelBottomLeftAlpha = 0.35f;
    constexpr float bevelBottomRightAlpha = 0.6f;

    // The face inside the rim.
    constexpr float faceInset = 3.0f;
    constexpr float glossAlpha = 0.1f;
    constexpr float glossMiddleAlpha = 0.02f;
    constexpr float glossMiddle = 0.3f;
    constexpr float glossAcross = 0.55f;
    constexpr float sheenSpotAlpha = 0.12f;
    constexpr float sheenSpotAcross = 0.2f;
    constexpr float sheenSpotAbove = 0.4f;
    constexpr float sheenSpotRadius = 0.5f;
    constexpr float streakAlpha = 0.045f;
    constexpr float streakStart = 0.18f;
    constexpr float streakPeak = 0.26f;
    constexpr float streakEnd = 0.3f;
    constexpr float bottomShadeAlpha = 0.35f;
    constexpr float bottomShadeMiddleAlpha = 0.05f;
    constexpr float bottomShadeMiddle = 0.6f;
    constexpr float topGlowSquash = 0.6f;
    constexpr float topGlowRadius = 250.0f;
    constexpr float topGlowCentreAlpha = 0.17f;
    constexpr float topGlowInnerAlpha = 0.085f;
    constexpr float topGlowInner = 0.35f;
    constexpr float topGlowOuterAlpha = 0.015f;
    constexpr float topGlowOuter = 0.7f;
    constexpr float innerEdgeAlpha = 0.7f;
    constexpr float topHighlightAlpha = 0.22f;
    constexpr float topHighlightY = 4.5f;

    // Screws.
    constexpr float screwInset = 14.0f;
    constexpr float screwShadowDiameter = 10.8f;
    constexpr float screwShadowDx = 0.8f;
    constexpr float screwShadowDy = 1.4f;
    constexpr float screwShadowAlpha = 0.7f;
    constexpr float screwDiameter = 10.0f;
    constexpr float screwLightDx = -1.8f;
    constexpr float screwLightDy = -2.0f;
    constexpr float screwDarkDx = 3.2f;
    constexpr float screwDarkDy = 3.0f;
    constexpr float screwMiddleStop = 0.45f;
    constexpr float screwRimAlpha = 0.25f;
    constexpr float screwRimThickness = 0.7f;
    constexpr float socketRadius = 2.2f;
    constexpr float socketTurnPerScrew = 0.6f;
    constexpr float socketTurn = 0.2f;
    const juce::Colour socketColour { 0xFF050407 };

    void fillQuad (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, juce::Point<float> c,
                   juce::Point<float> d, juce::Colour colour)
    {
        juce::Path quad;
        quad.startNewSubPath (a);
        quad.lineTo (b);
        quad.lineTo (c);
        quad.lineTo (d);
        quad.closeSubPath();
        g.setColour (colour);
        g.fillPath (quad);
    }

    // Each bevel is the cut corner edge moved inwards by 2.5 units in x and y. With c = 18 the top
    // left one joins (0, 18)-(18, 0) to (20.5, 2.5)-(2.5, 20.5). Sheen on the upper corners and
    // black on the lower ones, strongest at the top left and bottom right, match light coming from
    // the top left.
    void drawBevels (juce::Graphics& g, float u, float v, float c, juce::Colour sheenColour)
    {
        const auto b = bevelDepth;
        fillQuad (g, { 0.0f, c }, { c, 0.0f }, { c + b, b }, { b, c + b }, sheenColour.withAlpha (bevelTopLeftAlpha));
        fillQuad (g, { u - c, 0.0f }, { u, c }, { u - b, c + b }, { u - c - b, b },
                  sheenColour.withAlpha (bevelTopRightAlpha));
        fillQuad (g, { 0.0f, v - c }, { c, v }, { c + b, v - b }, { b, v - c - b },
                  juce::Colours::black.withAlpha (bevelBottomLeftAlpha));
        fillQuad (g, { u, v - c }, { u - c, v }, { u - c - b, v - b }, { u - b, v - c - b },
                  juce::Colours::black.withAlpha (bevelBottomRightAlpha));
    }

    // Draws the shadow, head, rim and socket round the centre (x, y). The index only turns the
    // socket, by 0.6 radians a screw from 0.2, so the four sockets stand at 0.2, 0.8, 1.4 and 2.0
    // radians and do not look stamped.
    void drawScrew (juce::Graphics& g, float x, float y, int index, const FinishColours& colours)
    {
        g.setColour (juce::Colours::black.withAlpha (screwShadowAlpha));
        g.fillEllipse (juce::Rectangle<float> (screwShadowDiameter, screwShadowDiameter)
                           .withCentre ({ x + screwShadowDx, y + screwShadowDy }));

        const auto head = juce::Rectangle<float> (screwDiameter, screwDiameter).withCentre ({ x, y });
        // The radial gradient is centred up and left of the head's middle, and its second point
        // lies (5, 5) further on, a radius of 7.07. The far edge of the head is 5 + 2.69 = 7.69
        // from that centre, so the lower right reaches the full dark colour.
        juce::ColourGradient headFill (colours[screwLight], x + screwLightDx, y + screwLightDy, colours[screwDark],
                                       x + screwDarkDx, y + screwDarkDy, true);
        headFill.addColour (screwMiddleStop, colours[screwMiddle]);
        g.setGradientFill (headFill);
        g.fillEllipse (head);

        g.setColour (colours[sheen].withAlpha (screwRimAlpha));
        g.drawEllipse (head, screwRimThickness);

        juce::Path socket;
        for (int k = 0; k < 6; ++k)
        {
            const auto t =
                (float) k * juce::MathConstants<float>::pi / 3.0f + socketTurnPerScrew * (float) index + socketTurn;
            const juce::Point<float> corner (x + socketRadius * std::cos (t), y + socketRadius * std::sin (t));
            if (k == 0)
                socket.startNewSubPath (corner);
            else
                socket.lineTo (corner);
        }
        socket.closeSubPath();
        g.setColour (socketColour);
        g.fillPath (socket);
    }

    // Lays light and shade over the texture already painted. The fills cover the plain face
    // rectangle or more, so the caller must have set the chamfered clip first. The glow centre is
    // in design units here.
    void drawFaceLight (juce::Graphics& g, float fw, float fh, juce::Point<float> glow, Finish finish,
                        juce::Colour sheenColour)
    {
        const juce::Rectangle<float> face (faceInset, faceInset, fw, fh);
        const auto clear = juce::Colours::transparentBlack;

        juce::ColourGradient gloss (sheenColour.withAlpha (glossAlpha), faceInset, faceInset,
                                    sheenColour.withAlpha (0.0f), glossAcross * fw + faceInset, fh + faceInset, false);
        gloss.addColour (glossMiddle, sheenColour.withAlpha (glossMiddleAlpha));
        g.setGradientFill (gloss);
        g.fillRect (face);

        // The centre sits above the face, so only the lower part of the circle lights it. For a
        // face of 244 x 119 it is at (51.8, -44.6) with radius 122, and the spot fades out at y =
        // 77.4.
        const juce::Point<float> spot (sheenSpotAcross * fw + faceInset, faceInset - sheenSpotAbove * fh);
        g.setGradientFill (juce::ColourGradient (sheenColour.withAlpha (sheenSpotAlpha), spot,
                                                 sheenColour.withAlpha (0.0f),
                                                 spot.translated (sheenSpotRadius * fw, 0.0f), true));
        g.fillRect (face);

        if (finish != Finish::purple)
        {
            const auto white = juce::Colours::white;
            juce::ColourGradient streak (white.withAlpha (0.0f), faceInset, faceInset, white.withAlpha (0.0f),
                                         fw + faceInset, fh + faceInset, false);
            streak.addColour (streakStart, white.withAlpha (0.0f));
            streak.addColour (streakPeak, white.withAlpha (streakAlpha));
            streak.addColour (streakEnd, white.withAlpha (0.0f));
            g.setGradientFill (streak);
            g.fillRect (face);
        }

        juce::ColourGradient bottom (clear, 0.0f, faceInset, juce::Colours::black.withAlpha (bottomShadeAlpha), 0.0f,
                                     fh + faceInset, false);
        bottom.addColour (bottomShadeMiddle, juce::Colours::black.withAlpha (bottomShadeMiddleAlpha));
        g.setGradientFill (bottom);
        g.fillRect (face);

        {
            // Scaling about the glow's centre keeps it in place while its radius of 250 shrinks to
            // 250 x 0.6 = 150 vertically. The saved state confines the squash to this block.
            juce::Graphics::ScopedSaveState squashed (g);
            g.addTransform (juce::AffineTransform::scale (1.0f, topGlowSquash, glow.x, glow.y));
            juce::ColourGradient topGlow (juce::Colours::white.withAlpha (topGlowCentreAlpha), glow,
                                          juce::Colours::white.withAlpha (0.0f), glow.translated (topGlowRadius, 0.0f),
                                          true);
            topGlow.addColour (topGlowInner, juce::Colours::white.withAlpha (topGlowInnerAlpha));
            topGlow.addColour (topGlowOuter, juce::Colours::white.withAlpha (topGlowOuterAlpha));
            g.setGradientFill (topGlow);
            g.fillEllipse (juce::Rectangle<float> (2.0f * topGlowRadius, 2.0f * topGlowRadius).withCentre (glow));
        }
    }
} // namespace

namespace plate
{
    float cornerCutFor (int panelWidth) noexcept
    {
        return panelWidth >= wideCornerFromWidth ? wideCornerCut : narrowCornerCut;
    }

    juce::Point<float> glowCentreFor (int panelWidth) noexcept
    {
        return { glowCentreAcross * (float) panelWidth, glowCentreDownPixels };
    }
} // namespace plate

juce::Path chamferedRect (juce::Rectangle<float> r, float cut)
{
    juce::Path path;
    path.startNewSubPath (r.getX() + cut, r.getY());
    path.lineTo (r.getRight() - cut, r.getY());
    path.lineTo (r.getRight(), r.getY() + cut);
    path.lineTo (r.getRight(), r.getBottom() - cut);
    path.lineTo (r.getRight() - cut, r.getBottom());
    path.lineTo (r.getX() + cut, r.getBottom());
    path.lineTo (r.getX(), r.getBottom() - cut);
    path.lineTo (r.getX(), r.getY() + cut);
    path.closeSubPath();
    return path;
}

juce::Image renderPlate (int panelWidth, int panelHeight, float scale, Finish finish, int seed,
                         juce::Point<float> glowCentre, float cornerCut)
{
    const auto& colours = finishColours (finish);
    const auto bleedTwice = 2 * plate::bleedPixels;
    const auto imageWidth = juce::jmax (1, juce::roundToInt ((float) (panelWidth + bleedTwice) * scale));
    const auto imageHeight = juce::jmax (1, juce::roundToInt ((float) (panelHeight + bleedTwice) * scale));

    juce::Image image (juce::Image::ARGB, imageWidth, imageHeight, true);
    juce::Graphics g (image);

    // Design units to device pixels: the panel's origin sits past the bleed.
    const auto pixelsPerUnit = scale * plate::pixelsPerDesignUnit;
    // The translation applies before the scale, so the bleed counts in design units. At scale 2,
    // pixelsPerUnit is 1.6 and the panel's origin lands on 40 x 1.6 = 64 device pixels, equal to
    // 32 x 2. If bleedUnits and bleedPixels lost that ratio, the panel would move away from where
    // PlateCache places it.
    const auto designToDevice =
        juce::AffineTransform::translation (plate::bleedUnits, plate::bleedUnits).scaled (pixelsPerUnit);
    g.addTransform (designToDevice);

    const auto u = (float) panelWidth / plate::pixelsPerDesignUnit;
    const auto v = (float) panelHeight / plate::pixelsPerDesignUnit;
    const auto c = cornerCut;
    const auto outline = chamferedRect ({ 0.0f, 0.0f, u, v }, c);

    juce::DropShadow (juce::Colours::black.withAlpha (wideShadowAlpha), wideShadowRadius, {}).drawForPath (g, outline);
    // The inset shape still ends at the panel's bottom edge, 8 + (v - 8), so the offset alone
    // pushes this shadow below it.
    juce::DropShadow (juce::Colours::black.withAlpha (dropShadowAlpha), dropShadowRadius, { 0, dropShadowOffset })
        .drawForPath (g, chamferedRect ({ dropShadowInsetX, dropShadowInsetY,
                                          juce::jmax (u - 2.0f * dropShadowInsetX, 0.0f),
                                          juce::jmax (v - dropShadowInsetY, 0.0f) },
                                        c));

    // The end point lies below the panel, at (87.5, 175) for 250 x 125 units, so the colours run
    // mostly downwards. The bottom left corner gets 57% of the way, and the bottom right one
    // passes the end and shows bodyEnd.
    juce::ColourGradient body (colours[bodyStart], 0.0f, 0.0f, colours[bodyEnd], bodyGradientAcross * u,
                               bodyGradientDown * v, false);
    body.addColour (bodyStop22, colours[bodyAt22]);
    body.addColour (bodyStop70, colours[bodyAt70]);
    g.setGradientFill (body);
    g.fillPath (outline);

    drawBevels (g, u, v, c, colours[sheen]);

    // Held at 0 for panels smaller than the rim: 4 pixels are 5 units, and 5 - 6 would be
    // negative.
    const auto fw = juce::jmax (u - 2.0f * faceInset, 0.0f);
    const auto fh = juce::jmax (v - 2.0f * faceInset, 0.0f);
    {
        juce::Graphics::ScopedSaveState faceClip (g);
        g.reduceClipRegion (chamferedRect ({ faceInset, faceInset, fw, fh }, c - 1.0f));

        // The surface goes down 1:1 at whole device pixels, never resampled.
        auto random = TextureRandom::forSeed (seed);
        const auto surface = renderPlateSurface (random, fw, fh, pixelsPerUnit, finish);
        // At 1.6 pixels a unit, (40 + 3) x 1.6 = 68.8 would put texture pixels between device
        // pixels, so it becomes 69. The inverse transform in the draw call cancels the one set on
        // g and leaves just this shift.
        const auto surfaceOrigin = (float) juce::roundToInt ((plate::bleedUnits + faceInset) * pixelsPerUnit);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.drawImageTransformed (surface, juce::AffineTransform::translation (surfaceOrigin, surfaceOrigin)
                                             .followedBy (designToDevice.inverted()));
        g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);

        drawFaceLight (g, fw, fh, glowCentre / plate::pixelsPerDesignUnit, finish, colours[sheen]);

        g.setColour (juce::Colours::black.withAlpha (innerEdgeAlpha));
        // Inset by half the stroke's width, so the whole line falls inside the clip. Along the top
        // it covers 3 to 4 units, and the highlight below, centred on 4.5, takes the next unit, 4
        // to 5.
        g.strokePath (chamferedRect ({ faceInset + 0.5f, faceInset + 0.5f, juce::jmax (fw - 1.0f, 0.0f),
                                       juce::jmax (fh - 1.0f, 0.0f) },
                                     c - 1.0f),
                      juce::PathStrokeType (1.0f));
        g.setColour (colours[sheen].withAlpha (topHighlightAlpha));
        g.drawLine (c + faceInset, topHighlightY, fw + faceInset - c, topHighlightY, 1.0f);
    }

    const juce::Point<float> screws[] = { { screwInset, screwInset },
                                          { u - screwInset, screwInset },
                                          { screwInset, v - screwInset },
                                          { u - screwInset, v - screwInset } };
    // The screws need the face clip to be gone. With a cut of 18 the face's diagonal edge passes
    // (28 - 23) / 1.41 = 3.5 units from a screw's centre, so the clip would slice a head of radius
    // 5.
    for (int n = 0; n < 4; ++n)
        drawScrew (g, screws[n].x, screws[n].y, n, colours);

    return image;
}
} // namespace varnel::tessel
