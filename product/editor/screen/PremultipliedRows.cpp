/*
 * Lays premultiplied pixels over opaque ones in up to three passes of falling width: eight pixels
 * at a time, then four, then one. Each pass starts at the index where the one before stopped, and
 * all use the same arithmetic, so it makes no difference to a pixel which pass handles it. The
 * stored rows share one byte array that setSize has to lay out before rows are stored, filled or
 * blended.
 */
#include "product/editor/screen/PremultipliedRows.h"

#include <algorithm>
#include <cstring>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define TARVO_BLEND_SIMD 1
#else
#define TARVO_BLEND_SIMD 0
#endif

namespace tarvo
{
namespace
{
    // The arithmetic that the vector passes have to match byte for byte. The pixel underneath is
    // copied before out is written, so out may be under.
    void blendPixels (std::uint8_t* out, const std::uint8_t* under, const std::uint8_t* over, int from, int to) noexcept
    {
        for (int i = from; i < to; ++i)
        {
            auto pixel = *reinterpret_cast<const juce::PixelARGB*> (under + i * PremultipliedRows::bytesPerPixel);
            pixel.blend (*reinterpret_cast<const juce::PixelARGB*> (over + i * PremultipliedRows::bytesPerPixel));
            *reinterpret_cast<juce::PixelARGB*> (out + i * PremultipliedRows::bytesPerPixel) = pixel;
        }
    }

#if TARVO_BLEND_SIMD
    // The alpha is the fourth byte of each pixel: widened to 16 bits, the fourth word of each
    // half, which shufflelo/shufflehi spread over its pixel's four words.
    static_assert ((int) juce::PixelARGB::indexA == 3, "alpha in each pixel's fourth byte");
    constexpr int alphaWord = 3 * 0x55; ///< _MM_SHUFFLE (3, 3, 3, 3)

    /** What remains of the pixels underneath (16-bit words) under the pixels over them: x (256 - alpha) / 256. */
    __attribute__ ((target ("avx2"))) inline __m256i keptAvx2 (__m256i under, __m256i over) noexcept
    {
        const auto alpha = _mm256_shufflehi_epi16 (_mm256_shufflelo_epi16 (over, alphaWord), alphaWord);
        // The product stays within 16 bits: at most 255 x 256 = 65280. An alpha of 128 turns 200
        // into 200 x 128 / 256 = 100; an alpha of 0 multiplies by 256 and leaves the value
        // unchanged.
        return _mm256_srli_epi16 (_mm256_mullo_epi16 (under, _mm256_sub_epi16 (_mm256_set1_epi16 (256), alpha)), 8);
    }

    // Two pixels a call instead of four. SSE2 is part of x86-64 itself, so this needs no target
    // attribute and no check at run time.
    inline __m128i keptSse2 (__m128i under, __m128i over) noexcept
    {
        const auto alpha = _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (over, alphaWord), alphaWord);
        return _mm_srli_epi16 (_mm_mullo_epi16 (under, _mm_sub_epi16 (_mm_set1_epi16 (256), alpha)), 8);
    }

    // Eight pixels a step; where all eight are clear (premultiplied: every byte 0), the pixels
    // underneath pass through. Returns the pixels done.
    __attribute__ ((target ("avx2"))) int blendAvx2 (std::uint8_t* out, const std::uint8_t* under,
                                                     const std::uint8_t* over, int count) noexcept
    {
        const auto zero = _mm256_setzero_si256();
        int i = 0;
        for (; i + 8 <= count; i += 8)
        {
            const auto o = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (over + 4 * i));
            const auto u = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (under + 4 * i));
            if (_mm256_testz_si256 (o, o))
            {
                // Stored although nothing covers these pixels, because out may be another buffer
                // than under.
                _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out + 4 * i), u);
                continue;
            }

            // Unpacking and packing both work within 128-bit lanes, so the byte order survives.
            const auto low = keptAvx2 (_mm256_unpacklo_epi8 (u, zero), _mm256_unpacklo_epi8 (o, zero));
            const auto high = keptAvx2 (_mm256_unpackhi_epi8 (u, zero), _mm256_unpackhi_epi8 (o, zero));
            // In pixels, low holds 0, 1, 4, 5 and high holds 2, 3, 6, 7; packing lane by lane
            // gives 0 to 7 again. The saturating add holds a sum above 255 at 255 instead of
            // letting it wrap.
            _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out + 4 * i),
                                 _mm256_adds_epu8 (o, _mm256_packus_epi16 (low, high)));
        }
        return i;
    }

    // The same on four pixels a step.
    int blendSse2 (std::uint8_t* out, const std::uint8_t* under, const std::uint8_t* over, int from, int count) noexcept
    {
        const auto zero = _mm_setzero_si128();

        int i = from;
        for (; i + 4 <= count; i += 4)
        {
            const auto o = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (over + 4 * i));
            const auto u = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (under + 4 * i));
            // The mask has one bit per byte, so 0xffff means that all 16 bytes are zero.
            if (_mm_movemask_epi8 (_mm_cmpeq_epi8 (o, zero)) == 0xffff)
            {
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + 4 * i), u);
                continue;
            }

            const auto low = keptSse2 (_mm_unpacklo_epi8 (u, zero), _mm_unpacklo_epi8 (o, zero));
            const auto high = keptSse2 (_mm_unpackhi_epi8 (u, zero), _mm_unpackhi_epi8 (o, zero));
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + 4 * i),
                              _mm_adds_epu8 (o, _mm_packus_epi16 (low, high)));
        }
        return i;
    }

    bool hasAvx2() noexcept
    {
        static const bool available = __builtin_cpu_supports ("avx2");
        return available;
    }
#endif
} // namespace

void PremultipliedRows::blend (std::uint8_t* out, const std::uint8_t* under, const std::uint8_t* over,
                               int count) noexcept
{
    int done = 0;
#if TARVO_BLEND_SIMD
    // Whole vectors, then half vectors, then the last few pixels one by one.
    if (hasAvx2())
        done = blendAvx2 (out, under, over, count);
    // For 23 pixels with AVX2: 16 there, 4 here up to index 20, then 3 singly. Without AVX2, done
    // is still 0 and this pass starts the row.
    done = blendSse2 (out, under, over, done, count);
#endif
    blendPixels (out, under, over, done, count);
}

void PremultipliedRows::setSize (int newWidth, int newHeight)
{
    width = std::max (0, newWidth);
    height = std::max (0, newHeight);
    // Widened before multiplying, so the product is not computed in int. assign overwrites every
    // byte, so even an unchanged size clears the rows.
    bytes.assign ((size_t) width * (size_t) height * (size_t) bytesPerPixel, 0);
}

void PremultipliedRows::storeRow (int y, int x, const std::uint8_t* argb, int count) noexcept
{
    jassert (y >= 0 && y < height && x >= 0 && x + count <= width);
    // Keeps a zero or negative count away from memcpy, where the cast would make a negative one
    // huge.
    if (count > 0)
        std::memcpy (bytes.data() + offsetOf (y, x), argb, (size_t) count * (size_t) bytesPerPixel);
}

void PremultipliedRows::fillRow (int y, int x, int count, juce::PixelARGB pixel) noexcept
{
    jassert (y >= 0 && y < height && x >= 0 && x + count <= width);
    std::fill_n (reinterpret_cast<juce::PixelARGB*> (bytes.data() + offsetOf (y, x)), count, pixel);
}

void PremultipliedRows::blendRow (int y, int x, const std::uint8_t* under, std::uint8_t* out, int count) const noexcept
{
    jassert (y >= 0 && y < height && x >= 0 && x + count <= width);
    // under and out already point at the segment's first pixel; x shifts only the stored row.
    blend (out, under, bytes.data() + offsetOf (y, x), count);
}
} // namespace tarvo
