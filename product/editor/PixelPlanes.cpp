/*
 * Stores premultiplied pixels as a colour plane and a matching alpha plane, then blends runs of
 * them over opaque RGB bytes. Because each colour byte has its alpha at the same offset in the
 * other plane, the blend needs no notion of pixels and can be cut at any byte. The widest vectors
 * the processor offers take the bulk, and narrower steps finish the tail, each starting at the
 * index where the previous one stopped. setSize must run before rows are stored or blended.
 */
#include "product/editor/PixelPlanes.h"

#include <algorithm>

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
    // The reference for the vector versions, which must give the same bytes. With 200 underneath,
    // alpha 128 and colour 50, kept is 200 x 128 / 256 = 100 and the result 150.
    void blendBytes (std::uint8_t* out, const std::uint8_t* under, const std::uint8_t* colour,
                     const std::uint8_t* alpha, int from, int to) noexcept
    {
        for (int i = from; i < to; ++i)
        {
            // Taking alpha from 256 rather than 255 lets the shift stand in for a division: alpha
            // 0 keeps the byte exactly, alpha 255 leaves 0.
            const auto kept = (under[i] * (256 - alpha[i])) >> 8;
            out[i] = (std::uint8_t) std::min (255, colour[i] + kept);
        }
    }

#if TARVO_BLEND_SIMD
    // The same blend on whole vectors; where the alpha is 0 (premultiplied: the colour too), the
    // bytes underneath pass through untouched. Returns how many bytes it blended.
    __attribute__ ((target ("avx2"))) int blendAvx2 (std::uint8_t* out, const std::uint8_t* under,
                                                     const std::uint8_t* colour, const std::uint8_t* alpha,
                                                     int bytes) noexcept
    {
        const auto zero = _mm256_setzero_si256();
        const auto whole = _mm256_set1_epi16 (256);
        int i = 0;
        // Stops while fewer than 32 bytes remain, so no load or store reaches past the run.
        for (; i + 32 <= bytes; i += 32)
        {
            const auto a = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (alpha + i));
            const auto u = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (under + i));
            // A mask of -1 means that all 32 alpha bytes are 0.
            if (_mm256_movemask_epi8 (_mm256_cmpeq_epi8 (a, zero)) == -1)
            {
                // The copy is still needed, because out may be a different buffer from under.
                _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out + i), u);
                continue;
            }

            // Unpacking and packing both work within 128-bit lanes, so the byte order survives.
            const auto c = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (colour + i));
            // Bytes are widened to 16 bits for the product. Its largest value, 255 x 256 = 65280,
            // fits only as unsigned, hence the logical shift.
            const auto low =
                _mm256_srli_epi16 (_mm256_mullo_epi16 (_mm256_unpacklo_epi8 (u, zero),
                                                       _mm256_sub_epi16 (whole, _mm256_unpacklo_epi8 (a, zero))),
                                   8);
            const auto high =
                _mm256_srli_epi16 (_mm256_mullo_epi16 (_mm256_unpackhi_epi8 (u, zero),
                                                       _mm256_sub_epi16 (whole, _mm256_unpackhi_epi8 (a, zero))),
                                   8);
            // After the shift each value is at most 255, so packing clips nothing; the saturating
            // add does the work of the scalar min.
            _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out + i),
                                 _mm256_adds_epu8 (c, _mm256_packus_epi16 (low, high)));
        }
        return i;
    }

    // Takes up at index `from` and returns the index it reached, not a count of its own bytes, so
    // the caller can pass the result straight on.
    int blendSse2 (std::uint8_t* out, const std::uint8_t* under, const std::uint8_t* colour, const std::uint8_t* alpha,
                   int from, int bytes) noexcept
    {
        const auto zero = _mm_setzero_si128();
        const auto whole = _mm_set1_epi16 (256);
        int i = from;
        for (; i + 16 <= bytes; i += 16)
        {
            const auto a = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (alpha + i));
            const auto u = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (under + i));
            if (_mm_movemask_epi8 (_mm_cmpeq_epi8 (a, zero)) == 0xffff)
            {
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + i), u);
                continue;
            }

            const auto c = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (colour + i));
            const auto low = _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpacklo_epi8 (u, zero),
                                                              _mm_sub_epi16 (whole, _mm_unpacklo_epi8 (a, zero))),
                                             8);
            const auto high = _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpackhi_epi8 (u, zero),
                                                               _mm_sub_epi16 (whole, _mm_unpackhi_epi8 (a, zero))),
                                              8);
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + i), _mm_adds_epu8 (c, _mm_packus_epi16 (low, high)));
        }
        return i;
    }

    // Must be asked before blendAvx2 is called, since that function alone is built for AVX2 and
    // its instructions fault on a processor without it. The answer is looked up once and kept.
    bool hasAvx2() noexcept
    {
        static const bool available = __builtin_cpu_supports ("avx2");
        return available;
    }
#endif
} // namespace

void PixelPlanes::blend (std::uint8_t* out, const std::uint8_t* under, const std::uint8_t* colour,
                         const std::uint8_t* alpha, int bytes) noexcept
{
    int done = 0;
#if TARVO_BLEND_SIMD
    // Whole vectors, the rest of 16 bytes or more with half vectors, the last few bytes one by one.
    if (hasAvx2())
        done = blendAvx2 (out, under, colour, alpha, bytes);
    // For 50 bytes with AVX2, the first step covers 0 to 31, this one 32 to 47, and the scalar
    // loop the last 2. Without AVX2 this step starts at 0.
    done = blendSse2 (out, under, colour, alpha, done, bytes);
#endif
    blendBytes (out, under, colour, alpha, done, bytes);
}

void prefetch (const void* start, int bytes) noexcept
{
    constexpr int cacheLine = 64;
    const auto* p = static_cast<const char*> (start);
    for (int offset = 0; offset < bytes; offset += cacheLine)
        __builtin_prefetch (p + offset);
    // A start in the middle of a cache line can leave the end in a line the steps missed: 10 bytes
    // beginning 60 bytes into a line touch two lines, but the loop asks only for the first.
    if (bytes > 0)
        __builtin_prefetch (p + bytes - 1);
}

void PixelPlanes::prefetchRow (int y, int x, int count) const noexcept
{
    // Rows outside the planes are ignored, and the width test also guards the modulo below against
    // zero.
    if (y < 0 || y >= height || width <= 0)
        return;

    // The second modulo brings negative columns into range: with a width of 100, -3 becomes 97.
    x = ((x % width) + width) % width;
    // From column 97 of 100, a count of 10 splits into 3 pixels there and 7 from column 0. Only
    // one wrap is handled.
    const auto first = std::min (count, width - x);
    for (const auto& [from, pixels] : { std::pair<int, int> { x, first }, std::pair<int, int> { 0, count - first } })
        if (pixels > 0)
        {
            prefetch (bytes.data() + colourOffset (y, from), pixels * bytesPerPixel);
            prefetch (bytes.data() + alphaOffset (y, from), pixels * bytesPerPixel);
        }
}

// Discards the earlier contents even when the size is unchanged. Zero alpha makes the planes
// clear, so blending them returns the bytes underneath.
void PixelPlanes::setSize (int newWidth, int newHeight)
{
    width = std::max (0, newWidth);
    height = std::max (0, newHeight);
    // The factor 2 holds colour and alpha: 100 x 10 pixels take 600 bytes a row, 6000 in all.
    // rowBytes reads the width, which therefore has to be set first.
    bytes.assign (2 * rowBytes() * (size_t) height, 0);
}

void PixelPlanes::storeRow (int y, int x, const std::uint8_t* argb, int sourceStride, int count) noexcept
{
    // Unlike prefetchRow, this does not wrap; a run across the right edge has to be stored in two
    // calls. The check exists in debug builds only.
    jassert (y >= 0 && y < height && x >= 0 && x + count <= width);
    auto* colour = bytes.data() + colourOffset (y, x);
    auto* alpha = bytes.data() + alphaOffset (y, x);

    for (int i = 0; i < count; ++i, argb += sourceStride, colour += bytesPerPixel, alpha += bytesPerPixel)
    {
        // JUCE's index constants carry the platform's channel order, which may differ between the
        // two pixel formats.
        colour[juce::PixelRGB::indexR] = argb[juce::PixelARGB::indexR];
        colour[juce::PixelRGB::indexG] = argb[juce::PixelARGB::indexG];
        colour[juce::PixelRGB::indexB] = argb[juce::PixelARGB::indexB];
        // Repeated for each channel, so that the alpha plane lines up byte for byte with the
        // colour plane.
        alpha[0] = alpha[1] = alpha[2] = argb[juce::PixelARGB::indexA];
    }
}

// `under` and `out` point at the first pixel to blend, not at the start of their rows; `x` moves
// only the position in the planes.
void PixelPlanes::blendRow (int y, int x, const std::uint8_t* under, std::uint8_t* out, int count) const noexcept
{
    jassert (y >= 0 && y < height && x >= 0 && x + count <= width);
    blend (out, under, bytes.data() + colourOffset (y, x), bytes.data() + alphaOffset (y, x), count * bytesPerPixel);
}
} // namespace tarvo
