#include "product/editor/screen/SoftwareTarget.h"

#include <cmath>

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

    // A clip along a path has coverage between its pixels: only the renderer can draw there.
    using RectangleClip = juce::RenderingHelpers::ClipRegions<RendererState::State>::RectangleListRegion;
    const auto* rectangles = dynamic_cast<const RectangleClip*> (state.clip.get());
    if (rectangles == nullptr)
        return std::nullopt;

    return SoftwareTarget { state.image,
                            { juce::roundToInt (t.mat02), juce::roundToInt (t.mat12) },
                            &rectangles->clip };
}
} // namespace tarvo
