#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Drawing routines of the meter screen. Message thread only; they paint with the fixed black
    glass colours and the framework's font roles. */
namespace tarvo
{
/** The pixel scale the screen's image caches render at: the context's physical pixel scale
    clamped to lo .. hi. Inside an editor shell the scale is shared through the shell, which keeps
    it while a live resize runs, so caches are not re-rendered at every intermediate size. */
float cachedPaintScale (juce::Graphics& g, juce::Component& component, float lo, float hi);

/** Draws an image rendered at `scale` pixels per unit with its top-left at `offset` (component
    units), moved so that its pixels fall on whole device pixels of the top-level window, also
    when the component sits in content that is scaled as one. Always at full opacity (it sets the
    context's opacity to 1). */
void drawImageSnapped (juce::Graphics& g, juce::Component& component, const juce::Image& image,
                       juce::Point<float> offset, float scale);

/** One line of pearl text fitted into `area` (no ellipsis): Roboto Condensed in the black glass
    skin, Geist at height x 1.12 otherwise. */
void drawRoleText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float alpha, float height,
                   juce::Justification justification, int weightIndex);

/** A pearl dashed line, 1.2 thick, starting with a dash. */
void drawDashedLine (juce::Graphics& g, juce::Line<float> line, float alpha, float dash, float gap);

/** A pearl dotted grid line: 1 on, 5 off, 1 thick. */
void drawGridLine (juce::Graphics& g, juce::Line<float> line, float alpha);

/** A 1-unit wide faint vertical edge from `top` to `bottom`. */
void drawEdgeLine (juce::Graphics& g, float x, float top, float bottom);

/** The glass background: black with 96 faint elliptical grooves and a vignette. */
void drawScreenBackground (juce::Graphics& g, juce::Rectangle<float> area);

/** The round bead of a draggable line: a black disc, a bright ring and a brushed-metal centre;
    1.2 times larger while active. */
void drawHandle (juce::Graphics& g, juce::Point<float> centre, float size, bool active);

/** The outline of `source` (its straight segments; curves are flattened) stroked `thickness` wide
    with round joints and round ends, for a non-zero winding fill. Arcs are divided so that no
    chord strays more than `tolerance` from the circle: for thin lines far fewer vertices than
    juce::PathStrokeType's fixed angle steps, which matters for long jagged traces. */
void createRoundStroke (juce::Path& dest, const juce::Path& source, float thickness, float tolerance);

/** Strokes a path with a soft two-step glow under a bright line (curved joints, rounded ends). */
void strokeGlowLine (juce::Graphics& g, const juce::Path& path, float thickness);
} // namespace tarvo
