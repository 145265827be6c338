#include "product/engine/ClipLowpass.h"

#include "product/engine/ClipLowpassDesign.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace tarvo
{
namespace
{
double cutoffFor (double hostRate) noexcept
{
    return hostRate > clipLowpassHighRateThreshold ? clipLowpassHighRateCutoffHz : clipLowpassCutoffHz;
}

bool reachesNyquist (double hostRate, double oversampledRate) noexcept
{
    return 2.0 * cutoffFor (hostRate) >= oversampledRate;
}

// One section in transposed direct form II.
inline double runSection (const ClipLowpass::Section& c, ClipLowpass::SectionState& s, double x) noexcept
{
    const auto y = c.b0 * x + s.z1;
    s.z1 = c.b1 * x - c.a1 * y + s.z2;
    s.z2 = c.b2 * x - c.a2 * y;
    return y;
}

// The cascade for one sample; between sections the signal is single precision, the states are not.
inline float runCascade (const ClipLowpass::Section* sections,
                         ClipLowpass::SectionState (*state)[ClipLowpass::maxChannels], int channel,
                         float input) noexcept
{
    auto x = (double) input;

    for (int i = 0; i < ClipLowpass::numSections - 1; ++i)
        x = (double) (float) runSection (sections[i], state[i][channel], x);

    return (float) runSection (sections[ClipLowpass::numSections - 1], state[ClipLowpass::numSections - 1][channel], x);
}
} // namespace

void ClipLowpass::design (double hostRate, int factor) noexcept
{
    const auto rate = hostRate * std::max (1, factor);

    // A cutoff at or above the Nyquist rate (40 kHz at 1x) has nothing to remove, and its biquads
    // would put a double pole on z = -1 that rounding pushes outside the unit circle.
    if (reachesNyquist (hostRate, rate))
    {
        for (auto& section : sections)
            section = Section {};

        reset();
        return;
    }

    const auto w0 = juce::MathConstants<double>::twoPi * cutoffFor (hostRate) / rate;
    const auto cosW0 = std::cos (w0);
    const auto sinW0 = std::sin (w0);

    for (int i = 0; i < numSections; ++i)
    {
        const auto alpha = sinW0 / (2.0 * clipLowpassSectionQ[i]);
        const auto a0 = 1.0 + alpha;
        auto& section = sections[i];
        section.b0 = (1.0 - cosW0) / 2.0 / a0;
        section.b1 = (1.0 - cosW0) / a0;
        section.b2 = section.b0;
        section.a1 = -2.0 * cosW0 / a0;
        section.a2 = (1.0 - alpha) / a0;
    }

    reset();
}

void ClipLowpass::process (float* left, float* right, int n) noexcept
{
    if (right == nullptr)
    {
        for (int i = 0; i < n; ++i)
            left[i] = runCascade (sections, state, 0, left[i]);
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        left[i] = runCascade (sections, state, 0, left[i]);
        right[i] = runCascade (sections, state, 1, right[i]);
    }
}

float ClipLowpass::processSample (int channel, float x) noexcept
{
    return runCascade (sections, state, channel, x);
}

void ClipLowpass::reset() noexcept
{
    for (auto& section : state)
        for (auto& channel : section)
            channel = SectionState {};
}

double ClipLowpass::groupDelay (double hostRate, double oversampledRate) noexcept
{
    if (reachesNyquist (hostRate, oversampledRate))
        return 0.0;

    const auto w0 = juce::MathConstants<double>::twoPi * cutoffFor (hostRate) / oversampledRate;
    const auto cosW0 = std::cos (w0);
    const auto sinW0 = std::sin (w0);
    double delay = 0.0;

    // Each section: 1 sample from the numerator (1 + 2z^-1 + z^-2) minus the denominator's delay at 0 Hz.
    for (auto q : clipLowpassSectionQ)
    {
        const auto alpha = sinW0 / (2.0 * q);
        const auto a1 = -2.0 * cosW0 / (1.0 + alpha);
        const auto a2 = (1.0 - alpha) / (1.0 + alpha);
        delay += 1.0 - (a1 + 2.0 * a2) / (1.0 + a1 + a2);
    }

    return delay;
}
} // namespace tarvo
