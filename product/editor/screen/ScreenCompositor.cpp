/*
 * Composes each covered row from the backdrop, the traces and the ceiling line, in that order.
 * paint chooses where the rows go: directly into an ARGB target, through a scratch row into
 * another format, or, when there is no software target, into a tile that is drawn through the
 * context. All three ways share composeRow, so a change to how layers combine belongs there.
 */
#include "product/editor/screen/ScreenCompositor.h"

#include "product/editor/screen/ScreenDrawing.h"
#include "product/editor/screen/SoftwareTarget.h"

namespace tarvo
{
namespace
{
    constexpr int argbBytes = PremultipliedRows::bytesPerPixel;

    /** Opaque ARGB pixels into RGB ones (what drawing them as an image leaves). */
    void storeAsRgb (const std::uint8_t* argb, std::uint8_t* rgb, int count, int rgbStride) noexcept
    {
        // Dropping the alpha loses nothing, as the pixels are opaque. The step is the target's own
        // stride, which need not be 3 bytes.
        for (int i = 0; i < count; ++i, argb += argbBytes, rgb += rgbStride)
            reinterpret_cast<juce::PixelRGB*> (rgb)->set (*reinterpret_cast<const juce::PixelARGB*> (argb));
    }
} // namespace

void ScreenCompositor::composeRow (const Layers& layers, int y, int left, int right, const std::uint8_t* under,
                                   std::uint8_t* out) const noexcept
{
    // Has to come first, as the ceiling below blends onto what this leaves in out.
    layers.traces->composeRow (y, left, right, under, out);

    const auto& area = layers.ceilingArea;
    if (y < area.getY() || y >= area.getBottom())
        return;

    const auto from = juce::jmax (left, area.getX()), to = juce::jmin (right, area.getRight());
    if (from < to)
    {
        // out begins at column left. For a row from 10 to 50 and a ceiling from 20 to 40, pixels
        // lies 10 x 4 = 40 bytes in, and the ceiling is read from its column 0.
        auto* pixels = out + (from - left) * argbBytes;
        layers.ceiling->blendRow (y - area.getY(), from - area.getX(), pixels, pixels, to - from);
    }
}

void ScreenCompositor::paint (juce::Graphics& g, juce::Component& component, float deviceScale, const Layers& layers)
{
    const auto target = SoftwareTarget::of (g, deviceScale);
    if (! target.has_value())
    {
        paintThroughImage (g, component, deviceScale, layers);
        return;
    }

    const auto& backdrop = *layers.backdrop;
    // rows is kept between frames for its storage, so the last frame's rectangles have to go
    // first.
    rows.clear();
    target->forEachClipRectangle (backdrop.getBounds(), [this] (juce::Rectangle<int> area) { rows.add (area); });

    const juce::Image::BitmapData under (backdrop, juce::Image::BitmapData::readOnly);
    auto image = target->image; // shares the pixels
    const juce::Image::BitmapData out (image, juce::Image::BitmapData::readWrite);
    const auto direct = out.pixelFormat == juce::Image::ARGB;

    rows.forEachRow (
        [&] (int y, const RowSpans::Span* spans, int count)
        {
        for (int i = 0; i < count; ++i)
        {
            const auto [left, right] = spans[i];
            auto* destination = out.getPixelPointer (left + target->origin.x, y + target->origin.y);
            const auto* source = under.getPixelPointer (left, y);
            if (direct)
            {
                composeRow (layers, y, left, right, source, destination);
                continue;
            }

            const auto bytes = (size_t) (right - left) * argbBytes;
            // Only grows, so narrower spans reuse it without allocating.
            if (rowScratch.size() < bytes)
                rowScratch.resize (bytes);
            composeRow (layers, y, left, right, source, rowScratch.data());
            storeAsRgb (rowScratch.data(), destination, right - left, out.pixelStride);
        }
    });
}

void ScreenCompositor::paintThroughImage (juce::Graphics& g, juce::Component& component, float deviceScale,
                                          const Layers& layers)
{
    const auto& backdrop = *layers.backdrop;
    // Rounded outwards to whole pixels: at a scale of 1.5, a clip from 1 to 4 units covers pixels
    // 1.5 to 6 and is composed as 1 to 6.
    const auto area = (g.getClipBounds().toFloat() * deviceScale)
                          .getSmallestIntegerContainer()
                          .getIntersection (backdrop.getBounds());
    if (area.isEmpty())
        return;

    if (tile.getWidth() < area.getWidth() || tile.getHeight() < area.getHeight())
        tile = juce::Image (juce::Image::ARGB, juce::jmax (tile.getWidth(), area.getWidth()),
                            juce::jmax (tile.getHeight(), area.getHeight()), false, juce::SoftwareImageType());

    {
        // The enclosing block ends both pixel accesses before the tile is drawn below.
        const juce::Image::BitmapData under (backdrop, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData out (tile, juce::Image::BitmapData::writeOnly);
        for (int y = area.getY(); y < area.getBottom(); ++y)
            composeRow (layers, y, area.getX(), area.getRight(), under.getPixelPointer (area.getX(), y),
                        out.getLinePointer (y - area.getY()));
    }

    // Only the part composed now is drawn: a larger tile can still hold pixels of earlier frames
    // beyond it.
    drawImageSnapped (g, component, tile.getClippedImage (area.withPosition (0, 0)),
                      area.getPosition().toFloat() / deviceScale, deviceScale);
}
} // namespace tarvo
