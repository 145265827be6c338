#include "product/editor/SoftwareTarget.h"

#include <cmath>
#include <cstring>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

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
    constexpr int prefetchRows = 2; ///< how far ahead the copy asks for the rows it will write
    constexpr int cacheLine = 64;

    bool isWhole (float value) noexcept { return std::abs (value - std::round (value)) <= pixelTolerance; }

#if defined(__GNUC__) && defined(__x86_64__)
    // Four RGB pixels (12 bytes, as juce::PixelRGB lays them out) into four opaque ARGB ones per
    // step, while 16 bytes can be read. Returns the pixels done.
    __attribute__ ((target ("ssse3"))) int expandWithSsse3 (const std::uint8_t* rgb, std::uint8_t* argb,
                                                            int count) noexcept
    {
        static_assert ((int) juce::PixelRGB::indexB == (int) juce::PixelARGB::indexB
                           && (int) juce::PixelRGB::indexG == (int) juce::PixelARGB::indexG
                           && (int) juce::PixelRGB::indexR == (int) juce::PixelARGB::indexR,
                       "the colour bytes keep their places");
        const auto spread = _mm_setr_epi8 (0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
        const auto opaque = _mm_set1_epi32 ((int) (0xffu << (8 * juce::PixelARGB::indexA)));
        int x = 0;
        for (; x + 6 <= count; x += 4)
        {
            const auto in = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (rgb + 3 * x));
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (argb + 4 * x),
                              _mm_or_si128 (_mm_shuffle_epi8 (in, spread), opaque));
        }
        return x;
    }

    int expandToOpaque (const std::uint8_t* rgb, std::uint8_t* argb, int count) noexcept
    {
        static const bool available = __builtin_cpu_supports ("ssse3");
        return available ? expandWithSsse3 (rgb, argb, count) : 0;
    }
#else
    int expandToOpaque (const std::uint8_t*, std::uint8_t*, int) noexcept { return 0; }
#endif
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
        if (y + prefetchRows < target.getHeight())
            for (int offset = 0; offset < target.getWidth() * out.pixelStride; offset += cacheLine)
                __builtin_prefetch (out.getLinePointer (y + prefetchRows) + offset, 1);
        if (out.pixelFormat == juce::Image::RGB && out.pixelStride == pixels.pixelStride)
        {
            std::memcpy (dest, source, (size_t) target.getWidth() * (size_t) pixels.pixelStride);
            continue;
        }

        // The pixel format alone does not say the layout: JUCE's window image on Windows is RGB in
        // four bytes a pixel. Four-byte pixels (ARGB, or RGB with a spare byte that nothing reads)
        // get the colour, fully opaque, as drawing an RGB image onto ARGB leaves it.
        int x = 0;
        if (out.pixelStride == 4)
        {
            if (pixels.pixelStride == 3)
                x = expandToOpaque (source, dest, target.getWidth());
            source += x * pixels.pixelStride;
            dest += x * out.pixelStride;
            for (; x < target.getWidth(); ++x, source += pixels.pixelStride, dest += out.pixelStride)
                reinterpret_cast<juce::PixelARGB*> (dest)->set (*reinterpret_cast<const juce::PixelRGB*> (source));
            continue;
        }

        for (; x < target.getWidth(); ++x, source += pixels.pixelStride, dest += out.pixelStride)
            reinterpret_cast<juce::PixelRGB*> (dest)->set (*reinterpret_cast<const juce::PixelRGB*> (source));
    }
}
} // namespace tarvo
