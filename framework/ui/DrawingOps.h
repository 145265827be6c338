#pragma once

#include <juce_graphics/juce_graphics.h>

/** Drawing operations shared by every painter: icons, pixel-snapped text, focus rings and raised
    faces. All take the graphics context first and draw with its current font and state unless
    said otherwise. Message thread only. */
namespace varnel
{
/** The width of `text` in `font`, rounded up to whole pixels: what the painters measure text with. */
float roundedUpWidth (const juce::Font& font, const juce::String& text);

/** `area` moved in by half a pixel on every side (width and height minus 1, at least 0), so that a
    1-pixel outline drawn on it stays inside the original area. */
juce::Rectangle<float> insetHalfPixel (juce::Rectangle<float> area);

/** Strokes a path authored on a 24 x 24 grid, scaled to fit `area` and centred in it; the stroke
    thickness is in pixels (not scaled), with curved joints and rounded ends. */
void drawIcon (juce::Graphics& g, const juce::Path& icon, juce::Rectangle<float> area, juce::Colour colour,
               float strokeThickness);

/** Like Graphics::drawFittedText, with the glyphs snapped to physical pixels. Draws nothing for empty
    text, an empty area or an area outside the clip region. */
void drawSnappedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                      juce::Justification justification, int maximumLines, float minimumHorizontalScale);

/** One line starting at (x, baselineY); right-justified flags end it at x, centred ones centre it on x. */
void drawSingleLine (juce::Graphics& g, const juce::String& text, float x, float baselineY,
                     juce::Justification justification);

/** The font drawTextFitted uses for `text` in `width` pixels: the caller's font when the text fits;
    otherwise positive extra kerning dropped, and when still too wide the horizontal scale multiplied
    by max(width / text width, 0.8). Widths are rounded up to whole pixels. */
juce::Font fitFontToWidth (const juce::Font& font, const juce::String& text, float width);

/** One line fitted into `area` (see fitFontToWidth), curtailed to the area's width (with an
    ellipsis when asked), justified in the area and pixel-snapped. */
void drawTextFitted (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                     juce::Justification justification, bool useEllipsis);

/** Moves every glyph's baseline origin onto the physical pixel grid, then draws the arrangement. */
void snapGlyphsToPixels (juce::Graphics& g, juce::GlyphArrangement& glyphs);

/** A 2-pixel rounded outline 3 pixels outside `area`, in the accent (dark skins) or text colour (light skin). */
void drawFocusRing (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius);

/** A key-like face with a 3-pixel side below it; `pressedAmount` (0..1) sinks the face by up to 3 pixels. */
void drawRaisedFace (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, juce::Colour colour,
                     float pressedAmount);

/** A brushed-metal gradient from the rectangle's top-left to its bottom-right corner, alphas multiplied by `alpha`. */
juce::ColourGradient fillBrushedMetal (juce::Rectangle<float> area, float alpha);
} // namespace varnel
