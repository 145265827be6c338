/*
 * Keeps one rendered plate and blits it, so the costly renderPlate call runs only when an input
 * changes. A draw settles the render scale, compares it and the other inputs with those stored
 * beside the image, re-renders on a difference and then places the image on the device pixel grid.
 * The recorded scale belongs to the editor, so caches inside the same editor share it.
 */
#include "framework/ui/tessel/PlateCache.h"

#include "framework/ui/tessel/ImageCacheScale.h"
#include "framework/ui/tessel/PlateRenderer.h"

#include <cmath>

namespace varnel::tessel
{
namespace
{
    constexpr float scaleTolerance = 0.01f;

    // The one place that looks for the enclosing editor; outside an editor a cache renders at the
    // scale of its own graphics context.
    ImageCacheScale* findEditorScaleState (juce::Component& component)
    {
        return component.findParentComponentOfClass<ImageCacheScale>();
    }
} // namespace

float arbitrateRenderScale (float scale, bool liveResize, float& recordedScale, float lowest, float highest) noexcept
{
    // A live resize that starts before anything was recorded still records its first scale. With
    // 2.0 recorded, a live resize to 2.6 keeps 2.0, and the first call after the resize records
    // 2.6.
    if (! liveResize || recordedScale <= 0.0f)
        recordedScale = scale;

    return juce::jlimit (lowest, highest, recordedScale);
}

float cachedPaintScale (juce::Graphics& g, juce::Component& component, float lowest, float highest)
{
    const auto scale = juce::jlimit (lowest, highest, g.getInternalContext().getPhysicalPixelScaleFactor());
    auto* editor = findEditorScaleState (component);

    if (editor == nullptr)
        return scale;

    return arbitrateRenderScale (scale, editor->liveResize, editor->renderScale, lowest, highest);
}

void PlateCache::draw (juce::Graphics& g, juce::Component& owner, juce::Rectangle<int> panel, Finish finishToDraw,
                       int seedToDraw)
{
    const auto scale = cachedPaintScale (g, owner, plate::minimumScale, plate::maximumScale);

    if (! image.isValid() || panel.getWidth() != panelWidth || panel.getHeight() != panelHeight
        || std::abs (scale - renderScale) > scaleTolerance || (int) finishToDraw != finish || seedToDraw != seed)
    {
        panelWidth = panel.getWidth();
        panelHeight = panel.getHeight();
        renderScale = scale;
        finish = (int) finishToDraw;
        seed = seedToDraw;
        image = renderPlate (panelWidth, panelHeight, renderScale, finishToDraw, seed,
                             plate::glowCentreFor (panelWidth), plate::cornerCutFor (panelWidth));
    }

    // Place the image's corner on a whole device pixel of the top-level window, so it is blitted 1:1.
    const auto* topLevel = owner.getTopLevelComponent();
    const auto origin = topLevel->getLocalPoint (&owner, juce::Point<float>());
    const auto bleed = (float) plate::bleedPixels;
    // Rounds in device pixels of the top-level window, then takes the owner's origin off again. At
    // scale 2.5, position -22 and origin 3.3 give -18.7 x 2.5 = -46.75, rounded to -47, which
    // comes back as -18.8 - 3.3 = -22.1.
    const auto snap = [this] (float position, float ownerOrigin)
    { return (float) juce::roundToInt (renderScale * (position + ownerOrigin)) / renderScale - ownerOrigin; };

    const auto transform =
        juce::AffineTransform::scale (1.0f / renderScale)
            .translated (snap ((float) panel.getX() - bleed, origin.x), snap ((float) panel.getY() - bleed, origin.y));

    juce::Graphics::ScopedSaveState state (g);
    // Low quality copies pixels unblended, which is exact only at 1:1. When a live resize holds
    // renderScale away from the context's scale, the context's current quality stays.
    if (std::abs (g.getInternalContext().getPhysicalPixelScaleFactor() - renderScale) <= scaleTolerance)
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);

    g.drawImageTransformed (image, transform);
}
} // namespace varnel::tessel
