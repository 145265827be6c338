#pragma once

#include <juce_graphics/juce_graphics.h>
#include <juce_events/juce_events.h>

#include <unordered_map>

namespace varnel::tessel
{
/** Rendered drop shadows by a key describing everything that affects their pixels, so a repeated
    shadow costs one image blit. Held by a process-wide pointer, created on first use and deleted at
    JUCE's shutdown. At most 257 images: a miss with more than 256 held clears the whole cache first.
    Message thread only; no lock. */
class ShadowCache : public juce::DeletedAtShutdown
{
public:
    /** Images held before a miss clears the cache. */
    static constexpr size_t capacity = 256;

    ~ShadowCache() override;

    /** The process-wide cache, created on first use. */
    static ShadowCache& getInstance();

    /** The key: name:w4xh4:fx,fy:argb:radius:dx,dy (sizes in quarter pixels, phases to a quarter). */
    static juce::String makeKey (const juce::String& name, juce::Rectangle<float> bounds, juce::Colour colour,
                                 int radius, juce::Point<int> offset);

    /** Number of images held. */
    size_t size() const noexcept { return images.size(); }

    /** The image under `key`, or an invalid image. */
    juce::Image find (const juce::String& key) const;

    /** Stores an image after a miss, clearing everything first when more than `capacity` are held. */
    void store (const juce::String& key, const juce::Image& image);

private:
    ShadowCache() = default;

    struct KeyHash
    {
        size_t operator() (const juce::String& key) const noexcept { return (size_t) key.hash(); }
    };

    std::unordered_map<juce::String, juce::Image, KeyHash> images;

    JUCE_DECLARE_NON_COPYABLE (ShadowCache)
};

/** Draws the juce::DropShadow of `shape` from the cache: rendered once per size, sub-pixel phase,
    colour, radius and offset, then drawn at whole pixels where a direct DropShadow would land. */
void drawCachedShadow (juce::Graphics& g, const juce::Path& shape, juce::Colour colour, int radius,
                       juce::Point<int> offset, const juce::String& name);
} // namespace varnel::tessel
