/*
 * Runs audio through four cascaded biquads whose coefficients come from the host rate and the
 * oversampling factor. design() must run before process() or processSample() for any filtering to
 * happen, and both of these continue the same per-channel state. The SSE path and the scalar path
 * round at the same points. groupDelay() recomputes the coefficients from the rates alone, so its
 * formulas must stay in step with design().
 */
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
        // The comparison is strict: 48 kHz and exactly 50 kHz use 20 kHz, 96 kHz uses 23.5 kHz.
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
        // z1 takes the old z2, so it must be updated before z2 is overwritten.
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

        // The last section stays outside the loop because its result is narrowed by the return
        // instead.
        for (int i = 0; i < ClipLowpass::numSections - 1; ++i)
            x = (double) (float) runSection (sections[i], state[i][channel], x);

        return (float) runSection (sections[ClipLowpass::numSections - 1], state[ClipLowpass::numSections - 1][channel],
                                   x);
    }
} // namespace

void ClipLowpass::design (double hostRate, int factor) noexcept
{
    const auto rate = hostRate * std::max (1, factor);

    // A cutoff at or above the Nyquist rate (40 kHz at 1x) has nothing to remove, and its biquads
    // would put a double pole on z = -1 that rounding pushes outside the unit circle.
    if (reachesNyquist (hostRate, rate))
    {
        // A default section has b0 = 1 and zeros elsewhere, so its output equals its input.
        for (auto& section : sections)
            section = Section {};

        // Left-over state would still be added to the next two samples, even with pass-through
        // sections.
        reset();
        return;
    }

    // The cutoff as an angle per oversampled sample: 20 kHz at 48 kHz x 4 gives about 0.654
    // radians.
    const auto w0 = juce::MathConstants<double>::twoPi * cutoffFor (hostRate) / rate;
    const auto cosW0 = std::cos (w0);
    const auto sinW0 = std::sin (w0);

    for (int i = 0; i < numSections; ++i)
    {
        // A higher Q gives a smaller alpha and poles closer to the unit circle; the table's order
        // puts the most resonant section last.
        const auto alpha = sinW0 / (2.0 * clipLowpassSectionQ[i]);
        const auto a0 = 1.0 + alpha;
        auto& section = sections[i];
        // The numerator's sum, 2 (1 - cosW0) / a0, equals 1 + a1 + a2, so each section has a gain
        // of exactly 1 at 0 Hz.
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
    // The state of channel 1 is left untouched on this path.
    if (right == nullptr)
    {
        for (int i = 0; i < n; ++i)
            left[i] = runCascade (sections, state, 0, left[i]);
        return;
    }

#if JUCE_USE_SSE_INTRINSICS
    // Both channels side by side in the two double lanes: the same operations in the same order,
    // with the states held in registers for the whole run.
    __m128d b0[numSections], b1[numSections], b2[numSections], a1[numSections], a2[numSections];
    __m128d z1[numSections], z2[numSections];

    for (int k = 0; k < numSections; ++k)
    {
        b0[k] = _mm_set1_pd (sections[k].b0);
        b1[k] = _mm_set1_pd (sections[k].b1);
        b2[k] = _mm_set1_pd (sections[k].b2);
        a1[k] = _mm_set1_pd (sections[k].a1);
        a2[k] = _mm_set1_pd (sections[k].a2);
        // _mm_set_pd takes the high lane first, so channel 0 sits in the low lane, matching left
        // and right below.
        z1[k] = _mm_set_pd (state[k][1].z1, state[k][0].z1);
        z2[k] = _mm_set_pd (state[k][1].z2, state[k][0].z2);
    }

    for (int i = 0; i < n; ++i)
    {
        auto x = _mm_set_pd ((double) right[i], (double) left[i]);
        __m128 narrowed = _mm_setzero_ps();

        for (int k = 0; k < numSections; ++k)
        {
            const auto y = _mm_add_pd (_mm_mul_pd (b0[k], x), z1[k]);
            // Uses the old z2, as runSection() does, so this line must stay ahead of the next one.
            z1[k] = _mm_add_pd (_mm_sub_pd (_mm_mul_pd (b1[k], x), _mm_mul_pd (a1[k], y)), z2[k]);
            z2[k] = _mm_sub_pd (_mm_mul_pd (b2[k], x), _mm_mul_pd (a2[k], y));
            // Rounds to single precision between sections like runCascade(). After the last
            // section, narrowed holds the output and the widened x goes unused.
            narrowed = _mm_cvtpd_ps (y);
            x = _mm_cvtps_pd (narrowed);
        }

        left[i] = _mm_cvtss_f32 (narrowed);
        // _mm_cvtss_f32 reads the lowest lane, so the right channel is shuffled down first.
        right[i] = _mm_cvtss_f32 (_mm_shuffle_ps (narrowed, narrowed, _MM_SHUFFLE (1, 1, 1, 1)));
    }

    for (int k = 0; k < numSections; ++k)
    {
        // Without this write-back the next call would start from stale state and click at the
        // block edge.
        _mm_storel_pd (&state[k][0].z1, z1[k]);
        _mm_storeh_pd (&state[k][1].z1, z1[k]);
        _mm_storel_pd (&state[k][0].z2, z2[k]);
        _mm_storeh_pd (&state[k][1].z2, z2[k]);
    }
#else
    for (int i = 0; i < n; ++i)
    {
        left[i] = runCascade (sections, state, 0, left[i]);
        right[i] = runCascade (sections, state, 1, right[i]);
    }
#endif
}

// The channel is not checked here: it must be 0 or 1.
float ClipLowpass::processSample (int channel, float x) noexcept { return runCascade (sections, state, channel, x); }

void ClipLowpass::reset() noexcept
{
    for (auto& section : state)
        for (auto& channel : section)
            channel = SectionState {};
}

double ClipLowpass::groupDelay (double hostRate, double oversampledRate) noexcept
{
    // Uses the same test as design(), so a pass-through reports no delay.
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
        // a1 + 2 a2 over 1 + a1 + a2 is the denominator's part. For a host rate of 40 kHz at 2x,
        // the four sections add about 0.98, 0.83, 0.56 and 0.20, together 2.56 samples.
        delay += 1.0 - (a1 + 2.0 * a2) / (1.0 + a1 + a2);
    }

    return delay;
}
} // namespace tarvo
