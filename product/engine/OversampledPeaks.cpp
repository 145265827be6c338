#include "product/engine/OversampledPeaks.h"

#include "product/engine/Float4.h"

#include <algorithm>
#include <cmath>

namespace tarvo
{
void largestPerHostSample (const float* const* oversampled, int numChannels, int n, int shift, const float* gains,
                           float* peaks) noexcept
{
    // The largest of a set of magnitudes does not depend on the order they are compared in, and
    // rounding keeps the order of positive products, so the largest product is the product of the
    // largest magnitude.
    const auto perHostSample = 1 << shift;
    constexpr int lanes = 4;
    const auto gainOf = [gains] (int i) { return gains != nullptr ? gains[i] : 1.0f; };

    if (perHostSample < lanes)
    {
        for (int i = 0; i < n; ++i)
        {
            auto peak = 0.0f;
            for (int ch = 0; ch < numChannels; ++ch)
                for (int k = 0; k < perHostSample; ++k)
                    peak = std::max (peak, std::abs (oversampled[ch][(i << shift) + k]));
            peaks[i] = peak * gainOf (i);
        }
        return;
    }

    auto largestOf = [&] (int i)
    {
        auto largest = Float4::expand (0.0f);
        for (int ch = 0; ch < numChannels; ++ch)
            for (int k = 0; k < perHostSample; k += lanes)
                largest = Float4::max (largest, Float4::abs (loadFloat4 (oversampled[ch] + (i << shift) + k)));
        return largest;
    };

    int i = 0;
#if JUCE_USE_SSE_INTRINSICS
    // Four host samples at a time: transposed, the lanes of the four maxima become the four peaks.
    for (; i + lanes <= n; i += lanes)
    {
        auto a = largestOf (i).value, b = largestOf (i + 1).value, c = largestOf (i + 2).value,
             d = largestOf (i + 3).value;
        _MM_TRANSPOSE4_PS (a, b, c, d);
        const auto largest = _mm_max_ps (_mm_max_ps (a, b), _mm_max_ps (c, d));
        _mm_storeu_ps (peaks + i, gains != nullptr ? _mm_mul_ps (largest, _mm_loadu_ps (gains + i)) : largest);
    }
#endif

    for (; i < n; ++i)
        peaks[i] = maxLane (largestOf (i)) * gainOf (i);
}
} // namespace tarvo
