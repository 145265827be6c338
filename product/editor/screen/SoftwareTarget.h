#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace tarvo
{
/** The pixels that a juce::Graphics on JUCE's software renderer draws into, for a component that
    writes its own pixels there instead of drawing an image of them through the renderer (which
    costs a second pass over every pixel and an edge table per image).

    Only for opaque pixels that the component owns, on whole device pixels, within the clip's
    rectangles: what is written must be what an opaque image drawn there would have left. Message
    thread, inside paint(); the clip it points to lives as long as the context's present state. */
struct SoftwareTarget
{
    juce::Image image;                              ///< the renderer's image (ARGB or RGB)
    juce::Point<int> origin;                        ///< the image pixel of the component's (0, 0)
    const juce::RectangleList<int>* clip = nullptr; ///< the clip's rectangles, in the image's pixels

    /** The target of `g` when it draws with JUCE's software renderer, unrotated at exactly
        `deviceScale` pixels per unit, with the component's origin on a whole pixel, and clipped to
        whole rectangles (not to a path). */
    static std::optional<SoftwareTarget> of (juce::Graphics& g, float deviceScale);

    /** The clip's rectangles in the component's device pixels (relative to `origin`), within `limit`
        (the same pixels), each passed to `add`. */
    template <typename Add>
    void forEachClipRectangle (juce::Rectangle<int> limit, Add&& add) const
    {
        for (const auto& r : *clip)
            if (const auto area = (r - origin).getIntersection (limit); ! area.isEmpty())
                add (area);
    }
};
} // namespace tarvo
