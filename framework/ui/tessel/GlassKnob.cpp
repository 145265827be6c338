/*
 * Paints a knob from back to front: ticks, blurred shadow, contact shadows, side wall, top face,
 * grip stripe, rim and pointer. Each layer covers part of the one before, so the order of the
 * blocks matters. The snapped centre, the radius r and the depth k set the scale of the layers,
 * while the value enters through one angle, from which the unit vectors along and across are
 * built. The gradients of wall, face and stripe are placed from the centre alone, so the light
 * stays put while stripe and pointer turn. Nothing is kept between calls here except what the
 * shadow cache holds.
 */
#include "framework/ui/tessel/GlassKnob.h"

#include "framework/ui/tessel/ShadowCache.h"

#include <cmath>

namespace varnel::tessel
{
namespace
{
    constexpr float minimumPixelScale = 0.5f;
    constexpr float depthShare = 0.16f;
    constexpr float minimumDepth = 3.0f;

    // Ticks: on a circle 1.37 radii out, centred half the depth below the face's centre.
    constexpr float tickDistance = 1.37f;
    constexpr float bigTickDiameter = 3.6f;
    constexpr float bigTickAlpha = 0.85f;
    constexpr float smallTickDiameter = 2.2f;
    constexpr float smallTickAlpha = 0.38f;
    constexpr int bigTickEvery = 5;

    // The blurred drop shadow, off to the lower right.
    constexpr float shadowWidth = 2.1f;
    constexpr float shadowHeight = 1.9f;
    constexpr float shadowShiftX = 0.22f;
    constexpr float shadowShiftY = 0.42f;
    constexpr float shadowAlpha = 0.7f;
    constexpr float shadowBlurShare = 0.4f;
    constexpr int minimumShadowBlur = 2;

    /** A contact shadow: a black disc 2r + grow wide, its corner at (cx - r + dx, cy - r + depth + dy). */
    struct ContactShadow
    {
        float alpha, grow, dx, dy;
    };
    // Ordered from the widest and faintest to the tightest and darkest, so the overlapping discs
    // build up a shade that deepens towards the knob.
    constexpr ContactShadow contactShadows[] = { { 0.22f, 3.6f, -1.4f, -0.6f },
                                                 { 0.32f, 2.0f, -0.6f, -0.1f },
                                                 { 0.55f, 0.6f, 0.0f, 0.3f } };

    const juce::Colour wallLeft { 0xFFD8D8DC };
    const juce::Colour wallAt30 { 0xFFA4A4AA };
    const juce::Colour wallAt75 { 0xFF5E5E64 };
    const juce::Colour wallRight { 0xFF3E3E44 };
    const juce::Colour wallShade { juce::Colour::fromRGB (10, 10, 14) };
    constexpr float wallShadeAlpha = 0.45f;

    const juce::Colour faceLight { 0xFFFBFBFC };
    const juce::Colour faceAt60 { 0xFFE4E4E8 };
    const juce::Colour faceDark { 0xFFC2C2C8 };

    // Grip stripe along the value angle.
    constexpr float gripHalfWidth = 0.36f;
    // In radii, so the band's ends lie well outside the face and the clip to the face gives them
    // their round shape.
    constexpr float gripHalfLength = 2.0f;
    constexpr float gripFalloff = 0.14f;
    const juce::Colour gripEdgeShade { juce::Colour::fromRGB (54, 54, 64) };
    constexpr float gripEdgeShadeAlpha = 0.28f;
    const juce::Colour gripOuterShade { juce::Colour::fromRGB (44, 44, 54) };
    const juce::Colour gripDrop { juce::Colour::fromRGB (36, 36, 44) };
    constexpr float gripDropAlpha = 0.45f;
    const juce::Point<float> gripDropShift { 1.2f, 2.0f };
    const juce::Colour gripAt45 { 0xFFF1F1F4 };
    const juce::Colour gripDark { 0xFFC6C6CC };
    const juce::Colour gripSheenA { 0xFFD9D9DF };
    constexpr float gripSheenAAlpha = 0.3f;
    const juce::Colour gripSheenB { 0xFFD2D4DA };
    constexpr float gripSheenBAlpha = 0.26f;
    constexpr float gripHighlightAlpha = 0.95f;
    constexpr float gripHighlightRadius = 0.55f;
    constexpr float gripEdgeAlpha = 0.7f;

    const juce::Colour rimColour { juce::Colour::fromRGB (40, 40, 48) };
    constexpr float rimAlpha = 0.45f;
    constexpr float rimHoverAlpha = 0.15f;

    // Pointer: an under-stroke, the dark line and a thin highlight beside it.
    constexpr float pointerWidthShare = 0.11f;
    constexpr float minimumPointerWidth = 2.4f;
    constexpr float pointerStart = 0.14f;
    constexpr float pointerEndInset = 2.6f;
    const juce::Colour pointerUnder { juce::Colour::fromRGB (20, 20, 26) };
    constexpr float pointerUnderAlpha = 0.25f;
    constexpr float pointerUnderGrow = 1.4f;
    constexpr float highlightStart = 0.16f;
    constexpr float highlightEndInset = 3.6f;
    constexpr float highlightWidth = 0.7f;
    constexpr float highlightAlpha = 0.6f;
    constexpr float highlightGap = 0.9f;

    juce::Rectangle<float> disc (juce::Point<float> centre, float diameter)
    {
        return juce::Rectangle<float> (diameter, diameter).withCentre (centre);
    }

    // The rounded caps reach half the width beyond both end points.
    void strokeLine (juce::Graphics& g, juce::Point<float> from, juce::Point<float> to, float width)
    {
        juce::Path line;
        line.startNewSubPath (from);
        line.lineTo (to);
        g.strokePath (line, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
} // namespace

namespace glassKnob
{
    float valueAngle (float value) noexcept
    {
        // A value of 0.5 gives -135 + 0.5 * 270 = 0 degrees, straight up; 0.75 gives 67.5 degrees
        // to the right.
        return juce::degreesToRadians (startDegrees + juce::jlimit (0.0f, 1.0f, value) * sweepDegrees);
    }

    // The minimum applies below a radius of 18.75: a radius of 10 would give 1.6 and gets 3, while
    // 30 gives 4.8.
    float depthFor (float radius) noexcept { return juce::jmax (depthShare * radius, minimumDepth); }
} // namespace glassKnob

void drawGlassKnob (juce::Graphics& g, juce::Point<float> centre, float radius, float value, bool showTicks,
                    float hover)
{
    using namespace glassKnob;

    // The lower limit also keeps the divisions below away from zero.
    const auto s = juce::jmax (g.getInternalContext().getPhysicalPixelScaleFactor(), minimumPixelScale);
    // Rounds in physical pixels and converts back: at scale 2 a centre of 10.3 becomes 20.6, then
    // 21, then 10.5.
    const auto cx = std::round (centre.x * s) / s;
    const auto cy = std::round (centre.y * s) / s;
    // At least one physical pixel, so a tiny or zero radius still gives a drawable disc.
    const auto r = juce::jmax (std::round (radius * s), 1.0f) / s;
    const juce::Point<float> c (cx, cy);
    const auto k = depthFor (r);
    const auto angle = valueAngle (value);
    const auto hoverAmount = juce::jlimit (0.0f, 1.0f, hover);

    // Along the pointer, and a quarter turn clockwise from it.
    const juce::Point<float> along (std::sin (angle), -std::cos (angle));
    const juce::Point<float> across (std::cos (angle), std::sin (angle));

    if (showTicks)
    {
        const juce::Point<float> tickCentre (cx, cy + k / 2.0f);
        for (int i = 0; i < tickCount; ++i)
        {
            // The ten steps of 27 degrees add up to the 270 degree sweep, so tick 0 sits at the
            // minimum, tick 10 at the maximum and tick 5 at the top. Those three are the big ones.
            const auto a = juce::degreesToRadians (startDegrees + tickStepDegrees * (float) i);
            const auto big = i % bigTickEvery == 0;
            const auto at = tickCentre + juce::Point<float> (std::sin (a), -std::cos (a)) * (tickDistance * r);
            g.setColour (tickColour.withAlpha (big ? bigTickAlpha : smallTickAlpha));
            g.fillEllipse (disc (at, big ? bigTickDiameter : smallTickDiameter));
        }
    }

    {
        juce::Path shadow;
        // For a radius of 20 the depth is 3.2, so this is a 42 x 38 ellipse centred 4.4 px right
        // of the knob's centre and 11.6 px below it.
        shadow.addEllipse (juce::Rectangle<float> (shadowWidth * r, shadowHeight * r)
                               .withCentre ({ cx + shadowShiftX * r, cy + shadowShiftY * r + k }));
        drawCachedShadow (g, shadow, juce::Colours::black.withAlpha (shadowAlpha),
                          juce::jmax (juce::roundToInt (shadowBlurShare * r), minimumShadowBlur), {}, "knob");
    }

    for (const auto& contact : contactShadows)
    {
        const auto diameter = 2.0f * r + contact.grow;
        g.setColour (juce::Colours::black.withAlpha (contact.alpha));
        // Half the growth offsets the negative shifts: the first disc's centre ends up -1.4 + 1.8
        // = 0.4 px to the right and -0.6 + 1.8 = 1.2 px below that of the lowered outline.
        g.fillEllipse (cx - r + contact.dx, cy - r + k + contact.dy, diameter, diameter);
    }

    // Side wall: the face's outline pushed down by the depth, joined to the face by a rectangle.
    const auto lowerDisc = disc ({ cx, cy + k }, 2.0f * r);
    {
        juce::Path wall;
        wall.addEllipse (lowerDisc);
        wall.addRectangle (cx - r, cy, 2.0f * r, k);
        juce::ColourGradient metal (wallLeft, cx - r, cy, wallRight, cx + r, cy, false);
        metal.addColour (0.3, wallAt30);
        metal.addColour (0.75, wallAt75);
        g.setGradientFill (metal);
        g.fillPath (wall);

        // Darkens the wall towards its bottom. It also tints the area under the face, which the
        // opaque face then covers.
        g.setGradientFill (juce::ColourGradient::vertical (wallShade.withAlpha (0.0f), cy,
                                                           wallShade.withAlpha (wallShadeAlpha), cy + k + r));
        g.fillEllipse (lowerDisc);
    }

    const auto faceBounds = disc (c, 2.0f * r);
    juce::Path face;
    face.addEllipse (faceBounds);
    {
        // A radial gradient with its light centre up and to the left. Its radius is about 1.52 r,
        // nearly the distance to the farthest point of the face, so the dark end is reached just
        // at the lower right edge.
        juce::ColourGradient brushed (faceLight, cx - 0.35f * r, cy - 0.4f * r, faceDark, cx + 0.7f * r, cy + 0.7f * r,
                                      true);
        brushed.addColour (0.6, faceAt60);
        g.setGradientFill (brushed);
        g.fillPath (face);
    }

    // Grip stripe: a band through the centre along the pointer, running out past the face.
    const auto h = gripHalfWidth * r;
    juce::Path band;
    band.startNewSubPath (c + across * h + along * (gripHalfLength * r));
    band.lineTo (c + across * h - along * (gripHalfLength * r));
    band.lineTo (c - across * h - along * (gripHalfLength * r));
    band.lineTo (c - across * h + along * (gripHalfLength * r));
    band.closeSubPath();

    {
        // Confines both clips below to this block; the edge lines, rim and pointer that follow are
        // drawn without them.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (face);

        for (const auto side : { 1.0f, -1.0f })
        {
            // Each pass fades out over 0.14 r away from the band. A linear gradient holds its end
            // colours beyond its two points, so the shade also runs across the band, where the
            // opaque shine hides it.
            const auto edge = c + across * (side * h);
            const auto outer = c + across * (side * (h + gripFalloff * r));
            g.setGradientFill (juce::ColourGradient (gripEdgeShade.withAlpha (gripEdgeShadeAlpha), edge,
                                                     gripOuterShade.withAlpha (0.0f), outer, false));
            g.fillRect (faceBounds);
        }

        g.setColour (gripDrop.withAlpha (gripDropAlpha));
        // Must come before the clip to the band, because the part that shows is the strip sticking
        // out beside it. The shift is fixed, so the shadow falls to the lower right at any angle.
        g.fillPath (band, juce::AffineTransform::translation (gripDropShift));

        // Clips add up, so from here the fills of the whole face rectangle reach only the stripe
        // inside the face.
        g.reduceClipRegion (band);

        juce::ColourGradient shine (juce::Colours::white, cx - 0.4f * r, cy - 0.45f * r, gripDark, cx + 0.8f * r,
                                    cy + 0.8f * r, true);
        shine.addColour (0.45, gripAt45);
        g.setGradientFill (shine);
        g.fillRect (faceBounds);

        // Two soft streaks on the diagonal: the opacity rises to 0.3 at 35 percent, drops to zero
        // at 55, rises to 0.26 at 80 and ends at zero.
        juce::ColourGradient sheen (gripSheenA.withAlpha (0.0f), cx - r, cy - r, gripSheenB.withAlpha (0.0f), cx + r,
                                    cy + r, false);
        sheen.addColour (0.35, gripSheenA.withAlpha (gripSheenAAlpha));
        sheen.addColour (0.55, gripSheenB.withAlpha (0.0f));
        sheen.addColour (0.8, gripSheenB.withAlpha (gripSheenBAlpha));
        g.setGradientFill (sheen);
        g.fillRect (faceBounds);

        const juce::Point<float> glint (cx - 0.3f * r, cy - 0.4f * r);
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (gripHighlightAlpha), glint,
                                                 juce::Colours::white.withAlpha (0.0f),
                                                 glint + juce::Point<float> (gripHighlightRadius * r, 0.0f), true));
        g.fillRect (faceBounds);
    }

    // The band's two long edges, as far as they cross the face.
    const auto halfChord = std::sqrt (juce::jmax (r * r - h * h, 0.0f));
    g.setColour (juce::Colours::white.withAlpha (gripEdgeAlpha));
    for (const auto side : { 1.0f, -1.0f })
    {
        const auto middle = c + across * (side * h);
        g.drawLine ({ middle - along * halfChord, middle + along * halfChord }, 1.0f);
    }

    g.setColour (rimColour.withAlpha (rimAlpha + rimHoverAlpha * hoverAmount));
    // Half a pixel inwards, so the 1 px stroke stays within the face.
    g.drawEllipse (faceBounds.reduced (0.5f), 1.0f);

    // The minimum width holds up to a radius of about 21.8.
    const auto w = juce::jmax (pointerWidthShare * r, minimumPointerWidth);
    const auto tipFrom = c + along * (pointerStart * r);
    const auto tipTo = c + along * (r - pointerEndInset);
    g.setColour (pointerUnder.withAlpha (pointerUnderAlpha));
    // Drawn first and 1.4 px wider, so 0.7 px of soft shade remains visible on either side of the
    // dark line.
    strokeLine (g, tipFrom, tipTo, w + pointerUnderGrow);
    g.setColour (pointerColour);
    strokeLine (g, tipFrom, tipTo, w);

    // The highlight runs beside the pointer, on the side a quarter turn counterclockwise from it.
    const auto beside = -across * (w / 2.0f + highlightGap);
    g.setColour (juce::Colours::white.withAlpha (highlightAlpha));
    g.drawLine ({ c + along * (highlightStart * r) + beside, c + along * (r - highlightEndInset) + beside },
                highlightWidth);
}
} // namespace varnel::tessel
