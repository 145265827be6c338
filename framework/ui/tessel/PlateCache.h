#pragma once

#include "framework/ui/tessel/Finish.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace varnel::tessel
{
/** A plate rendered once for its panel size, render scale, finish and seed, and blitted on every
    paint until one of them changes. A value member of each plate-drawing component; message thread
    only. */
class PlateCache
{
public:
    /** Draws the plate for `panel` (in `owner`'s coordinates), re-rendering first when the size,
        the render scale (by more than 0.01), the finish or the seed changed. The render scale is the
        context's physical pixel scale clamped to [2, 4], arbitrated by the enclosing editor so that
        it stays fixed during a live resize. The image is drawn at whole device pixels of the
        top-level window. Allocates only when it re-renders. */
    void draw (juce::Graphics& g, juce::Component& owner, juce::Rectangle<int> panel, Finish finish, int seed);

    juce::Image image;  ///< the rendered plate (ARGB); invalid until the first paint
    int panelWidth = 0; ///< panel size the image was rendered for, in pixels
    int panelHeight = 0;
    float renderScale = 0.0f; ///< device pixels per pixel the image was rendered at
    int finish = -1;          ///< the Finish rendered, as stored
    int seed = 0;             ///< the texture seed rendered
};

/** The render scale of an image cache: while the enclosing editor is in a live resize with a
    recorded scale above 0 that recorded scale is kept; otherwise `scale` is recorded and used. The
    result is clamped to [lowest, highest]. `liveResize` and `recordedScale` are the editor's. */
float arbitrateRenderScale (float scale, bool liveResize, float& recordedScale, float lowest, float highest) noexcept;

/** The render scale an image cache inside `component` paints at: the physical pixel scale of `g`
    clamped to [lowest, highest], arbitrated by the nearest ImageCacheScale among the component's
    parents (the editor shell). */
float cachedPaintScale (juce::Graphics& g, juce::Component& component, float lowest, float highest);
} // namespace varnel::tessel
