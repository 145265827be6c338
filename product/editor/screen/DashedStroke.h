#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tarvo
{
/** Dashes a path of straight lines and strokes the dashes: the outline that
    juce::PathStrokeType::createDashedStroke makes of it (the same walk along the lines, the same
    dashes, the same stroke), into paths that keep their storage from one frame to the next, without
    flattening lines that are already flat.

    The pattern starts at the path's start and runs on over its gaps, as JUCE's does. Message
    thread only. */
class DashedStroke
{
public:
    /** Dashes `dash` units long, `gap` units apart, stroked `thickness` units wide (JUCE's default
        mitred joints and butt ends). */
    DashedStroke (float thickness, float dash, float gap) noexcept;

    /** Replaces `outline` with the stroked dashes of `source`, which holds only straight lines
        (sub-paths started and extended with lines, none closed). */
    void create (juce::Path& outline, const juce::Path& source);

private:
    juce::PathStrokeType stroke;
    float dashLengths[2];
    juce::Path dashes; ///< the dashes' centre lines, kept for their storage
};
} // namespace tarvo
