#pragma once

#include <juce_graphics/juce_graphics.h>

/** The meter screen's readout boxes: the gain-reduction readout and the loudness readout with its
    four cells. Each draws into its box's area (screen units) on any context; the screen caches
    them as images. Message thread only. */
namespace tarvo
{
/** The loudness readout's texts, as formatted for the box (empty before the first readout). */
struct LoudnessTexts
{
    juce::String integrated, momentary, shortTerm, range;
};

/** The gain-reduction box: "GR", the shown reduction `text` and "dB". */
void drawGrBox (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text);

/** The loudness box: integrated (large, with its unit), momentary, short-term and loudness
    range, with a brighter border while `hovered` (a click restarts the measurement). */
void drawLoudnessBox (juce::Graphics& g, juce::Rectangle<float> area, const LoudnessTexts& texts, bool hovered);
} // namespace tarvo
