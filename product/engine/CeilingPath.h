#pragma once

#include "product/engine/MultiplicativeRamp.h"

#include <vector>

namespace tarvo
{
/** The level path around the limiter: Gain in, division by the ceiling (so 1.0 is the ceiling
    in every stage after it), and the ceiling delayed by the latency for the output, so that a
    Ceiling change reaches the output together with the audio it was applied to.

    Gain and ceiling glide geometrically over 50 ms. Per host sample the path records the ceiling
    gain in force and the one delayed by the latency.

    prepare() allocates; everything else is real-time safe. Audio thread.
*/
class CeilingPath
{
public:
    static constexpr double rampSeconds = 0.05;
    /** The longest latency the ceiling ring delays, with slack for rounding. */
    static constexpr double longestDelaySeconds = 0.25;
    static constexpr int delaySlack = 1023;

    /** Sizes the per-sample records for chunks of maxBlock samples and the ring for the longest
        delay; both ramps settle on the given linear gains and the ring fills with the ceiling. */
    void prepare (double sampleRate, int maxBlock, float gain, float ceiling);

    /** Fills the ring with a linear ceiling gain; the ramps stay. */
    void reset (float ceiling) noexcept;

    /** New linear gain and ceiling targets. `jump` (after a reset) settles both ramps on them at
        once and fills the ring with the ceiling. */
    void setTargets (float gain, float ceiling, bool jump) noexcept;

    /** The ceiling's delay in host samples, clamped to the ring (0 for negative values). */
    void setDelay (int samples) noexcept;

    /** Applies gain / ceiling to n samples of every channel in place and records the ceiling
        gains for those samples. */
    void process (float* const* channels, int numChannels, int n) noexcept;

    /** The largest oversampled magnitude of each host sample times its ceiling gain: the input
        level after Gain in absolute terms. `shift` is log2 of the oversampled samples per host
        sample; writes n values. */
    void measureInputPeaks (const float* const* oversampled, int numChannels, int n, int shift,
                            float* inputPeak) const noexcept;

    /** Per host sample of the last chunk: the ceiling gain of a latency ago. */
    const float* getDelayedCeilingGains() const noexcept { return delayedCeilingGain.data(); }

private:
    MultiplicativeRamp gainRamp;
    MultiplicativeRamp ceilingRamp;

    std::vector<float> ring;
    int ringWrite = 0;
    int ringDelay = 0;

    std::vector<float> ceilingGain;
    std::vector<float> delayedCeilingGain;
};
} // namespace tarvo
