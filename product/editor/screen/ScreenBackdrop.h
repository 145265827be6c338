#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tarvo
{
/** The meter screen's backdrop on the device grid, in opaque ARGB pixels (the format of the
    window's image): the static layer (background and scales) with the readout boxes over it, and,
    for frames whose overlays reach the boxes (the boxes are then drawn over everything), the
    static layer alone.

    Each layer comes with a generation that counts its changes: only the layers that changed are
    put back, and only where they lie. Message thread only; a new size allocates. */
class ScreenBackdrop
{
public:
    /** An image to lay into the backdrop: at `position` (device pixels), changed when `generation` is. */
    struct Layer
    {
        const juce::Image* image = nullptr;
        juce::Point<int> position;
        int generation = 0;

        juce::Rectangle<int> area() const noexcept
        {
            return image != nullptr && image->isValid()
                       ? juce::Rectangle<int> (image->getWidth(), image->getHeight()) + position
                       : juce::Rectangle<int>();
        }
    };

    /** Brings the backdrop up to the static layer (at the origin; its size is the backdrop's) and the
        two boxes over it. Returns true when the static layer changed (every pixel is new). */
    bool update (const Layer& staticLayer, const Layer& firstBox, const Layer& secondBox);

    /** The static layer with the boxes. */
    const juce::Image& withBoxes() const noexcept { return backdrop; }

    /** The static layer alone (made on first use after it changed). */
    const juce::Image& withoutBoxes();

private:
    struct Placed
    {
        int generation = -1;
        juce::Rectangle<int> area;

        bool differsFrom (const Layer& layer) const noexcept
        {
            return generation != layer.generation || area != layer.area();
        }
    };

    juce::Image backdrop, plain;
    Placed placedStatic, placedFirst, placedSecond;
    const juce::Image* staticImage = nullptr;
    int plainGeneration = -1;
};
} // namespace tarvo
