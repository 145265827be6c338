/*
 * Scales samples by ceiling and fade, then finishes them on one of three paths, chosen afresh on
 * each process() call. Both dithered paths draw two numbers per sample from one generator that the
 * channels share, so the order and size of calls decide which sample gets which noise. Only the
 * shaped path touches the channel's error ring, so old errors wait there until shaping resumes or
 * reset() clears them.
 */
#include "product/engine/Dither.h"

#include <algorithm>
#include <cmath>

namespace tarvo
{
namespace
{
    constexpr double codesPer16BitUnit = 32768.0;
    constexpr double largest16BitCode = 32767.0;
    constexpr double shapingHeadroomLsb = 8.0;       // room for the shaped error under the ceiling
    constexpr double maxShapingError = 1.0 / 8192.0; // 2^-13, four 16-bit steps
    constexpr float noiseShapingThreshold = 0.5f;

    template <typename T>
    T clampSymmetric (T value, T limit) noexcept
    {
        // A ceiling below the caller's margin gives a negative limit; raising it to zero keeps the
        // bounds in order and yields 0.
        limit = std::max (limit, T {});
        return std::min (std::max (value, -limit), limit);
    }

    double roundHalfAwayFromZero (double value) noexcept { return std::round (value); }
} // namespace

void Dither::reset() noexcept
{
    random.setSeed (reseedValue);
    for (auto& ring : shapingError)
        ring.fill (0.0);
    shapingIndex.fill (0);
}

int Dither::bitsOf (int ditherIndex) noexcept { return ditherIndex == bits24 ? 24 : ditherIndex == bits16 ? 16 : 0; }

bool Dither::usesNoiseShaping (int ditherIndex, float noiseShapingValue, double sampleRate) noexcept
{
    return ditherIndex == bits16 && noiseShapingValue >= noiseShapingThreshold && sampleRate < noiseShapingMaxRateHz;
}

void Dither::process (int channel, const float* input, const float* ceilingGain, const float* fadeGain, float* output,
                      int n, int ditherIndex, float noiseShapingValue, double sampleRate) noexcept
{
    jassert (channel >= 0 && channel < maxChannels);
    const auto bits = bitsOf (ditherIndex);

    if (bits == 0)
    {
        for (int i = 0; i < n; ++i)
            output[i] = clampSymmetric (ceilingGain[i] * input[i] * fadeGain[i], ceilingGain[i]);
        return;
    }

    const auto lsb = 1.0 / (double) (1 << (bits - 1));

    if (! usesNoiseShaping (ditherIndex, noiseShapingValue, sampleRate))
    {
        const auto lsbF = (float) lsb;
        for (int i = 0; i < n; ++i)
        {
            const auto c = ceilingGain[i];
            // The noise stays under one lsb either way, so this margin keeps the sum within c.
            const auto y = clampSymmetric (c * input[i] * fadeGain[i], c - lsbF);
            const auto r1 = random.nextFloat();
            const auto r2 = random.nextFloat();
            output[i] = y + (r1 - r2) * lsbF;
        }
        return;
    }

    auto& errors = shapingError[(size_t) channel];
    auto index = shapingIndex[(size_t) channel];
    // The ring size is a power of two, so the mask also wraps negative positions: index 2, k 5
    // gives -3 & 15 = 13.
    constexpr int mask = errorRingSize - 1;

    for (int i = 0; i < n; ++i)
    {
        const auto c = (double) ceilingGain[i];
        const auto y = (double) (ceilingGain[i] * input[i] * fadeGain[i]);
        const auto yc = clampSymmetric (y, c - shapingHeadroomLsb * lsb);

        auto shaped = 0.0;
        for (int k = 1; k <= (int) shapingFilter.size(); ++k)
            shaped += shapingFilter[(size_t) (k - 1)] * errors[(size_t) ((index - k) & mask)];
        const auto v = yc - shaped;

        const auto r1 = (double) random.nextFloat();
        // Flooring puts the limit on the grid, so clamping after rounding still leaves a whole
        // code; c = 1.0 gives 32767, not 32768.
        const auto limit = std::min (largest16BitCode, std::floor (c * codesPer16BitUnit)) / codesPer16BitUnit;
        const auto r2 = (double) random.nextFloat();

        const auto q =
            clampSymmetric (roundHalfAwayFromZero ((v + (r1 - r2) * lsb) * codesPer16BitUnit) / codesPer16BitUnit,
                            limit);
        // Rounding and dither alone stay within 1.5 steps; the bound matters when the ceiling
        // clamp moved q further.
        errors[(size_t) index] = clampSymmetric (q - v, maxShapingError);
        index = (index + 1) & mask;
        output[i] = (float) q;
    }

    shapingIndex[(size_t) channel] = index;
}
} // namespace tarvo
