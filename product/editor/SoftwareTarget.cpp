#include "product/editor/SoftwareTarget.h"

#include <cmath>
#include <cstring>

namespace tarvo
{
namespace
{
    // The renderer keeps its state (target image, transform, clip) in a protected stack; a
    // subclass may name it, and reading it through the base object changes nothing.
    struct RendererState : juce::LowLevelGraphicsSoftwareRenderer
    {
        using State = juce::RenderingHelpers::SoftwareRendererSavedState;

        static const State& of (juce::LowLevelGraphicsSoftwareRenderer& renderer)
        {
            return *(renderer.*(&RendererState::stack));
        }
    };

    constexpr float scaleTolerance = 1.0e-4f;
    constexpr float pixelTolerance = 1.0e-3f;

    bool isWhole (float value) noexcept { return std::abs (value - std::round (value)) <= pixelTolerance; }
} // namespace

std::optional<SoftwareTarget> SoftwareTarget::of (juce::Graphics& g, float deviceScale)
{
    auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext());
    if (renderer == nullptr)
        return std::nullopt;

    const auto& state = RendererState::of (*renderer);
    if (state.clip == nullptr || ! state.image.isValid())
        return std::nullopt;

    const auto t = state.transform.getTransform();
    if (std::abs (t.mat00 - deviceScale) > scaleTolerance || std::abs (t.mat11 - deviceScale) > scaleTolerance
        || t.mat01 != 0.0f || t.mat10 != 0.0f || ! isWhole (t.mat02) || ! isWhole (t.mat12))
        return std::nullopt;

    const auto format = state.image.getFormat();
    if (format != juce::Image::ARGB && format != juce::Image::RGB)
        return std::nullopt;

    return SoftwareTarget { state.image,
                            { juce::roundToInt (t.mat02), juce::roundToInt (t.mat12) },
                            state.clip->getClipBounds() };
}

void SoftwareTarget::copyOpaque (const juce::Image::BitmapData& pixels, juce::Rectangle<int> area,
                                 juce::Point<int> position) const
{
    const auto target = juce::Rectangle<int> (position.x, position.y, area.getWidth(), area.getHeight())
                            .getIntersection (image.getBounds())
                            .getIntersection (clipBounds);
    if (target.isEmpty())
        return;

    const auto from = area.getPosition() + (target.getPosition() - position);
    auto destination = image; // shares the pixels
    const juce::Image::BitmapData out (destination, target.getX(), target.getY(), target.getWidth(), target.getHeight(),
                                       juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < target.getHeight(); ++y)
    {
        const auto* source = pixels.getPixelPointer (from.x, from.y + y);
        auto* dest = out.getLinePointer (y);
        if (out.pixelFormat == juce::Image::RGB)
        {
            std::memcpy (dest, source, (size_t) target.getWidth() * (size_t) pixels.pixelStride);
            continue;
        }

        // What drawing an RGB image onto ARGB pixels leaves: the colour, fully opaque.
        for (int x = 0; x < target.getWidth(); ++x, source += pixels.pixelStride, dest += out.pixelStride)
            reinterpret_cast<juce::PixelARGB*> (dest)->set (*reinterpret_cast<const juce::PixelRGB*> (source));
    }
}
} // namespace tarvo
