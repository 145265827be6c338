/*
 * Keeps a composed image current by comparing each layer's generation and area with those of the
 * last update, and repaints only the regions that differ. The image without boxes is remade on
 * demand from the static layer last passed to update, so update has to run first and that layer's
 * image has to stay alive until then.
 */
#include "product/editor/screen/ScreenBackdrop.h"

namespace tarvo
{
namespace
{
    // The pixels start uninitialised (the false), so callers have to draw over all of them.
    juce::Image opaqueImage (int width, int height)
    {
        return juce::Image (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), false,
                            juce::SoftwareImageType());
    }
} // namespace

bool ScreenBackdrop::update (const Layer& staticLayer, const Layer& firstBox, const Layer& secondBox)
{
    staticImage = staticLayer.image;
    const auto staticChanged = placedStatic.differsFrom (staticLayer) || ! backdrop.isValid();
    const auto firstChanged = placedFirst.differsFrom (firstBox);
    const auto secondChanged = placedSecond.differsFrom (secondBox);
    if (! staticChanged && ! firstChanged && ! secondChanged)
        return false;

    // Only the boxes that changed are put back: the static pixels under them (where they lie now
    // and where they lay), then the boxes.
    juce::RectangleList<int> renewed;
    if (staticChanged)
    {
        const auto size = staticLayer.area();
        backdrop = opaqueImage (size.getWidth(), size.getHeight());
        renewed.add (backdrop.getBounds());
    }
    // A box moved from columns 10 to 20 to columns 15 to 25 renews 10 to 25; one that became empty
    // renews where it lay.
    if (firstChanged)
        renewed.add (firstBox.area().getUnion (placedFirst.area));
    if (secondChanged)
        renewed.add (secondBox.area().getUnion (placedSecond.area));

    juce::Graphics g (backdrop);
    g.reduceClipRegion (renewed);
    // All three are drawn, whichever changed: the clip limits the work, and the order puts the
    // static pixels back before the boxes go over them.
    for (const auto* layer : { &staticLayer, &firstBox, &secondBox })
        if (! layer->area().isEmpty())
            g.drawImageAt (*layer->image, layer->position.x, layer->position.y);

    placedStatic = { staticLayer.generation, staticLayer.area() };
    placedFirst = { firstBox.generation, firstBox.area() };
    placedSecond = { secondBox.generation, secondBox.area() };
    return staticChanged;
}

const juce::Image& ScreenBackdrop::withoutBoxes()
{
    if (plainGeneration != placedStatic.generation || plain.getBounds() != backdrop.getBounds())
    {
        plain = opaqueImage (backdrop.getWidth(), backdrop.getHeight());
        juce::Graphics g (plain);
        if (staticImage != nullptr && staticImage->isValid())
            g.drawImageAt (*staticImage, 0, 0);
        plainGeneration = placedStatic.generation;
    }
    return plain;
}
} // namespace tarvo
