#include "product/engine/CeilingPath.h"

#include "product/engine/Float4.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace tarvo
{
void CeilingPath::prepare (double sampleRate, int maxBlock, float gain, float ceiling)
{
    const auto rampSteps = (int) std::floor (sampleRate * rampSeconds);
    gainRamp.setSteps (rampSteps);
    gainRamp.setCurrentAndTarget (gain);
    ceilingRamp.setSteps (rampSteps);
    ceilingRamp.setCurrentAndTarget (ceiling);

    const auto block = (size_t) std::max (1, maxBlock);
    ceilingGain.assign (block, 1.0f);
    delayedCeilingGain.assign (block, 1.0f);

    // A power of two strictly above the longest delay plus slack.
    const auto longest = (int) std::ceil (sampleRate * longestDelaySeconds) + delaySlack;
    ring.assign ((size_t) juce::nextPowerOfTwo (longest + 1), ceiling);
    ringWrite = 0;
}

void CeilingPath::reset (float ceiling) noexcept { std::fill (ring.begin(), ring.end(), ceiling); }

void CeilingPath::setTargets (float gain, float ceiling, bool jump) noexcept
{
    if (jump)
    {
        gainRamp.setCurrentAndTarget (gain);
        ceilingRamp.setCurrentAndTarget (ceiling);
        reset (ceilingRamp.getCurrentValue());
        return;
    }

    gainRamp.setTarget (gain);
    ceilingRamp.setTarget (ceiling);
}

void CeilingPath::setDelay (int samples) noexcept { ringDelay = std::clamp (samples, 0, (int) ring.size() - 1); }

void CeilingPath::process (float* const* channels, int numChannels, int n) noexcept
{
    const auto mask = (int) ring.size() - 1;

    for (int i = 0; i < n; ++i)
    {
        const auto ceilingNow = ceilingRamp.getNextValue();
        ceilingGain[(size_t) i] = ceilingNow;
        ring[(size_t) ringWrite] = ceilingNow;
        delayedCeilingGain[(size_t) i] = ring[(size_t) ((ringWrite - ringDelay) & mask)];
        ringWrite = (ringWrite + 1) & mask;

        const auto scale = gainRamp.getNextValue() / ceilingNow;
        for (int ch = 0; ch < numChannels; ++ch)
            channels[ch][i] *= scale;
    }
}

void CeilingPath::measureInputPeaks (const float* const* oversampled, int numChannels, int n, int shift,
                                     float* inputPeak) const noexcept
{
    // The largest of a set of magnitudes does not depend on the order they are compared in, and
    // rounding keeps the order of positive products, so the largest product is the product of the
    // largest magnitude.
    const auto perHostSample = 1 << shift;
    constexpr int lanes = 4;

    if (perHostSample < lanes)
    {
        for (int i = 0; i < n; ++i)
        {
            auto peak = 0.0f;
            for (int ch = 0; ch < numChannels; ++ch)
                for (int k = 0; k < perHostSample; ++k)
                    peak = std::max (peak, std::abs (oversampled[ch][(i << shift) + k]));
            inputPeak[i] = peak * ceilingGain[(size_t) i];
        }
        return;
    }

    auto largestOf = [&] (int i)
    {
        auto peaks = Float4::expand (0.0f);
        for (int ch = 0; ch < numChannels; ++ch)
            for (int k = 0; k < perHostSample; k += lanes)
                peaks = Float4::max (peaks, Float4::abs (loadFloat4 (oversampled[ch] + (i << shift) + k)));
        return peaks;
    };

    int i = 0;
#if JUCE_USE_SSE_INTRINSICS
    // Four host samples at a time: transposed, the lanes of the four maxima become the four peaks.
    for (; i + lanes <= n; i += lanes)
    {
        auto a = largestOf (i).value, b = largestOf (i + 1).value, c = largestOf (i + 2).value,
             d = largestOf (i + 3).value;
        _MM_TRANSPOSE4_PS (a, b, c, d);
        const auto peaks = _mm_max_ps (_mm_max_ps (a, b), _mm_max_ps (c, d));
        _mm_storeu_ps (inputPeak + i, _mm_mul_ps (peaks, _mm_loadu_ps (ceilingGain.data() + i)));
    }
#endif

    for (; i < n; ++i)
        inputPeak[i] = maxLane (largestOf (i)) * ceilingGain[(size_t) i];
}
} // namespace tarvo
