/*
 * Estimates how high the signal rises between samples by running a per-channel history through
 * three coefficient tables and storing the largest magnitude for each sample in peaks. process()
 * appends a chunk behind the 63 kept samples, then either writes zeros, when the window is too
 * quiet to reach the target, or calls interpolate(). That tries a sixteen-sample path, then an
 * eight-lane path, and finishes the rest with Float4, each stage starting where the last one
 * stopped. The steps share history and peaks, so advance() has to come last, after the caller has
 * read both.
 */
#include "product/engine/TruePeakDetector.h"

#include "product/engine/Bs1770Interpolator.h"
#include "product/engine/Float4.h"

#include <algorithm>
#include <cmath>

#if JUCE_USE_SSE_INTRINSICS && defined(__GNUC__)
#include <immintrin.h>
// The wide paths rely on GCC-style target attributes, which enable the larger registers for single
// functions while the rest of the file keeps the build's baseline instruction set. That is why
// __GNUC__ is part of the condition.
#define TARVO_WIDE_TRUE_PEAK 1
#else
#define TARVO_WIDE_TRUE_PEAK 0
#endif

namespace tarvo
{
namespace
{
    // Offsets (in samples back from j) of the first tap of each interpolator, so that all three are
    // centred on x[j - 32]: 8x taps m = 0..63, 4x taps j - 24 - q, BS.1770 taps j - 26 - r.
    constexpr int sinc4xFirstTapOffset = 24;
    // 26 + 6 = 32, just as the 4x filter's centre tap 8 gives 24 + 8 = 32. Changing an offset
    // alone would make that filter describe a different interval from the other two.
    constexpr int bs1770FirstTapOffset = 26;
    constexpr int samplesPerStep = 4;

#if TARVO_WIDE_TRUE_PEAK
    bool cpuHasAvx() noexcept
    {
        // The query runs on the first call only; later calls read the stored answer behind the
        // static's guard.
        static const bool hasAvx = []
        {
            __builtin_cpu_init();
            return __builtin_cpu_supports ("avx") != 0;
        }();
        return hasAvx;
    }
#endif
} // namespace

TruePeakDetector::TruePeakDetector() : tables (TruePeakTables::get()) {}

// Until this has run, maxBlock is 0 and process() and advance() return without touching the empty
// vectors. Calling it again with another size also wipes the old signal, because assign overwrites
// every element.
void TruePeakDetector::prepare (int newMaxBlock)
{
    maxBlock = std::max (1, newMaxBlock);

    // The extra 63 entries sit in front of the chunk: a maxBlock of 512 gives 575 floats per
    // channel and 1024 interleaved peaks.
    for (auto& channelHistory : history)
        channelHistory.assign ((size_t) (maxBlock + historyLength), 0.0f);

    peaks.assign ((size_t) (maxChannels * maxBlock), 0.0f);
}

void TruePeakDetector::reset() noexcept
{
    // Only the contents change. The sizes stay as prepare() left them, so nothing is allocated.
    for (auto& channelHistory : history)
        std::fill (channelHistory.begin(), channelHistory.end(), 0.0f);

    std::fill (peaks.begin(), peaks.end(), 0.0f);
}

void TruePeakDetector::process (int channel, const float* input, int n, float target) noexcept
{
    jassert (channel >= 0 && channel < maxChannels);
    jassert (n <= maxBlock);
    // jassert disappears in release builds, so this cut is what keeps the copy below inside the
    // history there.
    n = std::min (n, maxBlock);

    if (n <= 0 || channel < 0 || channel >= maxChannels)
        return;

    // The channel was checked above, before it is used as an index here.
    auto* h = history[channel].data();
    std::copy (input, input + n, h + historyLength);

    float windowPeak = 0.0f;
    // The scan includes the 63 old samples because the first outputs of the chunk still depend on
    // them. A loud tail from the previous chunk therefore prevents the shortcut even if the new
    // samples are silent.
    for (int i = 0; i < n + historyLength; ++i)
        windowPeak = std::max (windowPeak, std::abs (h[i]));

    // No phase can output more than the window peak times gainBound. With an illustrative bound of
    // 2, a window peak of 0.4 can reach 0.8 at most, so a target of 1.0 is out of range. Equality
    // still goes on to the interpolation.
    if ((double) target > (double) windowPeak * tables.gainBound)
    {
        // The zeros must be written, or the entries would keep the peaks of an earlier chunk. The
        // stride of 2 leaves the other channel's entries alone.
        for (int j = 0; j < n; ++j)
            peaks[(size_t) (2 * j + channel)] = 0.0f;

        return;
    }

    // x[j] of the chunk sits at h[63 + j].
    interpolate (h + historyLength, n, channel);
}

// Tables are laid out tap by tap, so one broadcast input sample multiplies four phases at once;
// samplesPerStep consecutive outputs are formed together, then the rest one at a time.
void TruePeakDetector::interpolate (const float* x, int n, int channel) noexcept
{
    const auto* g8 = tables.sinc8x.data();
    const auto* g4 = tables.sinc4x.data();
    const auto* bs = tables.bs1770.data();
    auto* out = peaks.data();
    const auto zero = Float4::expand (0.0f);

    // Each stage returns how many samples it formed, and the next continues from there. With both
    // wide paths active, n = 39 splits into 32, then 4, then 3 single samples; with neither, the
    // loop below forms 36 and leaves the same 3.
    int j = interpolateSixteen (x, n, channel);
    // x is moved forward by j, but peaks is still indexed from the start of the chunk, so j is
    // also passed as the first output position.
    j += interpolateWide (x + j, n - j, channel, j);

    for (; j + samplesPerStep <= n; j += samplesPerStep)
    {
        // low holds phases 0..3 of the 8x filter and high phases 4..7; quarter and published hold
        // the four phases of the other two filters. Index s is the output sample within the step.
        Float4 low[samplesPerStep], high[samplesPerStep], quarter[samplesPerStep], published[samplesPerStep];

        for (int s = 0; s < samplesPerStep; ++s)
            low[s] = high[s] = quarter[s] = published[s] = zero;

        for (int m = 0; m < sinc8xTapsPerPhase; ++m)
        {
            const auto c0 = Float4::fromRawArray (g8 + sinc8xPhases * m);
            const auto c1 = Float4::fromRawArray (g8 + sinc8xPhases * m + 4);

            for (int s = 0; s < samplesPerStep; ++s)
            {
                // The oldest sample read is x[-63], at j = s = m = 0, which is h[0]. This is why
                // the history must keep 63 samples; a longer filter would need a larger
                // historyLength.
                const auto v = Float4::expand (x[j + s - m]);
                low[s] = Float4::multiplyAdd (low[s], c0, v);
                high[s] = Float4::multiplyAdd (high[s], c1, v);
            }
        }

        for (int q = 0; q < sinc4xTapsPerPhase; ++q)
        {
            const auto c = Float4::fromRawArray (g4 + sinc4xPhases * q);

            for (int s = 0; s < samplesPerStep; ++s)
                quarter[s] = Float4::multiplyAdd (quarter[s], c, Float4::expand (x[j + s - sinc4xFirstTapOffset - q]));
        }

        for (int r = 0; r < bs1770TapsPerPhase; ++r)
        {
            const auto c = Float4::fromRawArray (bs + bs1770Phases * r);

            for (int s = 0; s < samplesPerStep; ++s)
                published[s] =
                    Float4::multiplyAdd (published[s], c, Float4::expand (x[j + s - bs1770FirstTapOffset - r]));
        }

        for (int s = 0; s < samplesPerStep; ++s)
        {
            // Folds the sixteen phase values of one output sample into four lanes, and maxLane
            // then reduces those to one number.
            const auto largest = Float4::max (Float4::max (Float4::abs (low[s]), Float4::abs (high[s])),
                                              Float4::max (Float4::abs (quarter[s]), Float4::abs (published[s])));
            // std::max returns its first argument when the comparison fails, so a NaN from maxLane
            // is stored as 0.
            out[2 * (j + s) + channel] = std::max (0.0f, maxLane (largest));
        }
    }

    // At most three samples are left here. The taps are added in the same order as in the loop
    // above, so a sample's sum doesn't depend on which of the two loops formed it.
    for (; j < n; ++j)
    {
        auto low = zero, high = zero, quarter = zero, published = zero;

        for (int m = 0; m < sinc8xTapsPerPhase; ++m)
        {
            const auto v = Float4::expand (x[j - m]);
            low = Float4::multiplyAdd (low, Float4::fromRawArray (g8 + sinc8xPhases * m), v);
            high = Float4::multiplyAdd (high, Float4::fromRawArray (g8 + sinc8xPhases * m + 4), v);
        }

        for (int q = 0; q < sinc4xTapsPerPhase; ++q)
            quarter = Float4::multiplyAdd (quarter, Float4::fromRawArray (g4 + sinc4xPhases * q),
                                           Float4::expand (x[j - sinc4xFirstTapOffset - q]));

        for (int r = 0; r < bs1770TapsPerPhase; ++r)
            published = Float4::multiplyAdd (published, Float4::fromRawArray (bs + bs1770Phases * r),
                                             Float4::expand (x[j - bs1770FirstTapOffset - r]));

        const auto largest = Float4::max (Float4::max (Float4::abs (low), Float4::abs (high)),
                                          Float4::max (Float4::abs (quarter), Float4::abs (published)));
        out[2 * j + channel] = std::max (0.0f, maxLane (largest));
    }
}

// The same steps with all eight 8x phases in one eight-lane register: each lane sees the same
// multiplications and additions in the same order, so the peaks are identical. Returns how many
// samples it formed (0 without AVX).
#if TARVO_WIDE_TRUE_PEAK
__attribute__ ((target ("avx")))
#endif
int TruePeakDetector::interpolateWide (const float* x, int n, int channel, int firstOutput) noexcept
{
#if TARVO_WIDE_TRUE_PEAK
    // Returning 0 leaves j unchanged in interpolate(), so the Float4 loops take over these
    // samples.
    if (! cpuHasAvx())
        return 0;

    const auto* g8 = tables.sinc8x.data();
    const auto* g4 = tables.sinc4x.data();
    const auto* bs = tables.bs1770.data();
    // x already points at the first sample to form, so the output pointer is moved by the same
    // number of samples, two entries for each.
    auto* out = peaks.data() + 2 * firstOutput;

    int j = 0;

    for (; j + samplesPerStep <= n; j += samplesPerStep)
    {
        __m256 eight[samplesPerStep];
        __m128 quarter[samplesPerStep], published[samplesPerStep];

        for (int s = 0; s < samplesPerStep; ++s)
        {
            eight[s] = _mm256_setzero_ps();
            quarter[s] = published[s] = _mm_setzero_ps();
        }

        for (int m = 0; m < sinc8xTapsPerPhase; ++m)
        {
            // The tables are aligned to 16 bytes only, so this 32-byte load has to be the
            // unaligned form.
            const auto c = _mm256_loadu_ps (g8 + sinc8xPhases * m);

            for (int s = 0; s < samplesPerStep; ++s)
                eight[s] = _mm256_add_ps (eight[s], _mm256_mul_ps (c, _mm256_set1_ps (x[j + s - m])));
        }

        for (int q = 0; q < sinc4xTapsPerPhase; ++q)
        {
            const auto c = _mm_loadu_ps (g4 + sinc4xPhases * q);

            for (int s = 0; s < samplesPerStep; ++s)
                quarter[s] = _mm_add_ps (quarter[s], _mm_mul_ps (c, _mm_set1_ps (x[j + s - sinc4xFirstTapOffset - q])));
        }

        for (int r = 0; r < bs1770TapsPerPhase; ++r)
        {
            const auto c = _mm_loadu_ps (bs + bs1770Phases * r);

            for (int s = 0; s < samplesPerStep; ++s)
                published[s] =
                    _mm_add_ps (published[s], _mm_mul_ps (c, _mm_set1_ps (x[j + s - bs1770FirstTapOffset - r])));
        }

        for (int s = 0; s < samplesPerStep; ++s)
        {
            // Splits the register back into phases 0..3 and 4..7, so that the maximum is taken
            // over the same four groups as in interpolate().
            const auto low = Float4::abs (Float4::fromNative (_mm256_castps256_ps128 (eight[s])));
            const auto high = Float4::abs (Float4::fromNative (_mm256_extractf128_ps (eight[s], 1)));
            const auto largest =
                Float4::max (Float4::max (low, high), Float4::max (Float4::abs (Float4::fromNative (quarter[s])),
                                                                   Float4::abs (Float4::fromNative (published[s]))));
            out[2 * (j + s) + channel] = std::max (0.0f, maxLane (largest));
        }
    }

    return j;
#else
    juce::ignoreUnused (x, n, channel, firstOutput);
    return 0;
#endif
}

// Sixteen consecutive outputs side by side, one per lane of a sixteen-lane register, with one
// accumulator per phase: each lane sees the same multiplications and additions in the same
// order as above (no fused multiply-add), so the peaks are identical. Returns how many samples
// it formed (0 without AVX-512).
#if TARVO_WIDE_TRUE_PEAK
__attribute__ ((target ("avx512f"), optimize ("fp-contract=off")))
#endif
int TruePeakDetector::interpolateSixteen (const float* x, int n, int channel) noexcept
{
#if TARVO_WIDE_TRUE_PEAK
    if (! cpuHasAvx512())
        return 0;

    constexpr int lanes = 16;
    const auto* g8 = tables.sinc8x.data();
    const auto* g4 = tables.sinc4x.data();
    const auto* bs = tables.bs1770.data();
    // Clearing the top bit of a float gives its magnitude. The masking is done on integers because
    // the 512-bit float AND belongs to AVX-512DQ, while this function is built for AVX-512F only.
    const auto signBits = _mm512_set1_epi32 (0x7fffffff);
    auto magnitude = [signBits] (__m512 v)
    { return _mm512_castsi512_ps (_mm512_and_si512 (_mm512_castps_si512 (v), signBits)); };

    int j = 0;
    for (; j + lanes <= n; j += lanes)
    {
        // The layout is turned round compared with the other paths: a register holds one phase for
        // sixteen output samples, not several phases for one sample.
        __m512 eighth[sinc8xPhases], quarter[sinc4xPhases], published[bs1770Phases];
        for (auto& acc : eighth)
            acc = _mm512_setzero_ps();
        // One loop clears both arrays, which relies on the two 4x filters having the same number
        // of phases.
        for (int p = 0; p < sinc4xPhases; ++p)
            quarter[p] = published[p] = _mm512_setzero_ps();

        for (int m = 0; m < sinc8xTapsPerPhase; ++m)
        {
            // Lane s receives x[j + s - m], the sample that output j + s needs for tap m. The loop
            // condition keeps the last lane at or before x[n - 1], and the lowest address is again
            // x[-63].
            const auto v = _mm512_loadu_ps (x + j - m);
            for (int p = 0; p < sinc8xPhases; ++p)
                eighth[p] = _mm512_add_ps (eighth[p], _mm512_mul_ps (_mm512_set1_ps (g8[sinc8xPhases * m + p]), v));
        }

        for (int q = 0; q < sinc4xTapsPerPhase; ++q)
        {
            const auto v = _mm512_loadu_ps (x + j - sinc4xFirstTapOffset - q);
            for (int p = 0; p < sinc4xPhases; ++p)
                quarter[p] = _mm512_add_ps (quarter[p], _mm512_mul_ps (_mm512_set1_ps (g4[sinc4xPhases * q + p]), v));
        }

        for (int r = 0; r < bs1770TapsPerPhase; ++r)
        {
            const auto v = _mm512_loadu_ps (x + j - bs1770FirstTapOffset - r);
            for (int p = 0; p < bs1770Phases; ++p)
                published[p] =
                    _mm512_add_ps (published[p], _mm512_mul_ps (_mm512_set1_ps (bs[bs1770Phases * r + p]), v));
        }

        constexpr __mmask16 allLanes = 0xffff;
        // The maximum is taken lane by lane and never across lanes, so lane s ends up with the
        // largest of the sixteen phase values for output j + s.
        auto largest = _mm512_setzero_ps();
        auto raise = [&largest] (__m512 v) { largest = _mm512_mask_max_ps (largest, allLanes, largest, v); };
        for (auto acc : eighth)
            raise (magnitude (acc));
        for (int p = 0; p < sinc4xPhases; ++p)
        {
            raise (magnitude (quarter[p]));
            raise (magnitude (published[p]));
        }

        // _mm512_store_ps needs a 64-byte aligned address. The values pass through this array
        // because their places in peaks are two apart.
        alignas (64) float values[lanes];
        _mm512_store_ps (values, largest);
        for (int s = 0; s < lanes; ++s)
            peaks[(size_t) (2 * (j + s) + channel)] = values[s];
    }

    return j;
#else
    juce::ignoreUnused (x, n, channel);
    return 0;
#endif
}

// Must be called with the same n as process(); another value would keep the wrong 63 samples and
// shift the delayed audio. Until it runs, delayedSample() still refers to the current chunk.
void TruePeakDetector::advance (int channel, int n) noexcept
{
    // The same cut as in process(), so an oversized n moves the history by the number of samples
    // that were really stored.
    n = std::min (n, maxBlock);

    if (n <= 0 || channel < 0 || channel >= maxChannels)
        return;

    auto* h = history[channel].data();
    // For n = 16, h[16..78] moves to h[0..62]. Source and destination overlap whenever n is below
    // 63, which std::copy allows because the destination starts before the source.
    std::copy (h + n, h + n + historyLength, h);
}
} // namespace tarvo
