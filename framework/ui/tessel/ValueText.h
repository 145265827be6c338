#pragma once

#include <juce_graphics/juce_graphics.h>

/** The two text painters of the widget set: a number with its unit in a glass well, and a tracked
    upper-case caption with a drop shadow. Both read the current palette's skin for their fonts
    (Roboto Condensed in the black glass skin, Geist otherwise). Message thread only. */
namespace varnel::tessel
{
/** Draws `number` and, when not empty, `unit` in a smaller grey face three pixels to its right, as
    one line in `area`: left-aligned when `justification` has the left flag, else centred; the
    baseline centres the number's face vertically. `size` is the number's height before the small
    sizes are raised (below 13: size + 1, at least 11); the unit is 0.72 of `size`. A text too wide
    for the area first loses its letter spacing, then both faces shrink, never below 78 %. The number
    is drawn in `colour` with its alpha set to `alpha`, the unit in 0xFFC4C4CC at `alpha`. */
void drawValueText (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& number, float size,
                    const juce::String& unit, float alpha, juce::Justification justification, juce::Colour colour);

/** Draws `text` in capitals with letter spacing 0.08, centred on `centreX` with its baseline at
    `baselineY`, over a black shadow copy 0.8 px lower; the text is 0xFFF2F2F5 at `alpha`, the shadow
    black at 0.35 x `alpha`. With `maxWidth` above 0, a caption too wide first tightens its spacing
    to 0.03, then shrinks, never below 80 %; 0 or less means no limit. */
void drawCaption (juce::Graphics& g, const juce::String& text, float centreX, float baselineY, float size, float alpha,
                  float maxWidth);
} // namespace varnel::tessel
