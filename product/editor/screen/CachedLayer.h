#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace tarvo
{
/** A cached image of the meter screen: rendered at the cache scale (2 to 4 pixels per unit) and
    keyed by everything that shapes its pixels. When the device scale differs (a 1x display), a
    copy resampled to the device scale is made once, so that every paint is a plain blit instead
    of a resampling draw. Message thread only; rendering allocates, blitting does not. */
class CachedLayer
{
public:
    /** Everything that shapes a cached image's pixels: compared as a whole on every paint, so it
        is made of values, never built as one text. */
    struct Key
    {
        std::array<juce::String, 4> texts; ///< the texts drawn into it
        juce::Rectangle<float> area;       ///< where it lies (units)
        float scale = 0.0f;                ///< its pixels per unit
        int variant = 0;                   ///< any other state that shapes it (a range, a hover)

        bool operator== (const Key& other) const noexcept
        {
            return texts == other.texts && area == other.area && scale == other.scale && variant == other.variant;
        }
        bool operator!= (const Key& other) const noexcept { return ! operator== (other); }
    };

    /** True when `newKey` differs from the stored key; stores it. The caller then renders. */
    bool update (const Key& newKey);

    /** Replaces the image: `rendered` holds the area from `origin` (units) at `scale` pixels per unit. */
    void setImage (juce::Image rendered, juce::Point<float> origin, float scale);

    /** Draws the image with its pixels on whole device pixels (see drawImageSnapped). */
    void draw (juce::Graphics& g, juce::Component& component);

    /** The image as a blit at `deviceScale` pixels per unit draws it: the rendered image itself or
        its resampled copy (made here once per image and scale). `position` receives its top-left
        in device pixels of the component's own pixel grid. Invalid when nothing was rendered. */
    const juce::Image& forDevice (float deviceScale, juce::Point<int>& position);

    /** Counts the changes of the image and of its device copy: a new count means new pixels. */
    int getGeneration() const noexcept { return generation; }

    const juce::Image& getImage() const noexcept { return image; }

private:
    bool drawsUnscaled (float deviceScale) const noexcept;

    juce::Image image;
    Key key;
    bool keyed = false;
    juce::Point<float> imageOrigin;
    float imageScale = 1.0f;

    juce::Image deviceCopy;
    juce::Point<float> deviceOrigin;
    float deviceScale = 0.0f;
    int generation = 0;
};
} // namespace tarvo
