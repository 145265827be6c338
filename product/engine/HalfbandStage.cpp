/*
 * Converts audio channels between a rate and twice that rate with two symmetric half-band FIR
 * filters, computing just the non-zero taps. The histories are sized from the tap counts, so a
 * stage is designed first and prepared second, and prepared again after a new design.
 * Interpolation writes the doubled-rate signal into the channel's output buffer, where it can be
 * processed in place before decimation reads it back. In both directions an AVX-512 routine takes
 * as many outputs as it can and returns that count, and the four-lane and scalar loops carry on
 * from there. Each call ends by moving its newest inputs to the front of the history, so
 * consecutive blocks join without a seam.
 */
#include "product/engine/HalfbandStage.h"

#include <algorithm>

#if JUCE_USE_SSE_INTRINSICS && defined(__GNUC__)
#include <immintrin.h>
// This decides only whether the wide code is compiled; whether the processor can run it is asked
// at run time.
#define TARVO_SIXTEEN_LANES 1
#else
#define TARVO_SIXTEEN_LANES 0
#endif

namespace tarvo
{
namespace
{
    // A narrower transition needs a longer filter, which raises the cost, the history lengths and
    // the delay together.
    constexpr float upTransitionWidth = 0.1f;
    constexpr float downTransitionWidth = 0.12f;
    constexpr float firstStageWidthScale = 0.5f;
    constexpr float stopbandDb = -90.0f;

    std::vector<float> designHalfband (float normalisedTransitionWidth)
    {
        auto fir = juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod (normalisedTransitionWidth,
                                                                                             stopbandDb);
        return { fir->coefficients.begin(), fir->coefficients.end() };
    }

    // Inner loops: blocks of 16 outputs with four accumulators share each coefficient load, then
    // blocks of 4, then single samples. `pairSum (i, j)` returns the four-lane sum of the two input
    // samples that tap 2j pairs for outputs i..i+3, and `pairSumScalar` the same for one output.
    template <typename PairSum, typename PairSumScalar, typename Emit, typename EmitScalar>
    void runSymmetricFir (int start, int n, int halfTaps, const Float4* packed, const float* taps, PairSum pairSum,
                          PairSumScalar pairSumScalar, Emit emit, EmitScalar emitScalar) noexcept
    {
        constexpr int lanes = 4;
        constexpr int blocks = 4;
        const auto zero = Float4::expand (0.0f);
        int i = start;

        // The three loops share i, so each takes up where the one before stopped. With start 0 and
        // n = 75, four blocks of 16 reach 64, two blocks of 4 reach 72, and three single samples
        // finish the run.
        for (; i + lanes * blocks <= n; i += lanes * blocks)
        {
            Float4 acc[blocks] = { zero, zero, zero, zero };

            // The bound is inclusive because there are K + 1 pairs of even taps. The accumulators
            // do not depend on each other, so their additions can overlap in the processor.
            for (int j = 0; j <= halfTaps; ++j)
                for (int b = 0; b < blocks; ++b)
                    acc[b] = Float4::multiplyAdd (acc[b], packed[j], pairSum (i + lanes * b, j));

            for (int b = 0; b < blocks; ++b)
                emit (i + lanes * b, acc[b]);
        }

        for (; i + lanes <= n; i += lanes)
        {
            auto acc = zero;
            for (int j = 0; j <= halfTaps; ++j)
                acc = Float4::multiplyAdd (acc, packed[j], pairSum (i, j));
            emit (i, acc);
        }

        for (; i < n; ++i)
        {
            float acc = 0.0f;
            // The scalar loop reads the unpacked coefficients, where the even taps lie two apart;
            // packed[j] and taps[2 * j] must therefore hold the same value.
            for (int j = 0; j <= halfTaps; ++j)
                acc += taps[2 * j] * pairSumScalar (i, j);
            emitScalar (i, acc);
        }
    }

#if TARVO_SIXTEEN_LANES
    constexpr int wideLanes = 16;
    constexpr int wideBlocks = 4;
    constexpr int wideGroup = wideLanes * wideBlocks;

    // The sums of runSymmetricFir for 64 consecutive outputs, sixteen per register: every lane adds
    // the same products in the same order (no fused multiply-add), so the results are identical.
    // `lower` and `upper` point at the two samples that tap 2j pairs for the first output.
    __attribute__ ((target ("avx512f"), optimize ("fp-contract=off"))) inline void
    symmetricFirGroup (int halfTaps, const float* taps, const float* lower, const float* upper, __m512* sums) noexcept
    {
        for (int b = 0; b < wideBlocks; ++b)
            sums[b] = _mm512_setzero_ps();

        // As j grows, the lower pointer steps back and the upper one steps forward, closing in on
        // the centre tap from both ends. The order of j must match the narrower loops, since float
        // addition depends on order.
        for (int j = 0; j <= halfTaps; ++j)
        {
            const auto c = _mm512_set1_ps (taps[2 * j]);
            for (int b = 0; b < wideBlocks; ++b)
            {
                // The addresses shift by one sample per tap, so these loads cannot assume
                // alignment.
                const auto pair = _mm512_add_ps (_mm512_loadu_ps (lower + wideLanes * b - j),
                                                 _mm512_loadu_ps (upper + wideLanes * b + j));
                sums[b] = _mm512_add_ps (sums[b], _mm512_mul_ps (c, pair));
            }
        }
    }
#endif
} // namespace

void packBroadcast (const std::vector<float>& coefficients, std::vector<Float4>& packed, Float4& centre)
{
    // For 11 taps this gives K = 2: taps 0, 2 and 4 are packed, the centre is tap 5, and taps 6, 8
    // and 10 are left out because they mirror 4, 2 and 0.
    const auto halfTaps = ((int) coefficients.size() - 3) / 4;
    packed.resize ((size_t) (halfTaps + 1));

    for (int j = 0; j <= halfTaps; ++j)
        packed[(size_t) j] = Float4::expand (coefficients[(size_t) (2 * j)]);

    centre = Float4::expand (coefficients.empty() ? 0.0f : coefficients[(size_t) (2 * halfTaps + 1)]);
}

// The members are listed by hand so that outputPointers is left out and rebuilt for the new
// buffers. A member added to the class must be added here too, or copies will silently keep its
// default.
HalfbandStage::HalfbandStage (const HalfbandStage& other)
    : orderUp (other.orderUp), orderDown (other.orderDown), halfTapsUp (other.halfTapsUp),
      halfTapsDown (other.halfTapsDown), coefficientsUp (other.coefficientsUp),
      coefficientsDown (other.coefficientsDown), packedUp (other.packedUp), packedDown (other.packedDown),
      centreUp (other.centreUp), centreDown (other.centreDown)
{
    for (int c = 0; c < maxChannels; ++c)
    {
        upHistory[c] = other.upHistory[c];
        downEven[c] = other.downEven[c];
        downOdd[c] = other.downOdd[c];
        output[c] = other.output[c];
    }

    pointAtOwnOutput();
}

HalfbandStage& HalfbandStage::operator= (const HalfbandStage& other)
{
    if (this != &other)
    {
        // All allocation happens in the temporary, so a failed one leaves this stage unchanged.
        // The move then takes over the temporary's buffers, and its pointers stay valid because
        // the vectors' storage does not move.
        HalfbandStage copy (other);
        *this = std::move (copy);
    }

    return *this;
}

void HalfbandStage::pointAtOwnOutput() noexcept
{
    // A copied stage must not write into the buffers of the stage it was copied from.
    for (int c = 0; c < maxChannels; ++c)
        outputPointers[c] = output[c].empty() ? nullptr : output[c].data();
}

void HalfbandStage::design (int stageIndex)
{
    const auto widthScale = stageIndex == 0 ? firstStageWidthScale : 1.0f;

    coefficientsUp = designHalfband (upTransitionWidth * widthScale);
    coefficientsDown = designHalfband (downTransitionWidth * widthScale);
    orderUp = (int) coefficientsUp.size() - 1;
    orderDown = (int) coefficientsDown.size() - 1;
    // The order is 4K + 2, so an order of 10 gives K = 2. Going up and back down delays the signal
    // by halfTapsUp + halfTapsDown + 1 lower-rate samples, which is a whole number.
    halfTapsUp = (orderUp - 2) / 4;
    halfTapsDown = (orderDown - 2) / 4;
    packBroadcast (coefficientsUp, packedUp, centreUp);
    packBroadcast (coefficientsDown, packedDown, centreDown);
}

void HalfbandStage::prepare (int newCapacity)
{
    const auto lowerRateCapacity = (size_t) std::max (1, newCapacity);

    for (int c = 0; c < maxChannels; ++c)
    {
        // Each history holds the kept samples followed by one full block. With K = 2 and a
        // capacity of 64, the even-phase histories have 69 entries and the odd one 67.
        upHistory[c].assign (lowerRateCapacity + 1 + 2 * (size_t) halfTapsUp, 0.0f);
        downEven[c].assign (lowerRateCapacity + 1 + 2 * (size_t) halfTapsDown, 0.0f);
        downOdd[c].assign (lowerRateCapacity + 1 + (size_t) halfTapsDown, 0.0f);
        output[c].assign (2 * lowerRateCapacity, 0.0f);
    }

    // Assigning may have reallocated the output buffers, so the pointers are taken afresh.
    pointAtOwnOutput();
}

void HalfbandStage::reset() noexcept
{
    for (int c = 0; c < maxChannels; ++c)
        for (auto* buffer : { &upHistory[c], &downEven[c], &downOdd[c], &output[c] })
            std::fill (buffer->begin(), buffer->end(), 0.0f);
}

void HalfbandStage::interpolate (int channel, const float* input, int n) noexcept
{
    // The assertion is active in debug builds only; the caller must keep n within the prepared
    // capacity, because the history has room for no more.
    jassert (n <= getCapacity());
    if (n <= 0 || coefficientsUp.empty())
        return;

    const auto K = halfTapsUp;
    auto* history = upHistory[channel].data();
    auto* out = output[channel].data();
    const auto* h = coefficientsUp.data();
    const auto centre = coefficientsUp[(size_t) (2 * K + 1)];
    const auto kept = 2 * K + 1;

    // d[i] = history[kept + i]: the doubled input after the kept 2K + 1 doubled samples.
    for (int i = 0; i < n; ++i)
        history[kept + i] = 2.0f * input[i];

    const auto done = interpolateSixteen (history, out, n);
    // With K = 2, kept is 5: out[0] is h[0] (history[5] + history[0]) + h[2] (history[4] +
    // history[1]) + h[4] (history[3] + history[2]), and out[1] is the centre tap times history[3].
    runSymmetricFir (
        done, n, K, packedUp.data(), h,
        [history, kept] (int i, int j) { return loadFloat4 (history + kept + i - j) + loadFloat4 (history + i + j); },
        [history, kept] (int i, int j) { return history[kept + i - j] + history[i + j]; },
        [this, out, history, K] (int i, Float4 even)
        { storeInterleaved (out + 2 * i, even, centreUp * loadFloat4 (history + K + 1 + i)); },
        [out, history, K, centre] (int i, float even)
        {
        out[2 * i] = even;
        out[2 * i + 1] = centre * history[K + 1 + i];
        });

    // The ranges overlap when n is less than kept; a forward copy is still correct because the
    // destination starts before the source.
    std::copy (history + n, history + n + kept, history);
}

void HalfbandStage::decimate (int channel, float* destination, int n) noexcept
{
    jassert (n <= getCapacity());
    if (n <= 0 || coefficientsDown.empty())
        return;

    const auto K = halfTapsDown;
    auto* even = downEven[channel].data();
    auto* odd = downOdd[channel].data();
    const auto* in = output[channel].data();
    const auto* h = coefficientsDown.data();
    const auto centre = coefficientsDown[(size_t) (2 * K + 1)];
    const auto keptEven = 2 * K + 1;
    // The centre tap reaches back K + 1 odd samples, about half the span of the even taps, so this
    // history is shorter.
    const auto keptOdd = K + 1;

    for (int m = 0; m < n; ++m)
    {
        even[keptEven + m] = in[2 * m];
        odd[keptOdd + m] = in[2 * m + 1];
    }

    // e[m - l] = even[keptEven + m - l], e[m - 2K - 1 + l] = even[m + l], o[m - K - 1] = odd[m].
    const auto done = decimateSixteen (even, odd, destination, n);
    runSymmetricFir (
        done, n, K, packedDown.data(), h,
        [even, keptEven] (int m, int l) { return loadFloat4 (even + keptEven + m - l) + loadFloat4 (even + m + l); },
        [even, keptEven] (int m, int l) { return even[keptEven + m - l] + even[m + l]; },
        [this, destination, odd] (int m, Float4 sum)
        { storeFloat4 (destination + m, Float4::multiplyAdd (sum, centreDown, loadFloat4 (odd + m))); },
        [destination, odd, centre] (int m, float sum) { destination[m] = sum + centre * odd[m]; });

    std::copy (even + n, even + n + keptEven, even);
    std::copy (odd + n, odd + n + keptOdd, odd);
}

// Sixteen outputs per register where the CPU has AVX-512, in groups of 64; the rest is left to
// the four-lane loops.
#if TARVO_SIXTEEN_LANES
__attribute__ ((target ("avx512f"), optimize ("fp-contract=off")))
#endif
int HalfbandStage::interpolateSixteen (const float* history, float* out, int n) noexcept
{
#if TARVO_SIXTEEN_LANES
    // This check must precede any wide instruction. Returning 0 hands the whole run to the
    // narrower loops.
    if (! cpuHasAvx512())
        return 0;

    const auto K = halfTapsUp;
    const auto kept = 2 * K + 1;
    const auto centre = _mm512_set1_ps (coefficientsUp[(size_t) (2 * K + 1)]);
    // Even outputs are the sums, odd ones the centre tap times the delayed input, interleaved.
    const auto firstHalf = _mm512_set_epi32 (23, 22, 21, 20, 7, 6, 5, 4, 19, 18, 17, 16, 3, 2, 1, 0);
    const auto secondHalf = _mm512_set_epi32 (31, 30, 29, 28, 15, 14, 13, 12, 27, 26, 25, 24, 11, 10, 9, 8);

    int i = 0;
    for (; i + wideGroup <= n; i += wideGroup)
    {
        __m512 sums[wideBlocks];
        symmetricFirGroup (K, coefficientsUp.data(), history + kept + i, history + i, sums);

        for (int b = 0; b < wideBlocks; ++b)
        {
            const auto k = i + wideLanes * b;
            const auto odd = _mm512_mul_ps (centre, _mm512_loadu_ps (history + K + 1 + k));
            constexpr __mmask16 allLanes = 0xffff;
            // Unpacking interleaves within each 128-bit quarter, so low holds outputs 0, 1, 4, 5
            // and so on, and high holds 2, 3, 6, 7. The permutations put the quarters back in time
            // order. With the mask full, no lane is taken from the first argument.
            const auto low = _mm512_mask_unpacklo_ps (odd, allLanes, sums[b], odd);
            const auto high = _mm512_mask_unpackhi_ps (odd, allLanes, sums[b], odd);
            _mm512_storeu_ps (out + 2 * k, _mm512_permutex2var_ps (low, firstHalf, high));
            _mm512_storeu_ps (out + 2 * k + wideLanes, _mm512_permutex2var_ps (low, secondHalf, high));
        }
    }
    return i;
#else
    juce::ignoreUnused (history, out, n);
    return 0;
#endif
}

#if TARVO_SIXTEEN_LANES
__attribute__ ((target ("avx512f"), optimize ("fp-contract=off")))
#endif
int HalfbandStage::decimateSixteen (const float* even, const float* odd, float* destination, int n) noexcept
{
#if TARVO_SIXTEEN_LANES
    if (! cpuHasAvx512())
        return 0;

    const auto K = halfTapsDown;
    const auto keptEven = 2 * K + 1;
    const auto centre = _mm512_set1_ps (coefficientsDown[(size_t) (2 * K + 1)]);

    int m = 0;
    for (; m + wideGroup <= n; m += wideGroup)
    {
        __m512 sums[wideBlocks];
        symmetricFirGroup (K, coefficientsDown.data(), even + keptEven + m, even + m, sums);

        for (int b = 0; b < wideBlocks; ++b)
        {
            const auto k = m + wideLanes * b;
            // The product and the sum stay separate operations, and the centre term is added last,
            // as in the narrower loops.
            const auto centreTerm = _mm512_mul_ps (centre, _mm512_loadu_ps (odd + k));
            _mm512_storeu_ps (destination + k, _mm512_add_ps (sums[b], centreTerm));
        }
    }
    // The count is a multiple of 64, and 0 for shorter runs.
    return m;
#else
    juce::ignoreUnused (even, odd, destination, n);
    return 0;
#endif
}
} // namespace tarvo
