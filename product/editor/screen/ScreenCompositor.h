#pragma once

#include "product/editor/screen/PremultipliedRows.h"
#include "product/editor/screen/RowSpans.h"
#include "product/editor/screen/ScrollingTraces.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace tarvo
{
/** Writes the meter screen's frames: for every device pixel a paint covers, the backdrop (the
    static layer with the readout boxes), the scrolling traces blended over it and the ceiling line
    over those, in one pass, row by row.

    On JUCE's software renderer the pixels go straight into the window's image, within the clip's
    own rectangles: drawing an image of them would pass over every pixel again, and a frame's clip
    is many narrow rectangles. Elsewhere (another renderer, content scaled off the pixel grid) the
    clip's bounds are composed into an image that is drawn through the context.

    Message thread only, inside paint(). Allocates only when a frame is wider than any before. */
class ScreenCompositor
{
public:
    /** What a frame is made of, all on the screen's device grid. */
    struct Layers
    {
        const juce::Image* backdrop = nullptr;      ///< opaque ARGB
        const ScrollingTraces* traces = nullptr;    ///< blended over the backdrop
        const PremultipliedRows* ceiling = nullptr; ///< blended over the traces ...
        juce::Rectangle<int> ceilingArea;           ///< ... at these device pixels
    };

    /** Composes the part of `layers` that `g`'s clip reaches into `g` (on `component`, at
        `deviceScale` pixels per unit). */
    void paint (juce::Graphics& g, juce::Component& component, float deviceScale, const Layers& layers);

private:
    void composeRow (const Layers& layers, int y, int left, int right, const std::uint8_t* under,
                     std::uint8_t* out) const noexcept;
    void paintThroughImage (juce::Graphics& g, juce::Component& component, float deviceScale, const Layers& layers);

    RowSpans rows;
    std::vector<std::uint8_t> rowScratch; ///< one composed row, for targets that are not ARGB
    juce::Image tile;                     ///< the composed clip, where it is drawn as an image
};
} // namespace tarvo
