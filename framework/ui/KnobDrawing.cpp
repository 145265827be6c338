// The knob's painting in the three skins: the light and dark dials with their label and value
// rows, and the black glass knob with its caption and glass value well.
#include "framework/ui/ArcPath.h"
#include "framework/ui/DisplayCase.h"
#include "framework/ui/DrawingOps.h"
#include "framework/ui/Fonts.h"
#include "framework/ui/Knob.h"
#include "framework/ui/tessel/GlassKnob.h"
#include "framework/ui/tessel/GlassWell.h"
#include "framework/ui/tessel/ValueText.h"

#include <cmath>

namespace varnel
{
namespace
{
    // Applied through one transparency layer around the whole dial. Text is drawn after that layer
    // closes and is dimmed separately.
    constexpr float disabledDialAlpha = 0.4f;
    constexpr float disabledTextAlpha = 0.5f;

    // Black glass.
    constexpr float glassBodyShrink = 1.45f; // dial half-width over the body's radius
    constexpr float glassBodyLift = 1.0f;
    // Focus growths are added to a diameter, so the ring sits half as far out: 7 px here leaves
    // 3.5 px on each side of the body.
    constexpr float glassFocusGrowth = 7.0f;
    constexpr float glassFocusAlpha = 0.7f;
    constexpr float glassFocusThickness = 1.2f;
    constexpr float bareFocusCorner = 3.5f;
    constexpr float captionSize = 11.5f;
    constexpr float captionAlpha = 0.92f;
    constexpr int captionAboveBottom = 4;
    constexpr int captionSideMargin = 10;
    constexpr float glassValueSize = 13.0f;

    // Label and value rows of the light and dark skins.
    constexpr float labelGeistScale = 1.12f;
    constexpr int labelWeight = 1;
    constexpr int valueWeight = 2;
    constexpr float labelHoverShare = 0.5f;
    constexpr float labelMinimumScale = 0.75f;
    constexpr float valueMinimumScale = 0.8f;
    constexpr float darkLabelSize = 12.0f;
    constexpr float darkValueSize = 13.0f;
    /** Label and value sizes of the light skin for size classes 0, 1 and 2. */
    constexpr float lightLabelSizes[] = { 14.0f, 12.5f, 12.0f };
    constexpr float lightValueSizes[] = { 15.0f, 13.5f, 12.5f };

    // Light skin.
    constexpr int dotCount = 11;
    // With 11 dots this makes dots 0, 5 and 10 big, marking both ends and the centre. Change it
    // together with dotCount, or the big dots leave those places.
    constexpr int bigDotEvery = 5;
    // Each share is of the dial radius. The paired minimum takes over on small dials: 0.068 * 50 =
    // 3.4, so big dots stop shrinking below a 50 px radius.
    constexpr float bigDotShare = 0.068f;
    constexpr float bigDotMinimum = 3.4f;
    constexpr float smallDotShare = 0.05f;
    constexpr float smallDotMinimum = 2.6f;
    constexpr float dotEdgeGap = 0.5f;
    // In normalised value. Dots are 0.1 apart, so a dot fades in over the last half of the gap
    // before the value reaches it.
    constexpr float dotLitFade = 0.05f;
    constexpr float dotOffBase = 0.18f;
    constexpr float dotOffActivity = 0.22f;
    constexpr float dotOnDarkening = 0.2f;
    constexpr float capShare = 0.75f;
    constexpr float smallCapShare = 0.7f;
    constexpr float capBrightening = 0.03f;
    constexpr float capHoverTint = 0.08f;
    // With hover and drag amounts in 0-1 the lift factor runs from 0.55 to 1.3, so it stays
    // positive and the shadow stays below the cap.
    constexpr float capLiftHover = 0.3f;
    constexpr float capLiftDrag = 0.45f;
    constexpr float capLiftShare = 0.06f;
    constexpr float capLiftMinimum = 1.5f;
    constexpr float farShadowAlpha = 0.07f;
    constexpr float farShadowGrowth = 3.0f;
    constexpr float farShadowDrop = 1.8f;
    // The three-entry tables in this block are indexed by the clamped size class, so a new class
    // needs an entry in each.
    constexpr float nearShadowAlphas[] = { 0.17f, 0.17f, 0.24f };
    constexpr float faceTopWhiten[] = { 0.12f, 0.07f, 0.35f };
    constexpr float faceBottomDarkening[] = { 0.08f, 0.08f, 0.05f };
    constexpr float rimLightInset = 0.75f;
    constexpr float rimLightAlphas[] = { 0.35f, 0.16f, 0.9f };
    constexpr float rimShadeInset = 0.5f;
    constexpr float rimShadeAlphas[] = { 0.22f, 0.22f, 0.28f };
    constexpr float innerRingShare = 0.85f;
    constexpr float innerRingAlphaClass0 = 0.16f;
    constexpr float innerRingAlpha = 0.08f;
    constexpr float lightPointerShare = 0.095f;
    constexpr float lightPointerMinimum = 2.5f;
    constexpr float lightPointerStart = 0.3f;
    constexpr float lightPointerEndInset = 0.85f;
    constexpr float lightFocusGrowth = 9.0f;
    constexpr float lightFocusThickness = 2.0f;

    // Dark skin.
    constexpr float trackShare = 0.095f;
    constexpr float trackMinimum = 2.5f;
    constexpr float arcShare = 0.86f;
    constexpr float darkCapShare = 0.64f;
    // A diameter in dial radii, unlike most shares here, which give a radius or a width.
    constexpr float halo = 2.2f;
    constexpr float haloDrop = 0.1f;
    constexpr float haloInner = 0.12f;
    constexpr float haloOuter = 1.05f;
    constexpr float haloAlpha = 0.55f;
    constexpr float trackAlpha = 0.06f;
    constexpr float trackHoverAlpha = 0.03f;
    constexpr float arcVisible = 0.001f;
    constexpr float glowWidthStep = 0.9f;
    constexpr float glowBase = 0.1f;
    constexpr float glowHover = 0.1f;
    constexpr float glowDrag = 0.15f;
    constexpr float darkCapBrightening = 0.05f;
    constexpr float darkCapHoverBrightening = 0.1f;
    constexpr float darkCapRimAlpha = 0.16f;
    constexpr float darkPointerStart = 0.38f;
    constexpr float darkPointerEnd = 0.82f;
    constexpr float darkPointerShare = 0.07f;
    constexpr float darkPointerMinimum = 2.0f;
    constexpr float darkPointerAlpha = 0.92f;
    constexpr float tipShare = 0.62f;
    constexpr float tipGlowAlpha = 0.25f;
    constexpr float tipGlowDrag = 0.25f;
    constexpr float tipAlpha = 0.95f;
    constexpr float darkFocusGrowth = 8.0f;
    constexpr float darkFocusThickness = 1.5f;
    constexpr float darkFocusAlpha = 0.8f;

    // Angles are in radians, clockwise from twelve o'clock: 0 is straight above the centre and
    // pi/2 is to its right. The cosine is subtracted because y grows downwards.
    juce::Point<float> onCircle (juce::Point<float> centre, float distance, float angle)
    {
        return { centre.x + distance * std::sin (angle), centre.y - distance * std::cos (angle) };
    }

    // Takes a diameter, so callers holding a radius double it.
    juce::Rectangle<float> circle (juce::Point<float> centre, float diameter)
    {
        return juce::Rectangle<float> (diameter, diameter).withCentre (centre);
    }

    // The rounded ends reach half of `width` beyond both `from` and `to`, so callers must leave
    // room for them.
    void strokeRadialLine (juce::Graphics& g, juce::Point<float> centre, float angle, float from, float to, float width)
    {
        juce::Path line;
        line.startNewSubPath (onCircle (centre, from, angle));
        line.lineTo (onCircle (centre, to, angle));
        g.strokePath (line, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    /** Splits a value text into number and unit: the unit is what follows the first space (from
        index 1 on) when it holds no digit; otherwise it is all number. */
    std::pair<juce::String, juce::String> splitNumberAndUnit (const juce::String& text)
    {
        // "12.5 dB" gives "12.5" and "dB". "1 200 Hz" stays whole, because the text after its
        // first space holds digits, and so does "440", where the search returns -1.
        const auto space = text.indexOfChar (' ');
        if (space >= 1)
        {
            const auto unit = text.substring (space + 1);
            if (! unit.containsAnyOf ("0123456789"))
                return { text.substring (0, space), unit };
        }

        return { text, {} };
    }
} // namespace

// Paints in two stages: the dial with its focus mark, inside the transparency layer when disabled,
// then the text rows outside it. The early returns for the light and dark skins leave the last
// part to the glass skin.
void Knob::paint (juce::Graphics& g)
{
    const auto& palette = currentPalette();
    // Taken from the eased value, not the parameter's, so the pointer glides to a new value. The
    // glass knob is given the eased value itself instead of this angle.
    const auto angle = tessel::glassKnob::valueAngle (valueAnim.current);
    const auto enabled = isEnabled();
    // Passing false counts focus on the knob itself only, so focus held by a child component draws
    // no ring.
    const auto focused = hasKeyboardFocus (false);

    // The layer fades the finished dial as one picture. Lowering the alpha of each shape instead
    // would let the overlapping shadows, cap and pointer show through one another.
    if (! enabled)
        g.beginTransparencyLayer (disabledDialAlpha);

    if (palette.skin == Skin::instrument)
    {
        paintLight (g, angle);
    }
    else if (palette.skin == Skin::studio)
    {
        paintDark (g, angle);
    }
    else if (! bare)
    {
        const juce::Point<float> centre (dialBounds.getCentreX(), dialBounds.getCentreY() - glassBodyLift);
        // A 58 px wide dial gives 29 / 1.45 = 20 px of body radius; the rest is left around the
        // body.
        const auto radius = dialBounds.getWidth() / 2.0f / glassBodyShrink;
        tessel::drawGlassKnob (g, centre, radius, valueAnim.current, true, hoverAnim.current);

        if (focused)
        {
            g.setColour (tessel::pearl.withAlpha (glassFocusAlpha));
            g.drawEllipse (circle (centre, 2.0f * radius + glassFocusGrowth), glassFocusThickness);
        }
    }
    else if (focused)
    {
        g.setColour (tessel::pearl.withAlpha (glassFocusAlpha));
        // A bare knob has no dial to ring, so the focus frame follows the component's own bounds.
        g.drawRoundedRectangle (insetHalfPixel (getLocalBounds().toFloat()), bareFocusCorner, glassFocusThickness);
    }

    // Must test the same condition as the begin call to keep the two paired, and must come before
    // the text, which would otherwise be dimmed twice.
    if (! enabled)
        g.endTransparencyLayer();

    if (palette.skin == Skin::instrument)
    {
        // sizeClass is a public integer and indexes three-entry tables, so a value such as 5 is
        // held to 2. paintLight clamps the same way, which keeps dial and text in the same class.
        const auto size = juce::jlimit (0, 2, (int) sizeClass);
        paintLabelAndValue (g, lightLabelSizes[size], lightValueSizes[size]);
        return;
    }

    if (palette.skin == Skin::studio)
    {
        paintLabelAndValue (g, darkLabelSize, darkValueSize);
        return;
    }

    if (! bare)
        tessel::drawCaption (g, label, (float) (labelBounds.getX() + labelBounds.getWidth() / 2),
                             (float) (labelBounds.getBottom() - captionAboveBottom), captionSize,
                             enabled ? captionAlpha : disabledTextAlpha, (float) (getWidth() - captionSideMargin));

    if (showValueWell)
    {
        // Knobs always sit in black wells, whatever the plate's finish.
        tessel::drawGlassWell (g, wellBounds.toFloat(), tessel::Finish::black);

        // The well stays as a backdrop while the text entry is open, but its text is left out so
        // that the old value does not show behind the typing.
        if (textEntry == nullptr)
        {
            // Trimming comes first because a leading space would be found at index 0 and keep the
            // unit from being split off.
            const auto [number, unit] = splitNumberAndUnit (valueText().trim());
            tessel::drawValueText (g, wellBounds.toFloat(), number, glassValueSize, unit,
                                   enabled ? 1.0f : disabledTextAlpha, juce::Justification::centred,
                                   tessel::pearlBright);
        }
    }
}

// Paints back to front: dots, shadows, cap face, rims, inner ring, pointer and focus ring. Each
// shape partly covers earlier ones, so the order matters.
void Knob::paintLight (juce::Graphics& g, float angle)
{
    const auto& palette = currentPalette();
    const auto R = dialBounds.getWidth() / 2.0f;
    const auto centre = dialBounds.getCentre();
    const auto size = juce::jlimit (0, 2, (int) sizeClass);
    const auto hover = hoverAnim.current;
    const auto drag = dragAnim.current;
    // The larger of the two keeps the dots bright during a drag even if the hover amount falls.
    const auto activity = juce::jmax (hover, drag);

    // The light skin's accent ink, from the knob's own accent when it has one.
    auto inkSource = palette;
    // inkSource is a copy, since `auto` drops the reference, so replacing its accent leaves the
    // shared palette unchanged.
    inkSource.accent = ownAccent.value_or (palette.accent);
    inkSource.skin = Skin::instrument;
    const auto ink = inkSource.accentInk();

    const auto value = juce::jlimit (0.0f, 1.0f, valueAnim.current);
    const auto origin = style == Style::fromCentre ? 0.5f : 0.0f;
    // The lit span runs between origin and value in either order: from the centre, 0.3 lights 0.3
    // to 0.5 and 0.8 lights 0.5 to 0.8. At the origin the span is a single point, and the dot
    // there stays lit.
    const auto spanFrom = juce::jmin (value, origin);
    const auto spanTo = juce::jmax (value, origin);

    const auto offColour = palette.textFaint.interpolatedWith (palette.textDim, dotOffBase + dotOffActivity * activity);
    // Only size class 0 shows the accent in its lit dots; the other classes use the text colour.
    const auto onColour = size == 0 ? ink.darker (dotOnDarkening) : palette.text;

    for (int i = 0; i < dotCount; ++i)
    {
        const auto position = (float) i / (float) (dotCount - 1);
        const auto big = i % bigDotEvery == 0;
        const auto diameter =
            big ? juce::jmax (bigDotShare * R, bigDotMinimum) : juce::jmax (smallDotShare * R, smallDotMinimum);
        // Distance from the dot to the span, 0 inside it. From the minimum at value 0.37, the dot
        // at 0.4 is 0.03 outside and lit by 1 - 0.03 / 0.05 = 0.4, while the dot at 0.3 is fully
        // lit.
        const auto outside = juce::jmax (spanFrom - position, position - spanTo, 0.0f);
        const auto lit = juce::jlimit (0.0f, 1.0f, 1.0f - outside / dotLitFade);
        const auto dotAngle = tessel::glassKnob::valueAngle (position);

        g.setColour (offColour.interpolatedWith (onColour, lit));
        // Subtracting the dot's own radius lines up the outer edges of big and small dots half a
        // pixel inside the dial.
        g.fillEllipse (circle (onCircle (centre, R - diameter / 2.0f - dotEdgeGap, dotAngle), diameter));
    }

    // `c` is the cap's radius, and the shadows, rims, ring and pointer below are all sized from
    // it.
    const auto c = (size == 2 ? smallCapShare : capShare) * R;
    const auto baseFace = size == 0 ? ink : size == 1 ? palette.text.brighter (capBrightening) : palette.popup;
    const auto face =
        baseFace.interpolatedWith (size == 1 ? palette.textDim : juce::Colours::white, hover * capHoverTint);
    // `u` is the shadow's drop in pixels: hovering raises the cap and dragging presses it down.
    // For c = 30 the base is 1.8, growing to 2.34 at full hover and falling to 1.53 with full drag
    // as well.
    const auto u = (1.0f + capLiftHover * hover - capLiftDrag * drag) * juce::jmax (capLiftShare * c, capLiftMinimum);

    g.setColour (juce::Colours::black.withAlpha (farShadowAlpha));
    g.fillEllipse (circle (centre.translated (0.0f, farShadowDrop * u), 2.0f * c + farShadowGrowth));
    g.setColour (juce::Colours::black.withAlpha (nearShadowAlphas[size]));
    // As wide as the cap but moved down by `u`, so only a crescent shows below once the cap is
    // painted over it.
    g.fillEllipse (circle (centre.translated (0.0f, u), 2.0f * c));

    const auto cap = circle (centre, 2.0f * c);
    g.setGradientFill (
        juce::ColourGradient::vertical (face.interpolatedWith (juce::Colours::white, faceTopWhiten[size]), cap.getY(),
                                        face.darker (faceBottomDarkening[size]), cap.getBottom()));
    g.fillEllipse (cap);

    // The light fades out at the centre line, so it touches only the upper half of the rim. The
    // shade after it starts there and darkens only the lower half.
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::white.withAlpha (rimLightAlphas[size]),
                                                       cap.getY(), juce::Colours::white.withAlpha (0.0f), centre.y));
    g.drawEllipse (cap.reduced (rimLightInset), 1.0f);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::black.withAlpha (0.0f), centre.y,
                                                       juce::Colours::black.withAlpha (rimShadeAlphas[size]),
                                                       cap.getBottom()));
    g.drawEllipse (cap.reduced (rimShadeInset), 1.0f);

    g.setColour ((size == 2 ? juce::Colours::black : juce::Colours::white)
                     .withAlpha (size == 0 ? innerRingAlphaClass0 : innerRingAlpha));
    g.drawEllipse (circle (centre, 2.0f * innerRingShare * c), 1.0f);

    const auto w = juce::jmax (lightPointerShare * c, lightPointerMinimum);
    g.setColour (size == 1 ? palette.popup : palette.text);
    // The inset leaves room for the rounded end. For c = 30 the width is 2.85 and the line ends at
    // about 27.6, so its tip reaches about 29, just inside the cap.
    strokeRadialLine (g, centre, angle, lightPointerStart * c, c - lightPointerEndInset * w, w);

    if (hasKeyboardFocus (false))
    {
        g.setColour (palette.text);
        g.drawEllipse (circle (centre, 2.0f * c + lightFocusGrowth), lightFocusThickness);
    }
}

// Paints back to front: halo, track, glow, value arc, cap, pointer, tip and focus ring. The cap
// comes after the halo and covers its dark middle.
void Knob::paintDark (juce::Graphics& g, float angle)
{
    const auto& palette = currentPalette();
    const auto R = dialBounds.getWidth() / 2.0f;
    const auto centre = dialBounds.getCentre();
    const auto accent = ownAccent.value_or (palette.accent);
    const auto hover = hoverAnim.current;
    const auto drag = dragAnim.current;
    const auto t = juce::jmax (trackShare * R, trackMinimum);
    // The radius of the stroke's centre line. Above the minimum thickness the outer edge is at
    // 0.86 R + 0.0475 R, about 0.91 R, which keeps the track inside the dial.
    const auto arcRadius = arcShare * R;
    const auto c = darkCapShare * R;
    // In radians like `angle`, so the two can be compared directly; 0 is twelve o'clock, the
    // middle of the range.
    const auto origin = juce::degreesToRadians (style == Style::fromCentre ? 0.0f : tessel::glassKnob::startDegrees);
    const juce::PathStrokeType stroke (t, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    // The radial gradient reaches clear at 0.93 R from its own centre, inside the filled circle of
    // radius 1.1 R, so the halo has no visible edge.
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (haloAlpha), centre.x,
                                             centre.y + haloInner * R, juce::Colours::transparentBlack, centre.x,
                                             centre.y + haloOuter * R, true));
    g.fillEllipse (circle (centre.translated (0.0f, haloDrop * R), halo * R));

    const auto start = juce::degreesToRadians (tessel::glassKnob::startDegrees);
    g.setColour (juce::Colours::white.withAlpha (trackAlpha + trackHoverAlpha * hover));
    // The track is symmetric about twelve o'clock, so negating the start angle gives its other
    // end.
    g.strokePath (arcPath (centre, arcRadius, start, -start), stroke);

    // At the origin there is no arc to show, and stroking one so short would leave little but its
    // rounded ends and glow.
    if (std::abs (angle - origin) > arcVisible)
    {
        // A value left of a centre origin has the smaller angle, so the two are sorted to run the
        // arc in one direction.
        const auto arc = arcPath (centre, arcRadius, juce::jmin (angle, origin), juce::jmax (angle, origin));
        // Anchored to the dial's corners, not to the arc's ends, so a spot on the track keeps its
        // colour as the value moves.
        const juce::ColourGradient gradient (accent.secondary, centre.x - R, centre.y + R, accent.primary, centre.x + R,
                                             centre.y - R, false);
        const auto glow = glowBase + glowHover * hover + glowDrag * drag;

        // Widest and faintest first: 3.7, 2.8 and 1.9 track widths at a third, half and all of
        // `glow`. The overlap builds a soft falloff towards the arc.
        for (int n = 3; n >= 1; --n)
        {
            g.setGradientFill (gradient);
            g.setOpacity (glow / (float) n);
            g.strokePath (arc, juce::PathStrokeType ((glowWidthStep * (float) n + 1.0f) * t,
                                                     juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }

        // Setting the gradient again clears the opacity left by the last glow pass; without it the
        // arc would be as faint as the glow.
        g.setGradientFill (gradient);
        g.strokePath (arc, stroke);
    }

    const auto cap = circle (centre, 2.0f * c);
    g.setGradientFill (juce::ColourGradient::vertical (palette.controlHover.brighter (
                                                           darkCapBrightening + darkCapHoverBrightening * hover),
                                                       cap.getY(), palette.panel, cap.getBottom()));
    g.fillEllipse (cap);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::white.withAlpha (darkCapRimAlpha), cap.getY(),
                                                       juce::Colours::white.withAlpha (0.0f), centre.y));
    g.drawEllipse (cap.reduced (0.5f), 1.0f);

    g.setColour (palette.text.withAlpha (darkPointerAlpha));
    strokeRadialLine (g, centre, angle, darkPointerStart * c, darkPointerEnd * c,
                      juce::jmax (darkPointerShare * R, darkPointerMinimum));

    // Drawn even when the arc is skipped, so the value's place on the track stays marked at the
    // origin.
    const auto tip = onCircle (centre, arcRadius, angle);
    g.setColour (accent.primary.withAlpha (tipGlowAlpha + tipGlowDrag * drag));
    // The glow is 2.48 track widths across and the white dot on it 1.24, so the dot stands
    // slightly proud of the track.
    g.fillEllipse (circle (tip, 4.0f * tipShare * t));
    g.setColour (juce::Colours::white.withAlpha (tipAlpha));
    g.fillEllipse (circle (tip, 2.0f * tipShare * t));

    if (hasKeyboardFocus (false))
    {
        g.setColour (accent.primary.withAlpha (darkFocusAlpha));
        g.drawEllipse (circle (centre, 2.0f * c + darkFocusGrowth), darkFocusThickness);
    }
}

// Shared by the light and dark skins and called after the disabled layer has closed, so a disabled
// knob is shown by the muted text colour instead of by alpha.
void Knob::paintLabelAndValue (juce::Graphics& g, float labelSize, float valueSize)
{
    const auto& palette = currentPalette();
    const auto enabled = isEnabled();

    // The scale enlarges the label font only: a nominal 12.5 is set at 14.
    g.setFont (fonts::geist (labelSize * labelGeistScale, labelWeight, false));
    // At full hover or drag the label goes halfway from the dim colour to the full text colour.
    g.setColour (enabled
                     ? palette.textDim.interpolatedWith (palette.text, juce::jmax (hoverAnim.current, dragAnim.current)
                                                                           * labelHoverShare)
                     : palette.textMuted);
    drawSnappedText (g, toDisplayCase (label), labelBounds, juce::Justification::centred, 1, labelMinimumScale);

    // Skipped while the text entry is open, since the entry lies over the same well.
    if (showValueWell && textEntry == nullptr)
    {
        g.setFont (fonts::value (valueSize, valueWeight));
        g.setColour (enabled ? palette.text : palette.textMuted);
        drawSnappedText (g, valueText(), wellBounds, juce::Justification::centred, 1, valueMinimumScale);
    }
}
} // namespace varnel
