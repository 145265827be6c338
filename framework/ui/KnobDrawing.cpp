// A plain stand-in for the knob's painting: a track, a value arc, a pointer, the caption and the
// value text in every skin. Enough to see and test the knob; the skins' own dials replace it.
#include "framework/ui/DisplayCase.h"
#include "framework/ui/DrawingOps.h"
#include "framework/ui/Fonts.h"
#include "framework/ui/Knob.h"

namespace varnel
{
namespace
{
    constexpr float sweepRadians = juce::MathConstants<float>::pi * 1.5f; // 270 degrees
    constexpr float startRadians = -sweepRadians / 2.0f;                  // -135 degrees, clockwise from 12
    constexpr float disabledDialAlpha = 0.4f;
    constexpr float disabledTextAlpha = 0.5f;
    constexpr float trackShare = 0.1f;    // track width as a share of the dial's radius
    constexpr float pointerInner = 0.2f;  // pointer from this share of the radius ...
    constexpr float pointerOuter = 0.75f; // ... to this one
    constexpr float focusGap = 3.0f;
    constexpr float wellCorner = 3.0f;

    void drawDial (juce::Graphics& g, juce::Rectangle<float> dial, float value, bool fromCentre, float hover,
                   bool focused)
    {
        if (dial.isEmpty())
            return;

        const auto& palette = currentPalette();
        const auto centre = dial.getCentre();
        const auto radius = dial.getWidth() / 2.0f;
        const auto track = juce::jmax (2.0f, radius * trackShare);
        const auto arcRadius = radius - track;
        const auto angle = startRadians + juce::jlimit (0.0f, 1.0f, value) * sweepRadians;
        const auto origin = fromCentre ? 0.0f : startRadians;
        const juce::PathStrokeType stroke (track, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

        juce::Path trackPath;
        trackPath.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, startRadians, -startRadians, true);
        g.setColour (palette.textFaint.interpolatedWith (palette.textDim, hover));
        g.strokePath (trackPath, stroke);

        if (std::abs (angle - origin) > 0.001f)
        {
            juce::Path valuePath;
            valuePath.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, juce::jmin (angle, origin),
                                     juce::jmax (angle, origin), true);
            g.setColour (palette.accent.primary);
            g.strokePath (valuePath, stroke);
        }

        const auto direction = juce::Point<float> (std::sin (angle), -std::cos (angle));
        g.setColour (palette.text);
        g.drawLine ({ centre + direction * (arcRadius * pointerInner),
                      centre + direction * (arcRadius * pointerOuter) },
                    track);

        if (focused)
        {
            g.setColour (palette.accent.primary);
            g.drawEllipse (dial.expanded (focusGap), 1.5f);
        }
    }

    void drawWellText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, float size, float alpha)
    {
        g.setFont (fonts::value (size, 2));
        g.setColour (currentPalette().text.withMultipliedAlpha (alpha));
        drawSnappedText (g, text, area, juce::Justification::centred, 1, 0.8f);
    }
} // namespace

void Knob::paint (juce::Graphics& g)
{
    const auto angle = startRadians + juce::jlimit (0.0f, 1.0f, valueAnim.current) * sweepRadians;
    const auto skin = currentPalette().skin;
    const auto alpha = isEnabled() ? 1.0f : disabledTextAlpha;

    if (! isEnabled())
        g.beginTransparencyLayer (disabledDialAlpha);

    if (skin == Skin::instrument)
        paintLight (g, angle);
    else if (skin == Skin::studio)
        paintDark (g, angle);
    else if (! bare)
        drawDial (g, dialBounds, valueAnim.current, style == Style::fromCentre, hoverAnim.current,
                  hasKeyboardFocus (false));

    if (! isEnabled())
        g.endTransparencyLayer();

    if (skin != Skin::blackGlass)
    {
        paintLabelAndValue (g, 12.0f, 13.0f);
        return;
    }

    if (! bare)
    {
        g.setFont (fonts::caption (11.5f));
        g.setColour (tessel::pearl.withMultipliedAlpha (alpha));
        drawSnappedText (g, label.toUpperCase(), labelBounds, juce::Justification::centred, 1, 0.8f);
    }

    if (showValueWell)
    {
        g.setColour (currentPalette().well);
        g.fillRoundedRectangle (wellBounds.toFloat(), wellCorner);
        if (textEntry == nullptr)
            drawWellText (g, valueText().trim(), wellBounds, 13.0f, alpha);
    }
}

void Knob::paintLight (juce::Graphics& g, float angle)
{
    juce::ignoreUnused (angle);
    drawDial (g, dialBounds, valueAnim.current, style == Style::fromCentre, hoverAnim.current,
              hasKeyboardFocus (false));
}

void Knob::paintDark (juce::Graphics& g, float angle)
{
    juce::ignoreUnused (angle);
    drawDial (g, dialBounds, valueAnim.current, style == Style::fromCentre, hoverAnim.current,
              hasKeyboardFocus (false));
}

void Knob::paintLabelAndValue (juce::Graphics& g, float labelSize, float valueSize)
{
    const auto& palette = currentPalette();
    g.setFont (fonts::geist (labelSize * 1.12f, 1));
    g.setColour (isEnabled() ? palette.textDim : palette.textMuted);
    drawSnappedText (g, toDisplayCase (label), labelBounds, juce::Justification::centred, 1, 0.75f);

    if (showValueWell && textEntry == nullptr)
        drawWellText (g, valueText(), wellBounds, valueSize, isEnabled() ? 1.0f : disabledTextAlpha);
}
} // namespace varnel
