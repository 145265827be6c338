/*
 * Draws a number with an optional unit, and captions in capitals with a shadow. Both fit text to a
 * width in the same order: letter spacing is tightened first, and only then is the height reduced,
 * down to a fixed smallest share. Text still too wide at that share runs past its width. The
 * palette's skin picks the typeface on each call, and text starts and baselines are rounded to
 * whole pixels.
 */
#include "framework/ui/tessel/ValueText.h"

#include "framework/ui/DrawingOps.h"
#include "framework/ui/Fonts.h"
#include "framework/ui/Palette.h"

#include <cmath>

namespace varnel::tessel
{
namespace
{
    constexpr int numberWeight = 3;
    constexpr int unitWeight = 2;
    constexpr float geistNumberScale = 1.08f;
    constexpr float geistUnitScale = 1.12f;
    constexpr float unitShare = 0.72f;
    constexpr float unitGap = 3.0f;
    constexpr float smallestValueShrink = 0.78f;
    const juce::Colour unitColour { 0xFFC4C4CC };

    constexpr int captionWeight = 3;
    constexpr float geistCaptionScale = 1.12f;
    constexpr float captionKerning = 0.08f;
    constexpr float tightCaptionKerning = 0.03f;
    constexpr float smallestCaptionShrink = 0.8f;
    constexpr float captionShadowDrop = 0.8f;
    constexpr float captionShadowAlpha = 0.35f;
    const juce::Colour captionColour { 0xFFF2F2F5 };

    bool isBlackGlass() { return currentPalette().skin == Skin::blackGlass; }

    juce::Font numberFont (float size)
    {
        const auto n = fonts::raisedHeight (size);
        return isBlackGlass() ? fonts::condensed (n, numberWeight, true)
                              : fonts::geist (n * geistNumberScale, numberWeight, true);
    }

    juce::Font unitFont (float size)
    {
        // At size 20 the unit is 14.4 high in the condensed face and 14.4 x 1.12 = 16.128 in the
        // other. It starts from the plain size, while numberFont starts from the raised one.
        const auto height = size * unitShare;
        return isBlackGlass() ? fonts::condensed (height, unitWeight, false)
                              : fonts::geist (height * geistUnitScale, unitWeight, false);
    }

    /** Caption width without the letter space that follows the last letter. */
    float captionWidth (const juce::Font& font, const juce::String& text)
    {
        // At height 10 with a factor of 0.08 this space is 0.8 pixels; left in, it would push a
        // centred caption 0.4 pixels to the left.
        return font.getStringWidthFloat (text) - font.getExtraKerningFactor() * font.getHeight();
    }
} // namespace

void drawValueText (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& number, float size,
                    const juce::String& unit, float alpha, juce::Justification justification, juce::Colour colour)
{
    auto numberFace = numberFont (size);
    auto unitFace = unitFont (size);
    const auto hasUnit = unit.isNotEmpty();

    // Widths in whole pixels: rounded up at first, truncated once the text had to be tightened.
    auto numberWidth = std::ceil (numberFace.getStringWidthFloat (number));
    // The gap is part of the unit's width, so a number without a unit is centred on its own.
    auto unitWidth = hasUnit ? std::ceil (unitFace.getStringWidthFloat (unit)) + unitGap : 0.0f;

    // Has to run after each change to the fonts, because the fit tests, the centring and the
    // unit's position all read these two widths.
    const auto measureTruncated = [&]
    {
        numberWidth = std::floor (numberFace.getStringWidthFloat (number));
        unitWidth = hasUnit ? std::floor (unitFace.getStringWidthFloat (unit)) + unitGap : 0.0f;
    };

    if (area.getWidth() < numberWidth + unitWidth)
    {
        numberFace.setExtraKerningFactor (0.0f);
        unitFace.setExtraKerningFactor (0.0f);
        measureTruncated();

        if (area.getWidth() < numberWidth + unitWidth)
        {
            // An area of 45 for a text of 50 scales by 0.9; an area of 30 would need 0.6 but gets
            // 0.78 and is overrun. The gap keeps its 3 pixels, as only the font heights are
            // scaled.
            const auto shrink = juce::jmax (area.getWidth() / (numberWidth + unitWidth), smallestValueShrink);
            numberFace.setHeight (numberFace.getHeight() * shrink);
            unitFace.setHeight (unitFace.getHeight() * shrink);
            measureTruncated();
        }
    }

    const auto total = numberWidth + unitWidth;
    // Any justification without the left flag is centred, right included. An area at x = 10, 100
    // wide, with a total of 40 starts the text at 40.
    const auto left = justification.testFlags (juce::Justification::left)
                          ? area.getX()
                          : area.getX() + area.getWidth() / 2.0f - total / 2.0f;
    // Centres the number's ascent and descent on the area: centre 20, ascent 12 and descent 4 give
    // a baseline of 24. The smaller unit uses the same baseline, so both stand on one line.
    const auto baseline = std::round (area.getCentreY() + (numberFace.getAscent() - numberFace.getDescent()) / 2.0f);

    g.setFont (numberFace);
    g.setColour (colour.withAlpha (alpha));
    drawSingleLine (g, number, std::round (left), baseline, juce::Justification::left);

    if (hasUnit)
    {
        g.setFont (unitFace);
        g.setColour (unitColour.withAlpha (alpha));
        drawSingleLine (g, unit, std::round (left + numberWidth + unitGap), baseline, juce::Justification::left);
    }
}

void drawCaption (juce::Graphics& g, const juce::String& text, float centreX, float baselineY, float size, float alpha,
                  float maxWidth)
{
    const auto upper = text.toUpperCase();
    auto font = (isBlackGlass() ? fonts::condensed (size, captionWeight, false)
                                : fonts::geist (size * geistCaptionScale, captionWeight, false))
                    .withExtraKerningFactor (captionKerning);
    auto width = captionWidth (font, upper);

    // A `maxWidth` of zero or less means no limit. Otherwise a caption still 80 wide after
    // tightening shrinks by 0.9 for a limit of 72, but only by 0.8 for a limit of 50.
    if (maxWidth > 0.0f && width > maxWidth)
    {
        font.setExtraKerningFactor (tightCaptionKerning);
        width = captionWidth (font, upper);

        if (width > maxWidth)
        {
            font.setHeight (font.getHeight() * juce::jmax (maxWidth / width, smallestCaptionShrink));
            // Measured again because the centring below needs the final width.
            width = captionWidth (font, upper);
        }
    }

    const auto left = std::round (centreX - width / 2.0f);
    g.setFont (font);

    // The shadow goes first so that the caption covers it. With a baseline of 20 it lands on
    // round(20.8) = 21, one pixel lower, and it fades along with `alpha`.
    g.setColour (juce::Colours::black.withAlpha (captionShadowAlpha * alpha));
    drawSingleLine (g, upper, left, std::round (baselineY + captionShadowDrop), juce::Justification::left);

    g.setColour (captionColour.withAlpha (alpha));
    drawSingleLine (g, upper, left, std::round (baselineY), juce::Justification::left);
}
} // namespace varnel::tessel
