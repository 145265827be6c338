#pragma once

#include <juce_core/juce_core.h>

namespace varnel
{
/** ITU-R BS.1770 K-weighting for up to two channels: a high-shelf pre-filter followed by the
    RLB high-pass, each a biquad in double precision (the states must not drift over hours of
    metering).

    Both stages pass the signal through until designKWeighting() sets them for a sample rate.
    Each stage runs in transposed direct form II:
        y = b0 x + z1;  z1 = b1 x - a1 y + z2;  z2 = b2 x - a2 y.

    Real-time safe: processSample() and reset() never allocate, lock or wait. One thread at a
    time (the audio thread once prepared).
*/
struct KWeightingFilter
{
    static constexpr int numChannels = 2;

    /** One biquad's coefficients, normalised so that a0 = 1. */
    struct Coefficients
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };

    /** Runs one sample of the given channel (0 or 1) through both stages and returns the
        K-weighted sample. */
    double processSample (int channel, double x) noexcept
    {
        jassert (channel >= 0 && channel < numChannels);
        return runStage (stage2, stage2State[channel], runStage (stage1, stage1State[channel], x));
    }

    /** Clears the states of both stages for both channels; the coefficients stay. */
    void reset() noexcept
    {
        for (int ch = 0; ch < numChannels; ++ch)
            for (int k = 0; k < 2; ++k)
                stage1State[ch][k] = stage2State[ch][k] = 0.0;
    }

    Coefficients stage1;                   ///< high-shelf pre-filter
    Coefficients stage2;                   ///< RLB high-pass
    double stage1State[numChannels][2] {}; ///< z1, z2 of stage 1 per channel
    double stage2State[numChannels][2] {}; ///< z1, z2 of stage 2 per channel

private:
    static double runStage (const Coefficients& c, double (&z)[2], double x) noexcept
    {
        const auto y = c.b0 * x + z[0];
        z[0] = c.b1 * x - c.a1 * y + z[1];
        z[1] = c.b2 * x - c.a2 * y;
        return y;
    }
};

/** Designs both K-weighting stages for a sample rate in Hz (any positive rate) by the bilinear
    transform of the analogue BS.1770 prototype, and clears the filter's state. At 48 kHz the
    result equals the coefficients tabulated in BS.1770. Not for the audio thread's inner loop
    (two tan() calls), but it neither allocates nor locks.
*/
void designKWeighting (KWeightingFilter& filter, double sampleRate) noexcept;
} // namespace varnel
