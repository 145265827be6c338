#pragma once

#include "product/engine/TruePeakTables.h"

#include <cstddef>
#include <vector>

namespace tarvo
{
/** Inter-sample peak estimate of the catch stage, for up to two channels at the host rate.

    For every input sample it gives the largest magnitude that three interpolators (8x sinc with
    64 taps per phase, 4x sinc with 16, the BS.1770 4x filter with 12) reach between the sample
    32 places earlier and the one after it; its history doubles as the 32-sample delay of the audio
    that the catch stage limits. A window whose peak times the tables' gain bound stays below the
    target cannot reach it, so the interpolation is skipped and the peaks are 0.

    Per chunk and channel: process(), then read peaks and delayedSample() for every sample, then
    advance(). prepare() allocates; process(), delayedSample() and advance() are real-time safe.
*/
class TruePeakDetector
{
public:
    /** Samples of the previous chunk kept in the history. */
    static constexpr int historyLength = 63;
    /** Delay of the estimate and of delayedSample(), in samples. */
    static constexpr int delaySamples = 32;
    static constexpr int maxChannels = 2;

    /** Copies the process-wide tables (building them on the first construction in the process). */
    TruePeakDetector();

    /** Sizes and zeroes the history and peaks for chunks of up to max(1, maxBlock) samples. Allocates. */
    void prepare (int maxBlock);

    /** Zeroes the history (the 63 kept samples) and the peaks. Real-time safe. */
    void reset() noexcept;

    /** Takes n new samples of one channel (0 or 1) and writes that channel's entries of peaks for
        j = 0..n-1. target is the catch stage's linear threshold (1.0 = ceiling). n above the
        prepared size is cut to it. Does not move the history: call advance() after reading. */
    void process (int channel, const float* input, int n, float target) noexcept;

    /** The input sample of index j - 32 relative to the current chunk (from the previous chunk
        when j < 32): the sample whose interval peaks[2j + channel] describes. */
    float delayedSample (int channel, int j) const noexcept
    {
        return history[channel][(std::size_t) (j + delaySamples - 1)];
    }

    /** Keeps the last 63 samples of a chunk of n for the next one. */
    void advance (int channel, int n) noexcept;

    /** The prepared chunk capacity in samples (0 before prepare). */
    int getMaxBlock() const noexcept { return maxBlock; }

    /** The tables this detector uses (a copy of the process-wide ones). */
    TruePeakTables tables;

    /** Per channel: positions 0..62 the previous chunk's last 63 samples, then the current chunk. */
    std::vector<float> history[maxChannels];

    /** Per-sample peaks of the last process() calls, channels interleaved: sample j of channel c at 2j + c. */
    std::vector<float> peaks;

private:
    int maxBlock = 0;

    void interpolate (const float* x, int n, int channel) noexcept;
    int interpolateWide (const float* x, int n, int channel, int firstOutput) noexcept;
    int interpolateSixteen (const float* x, int n, int channel) noexcept;
};
} // namespace tarvo
