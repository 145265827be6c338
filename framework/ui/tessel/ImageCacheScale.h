#pragma once

namespace varnel::tessel
{
/** What the image caches inside one window share: whether a live resize runs and the scale they
    render at. The editor shell derives from it; a cache finds it among its parents (see
    cachedPaintScale), so the widget set needs nothing of the shell. Message thread only. */
struct ImageCacheScale
{
    /** A resize is in progress: image caches keep rendering at `renderScale`. */
    bool liveResize = false;
    /** The scale at which image caches render; 0 until one has rendered. A cache stores its scale
        here while no live resize runs. */
    float renderScale = 0.0f;
};
} // namespace varnel::tessel
