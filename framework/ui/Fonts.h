#pragma once

#include <juce_graphics/juce_graphics.h>

/** Font roles over the embedded faces. Every role reads the current palette's skin, so one call
    site serves all three skins. Fonts are cheap values: painters may build them on every paint.

    Tabular figures: JUCE 7 has no OpenType feature switches, so the flag is accepted and has no
    effect on this build (the faces' default figures are drawn). Message thread only. */
namespace varnel::fonts
{
/** Geist for the weight index clamped to 0..4 (Regular, Medium, SemiBold, Bold, ExtraBold). */
juce::Typeface::Ptr geistTypeface (int weightIndex);

/** Roboto Condensed Medium (0) or Bold (1), index clamped to 0..1. */
juce::Typeface::Ptr condensedTypeface (int index);

/** Geist at exactly `height`, weight index clamped to 0..4. */
juce::Font geist (float height, int weightIndex, bool tabular = false);

/** Inter, weight index clamped to 0..3, height raised to at least 12.5. */
juce::Font inter (float height, int weightIndex);

/** Roboto Condensed (Bold for a weight index above 3, else Medium) at height x 1.355, extra kerning 0.02. */
juce::Font condensed (float height, int weightIndex, bool tabular = false);

/** Sedgwick Ave Display when `display`, else Sedgwick Ave, at `height`: the brand lettering. */
juce::Font brand (float height, bool display);

/** Label text: Inter in the black glass skin, Geist at h x 1.12 otherwise. */
juce::Font label (float height, int weightIndex);

/** Control text: Roboto Condensed in the black glass skin, Geist at h x 1.12 otherwise. */
juce::Font control (float height, int weightIndex);

/** Numbers: the raised height, Roboto Condensed (black glass) or Geist at x 1.08, tabular. */
juce::Font value (float height, int weightIndex);

/** Captions: the raised height in Roboto Condensed Medium, or Geist Medium at x 1.12 with kerning 0.01. */
juce::Font caption (float height);

/** A font for a CSS-like numeric weight (400 regular ... 800 extra bold). */
juce::Font byWeight (float height, int numericWeight);

/** The weight index for a numeric weight: <450 0, <550 1, <650 2, <750 3, else 4. */
int weightIndexFor (int numericWeight) noexcept;

/** Small sizes are raised for legibility: h from 13 up, else max(h + 1, 11). */
float raisedHeight (float height) noexcept;
} // namespace varnel::fonts
