/*
 * Keeps one rendered image and, when the display's scale differs, one copy resampled for it. A
 * caller asks update whether the key changed, renders and hands the result to setImage, which
 * drops the old copy; draw and forDevice then pick the image or make the copy on demand.
 */
#include "product/editor/screen/CachedLayer.h"

#include "product/editor/screen/ScreenDrawing.h"

#include <cmath>

namespace tarvo
{
namespace
{
    constexpr float sameScale = 1.0e-3f; ///< scales closer than this blit the rendered image itself
}

bool CachedLayer::update (const Key& newKey)
{
    // The keyed flag makes the first call report a change even if the new key equals a default
    // one.
    if (keyed && newKey == key)
        return false;

    // The key is stored before anything is rendered, so a caller that ignores a true result gets
    // false next time and keeps the old image.
    key = newKey;
    keyed = true;
    return true;
}

void CachedLayer::setImage (juce::Image rendered, juce::Point<float> origin, float scale)
{
    image = std::move (rendered);
    imageOrigin = origin;
    imageScale = scale;
    deviceCopy = {};
    // Zero matches no scale that reaches the resampling, so the next scaled draw makes a fresh
    // copy.
    deviceScale = 0.0f;
    ++generation;
}

bool CachedLayer::drawsUnscaled (float scale) const noexcept
{
    return scale <= 0.0f || std::abs (scale - imageScale) < sameScale;
}

const juce::Image& CachedLayer::forDevice (float scale, juce::Point<int>& position)
{
    if (drawsUnscaled (scale))
    {
        position = (imageOrigin * imageScale).roundToInt();
        return image;
    }

    if (image.isValid() && scale != deviceScale)
    {
        // Resampled once per image and device scale, with the origin moved onto the device grid.
        deviceScale = scale;
        // At scale 1.5 an origin of 10.3 lies at pixel 15.45: it is floored to 15, which is 10.0
        // units, and the lost 0.45 pixels go into the translation below.
        deviceOrigin = { std::floor (imageOrigin.x * scale) / scale, std::floor (imageOrigin.y * scale) / scale };
        // The extra pixel each way leaves room for that shift of under one pixel.
        deviceCopy =
            juce::Image (image.getFormat(), juce::jmax (1, (int) std::ceil (image.getWidth() * scale / imageScale) + 1),
                         juce::jmax (1, (int) std::ceil (image.getHeight() * scale / imageScale) + 1), true);
        juce::Graphics copy (deviceCopy);
        copy.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        copy.drawImageTransformed (image, juce::AffineTransform::scale (scale / imageScale)
                                              .translated ((imageOrigin.x - deviceOrigin.x) * scale,
                                                           (imageOrigin.y - deviceOrigin.y) * scale));
        ++generation;
    }

    position = (deviceOrigin * deviceScale).roundToInt();
    return deviceCopy;
}

void CachedLayer::draw (juce::Graphics& g, juce::Component& component)
{
    if (! image.isValid())
        return;

    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (drawsUnscaled (scale))
    {
        drawImageSnapped (g, component, image, imageOrigin, imageScale);
        return;
    }

    juce::Point<int> position;
    // Called for its effect on deviceCopy, deviceOrigin and deviceScale, which the next line
    // reads; the position is not needed here.
    forDevice (scale, position);
    drawImageSnapped (g, component, deviceCopy, deviceOrigin, deviceScale);
}
} // namespace tarvo
