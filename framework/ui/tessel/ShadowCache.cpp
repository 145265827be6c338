/*
 * Renders a drop shadow into an image once and draws that image again for later calls with the
 * same key. drawCachedShadow builds the key, looks it up, renders and stores on a miss, then draws
 * at whole pixels. The key holds the shape's bounds but not its outline, so `name` has to tell
 * apart shapes whose bounds agree.
 */
#include "framework/ui/tessel/ShadowCache.h"

#include <cmath>

namespace varnel::tessel
{
namespace
{
    ShadowCache* instance = nullptr;

    constexpr float quarters = 4.0f;
    constexpr int marginBeyondRadius = 2;

    // Rounds the fraction to the nearest quarter: 10.3 gives 0.25, but 10.9 gives 1, not 0. That 1
    // has to stay, since it is added to a position rounded down to 10.
    float quarterPhase (float position) noexcept
    {
        return std::round ((position - std::floor (position)) * quarters) / quarters;
    }
} // namespace

ShadowCache::~ShadowCache()
{
    // Keeps the pointer from dangling after JUCE deletes the cache; a later getInstance would
    // create a new one.
    if (instance == this)
        instance = nullptr;
}

ShadowCache& ShadowCache::getInstance()
{
    if (instance == nullptr)
        instance = new ShadowCache();

    return *instance;
}

juce::String ShadowCache::makeKey (const juce::String& name, juce::Rectangle<float> bounds, juce::Colour colour,
                                   int radius, juce::Point<int> offset)
{
    // Sizes that round to the same quarter share an image: widths 20 and 20.1 both give 80.
    return name + ":" + juce::String (juce::roundToInt (bounds.getWidth() * quarters)) + "x"
           + juce::String (juce::roundToInt (bounds.getHeight() * quarters)) + ":"
           + juce::String (quarterPhase (bounds.getX())) + "," + juce::String (quarterPhase (bounds.getY())) + ":"
           + juce::String ((juce::uint32) colour.getARGB()) + ":" + juce::String (radius) + ":"
           + juce::String (offset.x) + "," + juce::String (offset.y);
}

juce::Image ShadowCache::find (const juce::String& key) const
{
    const auto found = images.find (key);
    return found != images.end() ? found->second : juce::Image();
}

void ShadowCache::store (const juce::String& key, const juce::Image& image)
{
    if (images.size() > capacity)
        images.clear();

    images[key] = image;
}

void drawCachedShadow (juce::Graphics& g, const juce::Path& shape, juce::Colour colour, int radius,
                       juce::Point<int> offset, const juce::String& name)
{
    auto& cache = ShadowCache::getInstance();
    const auto bounds = shape.getBounds();
    const auto key = ShadowCache::makeKey (name, bounds, colour, radius, offset);

    const auto margin = radius + marginBeyondRadius;
    // A negative offset moves the shadow left of the shape, so the shape moves right by as much
    // inside the image and the final draw takes it off again.
    const auto leftShift = juce::jmax (-offset.x, 0);
    const auto upShift = juce::jmax (-offset.y, 0);

    auto image = cache.find (key);

    if (! image.isValid())
    {
        // A width of 20 with radius 4 and offset 2 has a margin of 6 and gives 2 + 32 + 2 = 36
        // pixels. The last 2 leave room for a phase of up to 1.
        const auto width = std::abs (offset.x) + (int) std::ceil (bounds.getWidth() + 2.0f * (float) margin) + 2;
        const auto height = std::abs (offset.y) + (int) std::ceil (bounds.getHeight() + 2.0f * (float) margin) + 2;
        image = juce::Image (juce::Image::ARGB, width, height, true);

        auto translated = shape;
        // For x = 10.3, radius 4 and offset 2, the left edge goes to 6.25 in the image. The image
        // is drawn at 10 - 6 = 4, which puts the edge at 10.25.
        translated.applyTransform (juce::AffineTransform::translation (
            (float) leftShift + quarterPhase (bounds.getX()) + (float) margin - bounds.getX(),
            (float) upShift + quarterPhase (bounds.getY()) + (float) margin - bounds.getY()));

        juce::Graphics imageGraphics (image);
        juce::DropShadow (colour, radius, offset).drawForPath (imageGraphics, translated);

        cache.store (key, image);
    }

    g.drawImageAt (image, (int) std::floor (bounds.getX()) - leftShift - margin,
                   (int) std::floor (bounds.getY()) - upShift - margin, false);
}
} // namespace varnel::tessel
