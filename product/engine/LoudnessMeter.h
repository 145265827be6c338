#pragma once

#include "framework/processor/Decibels.h"
#include "framework/processor/KWeightingFilter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace tarvo
{
/** EBU R128 / ITU-R BS.1770 loudness meter of the limiter's output: momentary (400 ms),
    short-term (3 s), gated integrated loudness, loudness range (EBU Tech 3342) and the highest
    true peak by 4x windowed-sinc interpolation. Up to two channels are measured; a mono buffer
    counts as the same signal on left and right.

    Glossary: a sub-block is 100 ms of K-weighted power (summed over the channels); the ring
    holds the last 30, so momentary is the mean of the last 4 and short-term of the last 30.
    Each closed sub-block adds one gating block to two histograms of 0.1 LU bins from -70 LUFS:
    momentary values for the integrated loudness, short-term values for the range. Memory and
    time per 100 ms stay constant however long the measurement runs.

    Threads: prepare() runs while the host is not processing; process() on the audio thread and
    is real-time safe (no allocation, lock or wait); nothing allocates after construction.
    Results are published as atomic floats (momentary, short-term, integrated in LUFS, true peak
    in dBTP, range in LU; -120 means no measurement, the range starts at 0) for lock-free reads
    from any thread. The interface asks for a restart by exchanging one of the two request flags
    to 1; the audio thread takes it at the start of its next process() call.
*/
class LoudnessMeter
{
public:
    static constexpr int ringSize = 30;       ///< sub-blocks in the 3 s short-term window
    static constexpr int momentaryBlocks = 4; ///< sub-blocks in the 400 ms momentary window
    static constexpr int histogramBins = 800; ///< 0.1 LU bins from -70 LUFS
    static constexpr int truePeakTaps = 16;   ///< taps per phase of the 4x interpolator
    static constexpr int truePeakPhases = 4;
    static constexpr int maxChannels = 2;
    static constexpr float noMeasurement = varnel::floorDb; ///< published for silence or too little data

    /** Builds the meter for 48 kHz with pass-through filters until prepare(); designs the
        true-peak interpolator. Allocates nothing itself. */
    LoudnessMeter();

    /** Designs the K-weighting for the rate, sets the 100 ms sub-block length and restarts every
        measurement. Not concurrent with process(). */
    void prepare (double newSampleRate) noexcept;

    /** Takes pending restart requests, then measures a chunk of the final output (the first two
        channels) and publishes the results. Audio thread; real-time safe. */
    void process (const juce::AudioBuffer<float>& chunk) noexcept;

    /** Restarts every measurement and publishes -120 (range 0); the rate, filter coefficients,
        sub-block length and true-peak table stay. Audio thread (or from prepare()). */
    void reset() noexcept;

    /** Loudness in LUFS of a mean K-weighted power: 10 log10(p) - 0.691, or -120 for p <= 1e-12. */
    static double loudnessOf (double meanPower) noexcept;

    // Fields in measurement order: rate and filter, the open sub-block and ring, the histograms,
    // the true-peak interpolator, then the published results and the requests.

    double sampleRate = 48000.0;
    varnel::KWeightingFilter kWeighting;
    std::int32_t subBlockLength = 4800; ///< samples per 100 ms sub-block

private:
    /** Counts and exact power sums of one histogram's gating blocks. */
    struct Histogram
    {
        std::array<std::int64_t, histogramBins> counts {};
        std::array<double, histogramBins> powerSums {};

        /** Blocks counted and their summed power, from a bin to the top. */
        struct Sum
        {
            std::int64_t count = 0;
            double power = 0.0;
        };

        void clear() noexcept;
        void add (float loudness, double power) noexcept;
        Sum sumFrom (int firstBin) const noexcept;
        static int binOf (float loudness) noexcept;
        static int firstBinAtOrAbove (float loudness) noexcept;
    };

    std::int32_t samplesInSubBlock = 0;
    double subBlockSum = 0.0;
    std::array<double, ringSize> subBlockRing {}; ///< mean power of each closed sub-block
    std::int32_t ringPos = 0;                     ///< next write position
    std::int32_t closedSubBlocks = 0;             ///< since the last restart

    Histogram momentaryHistogram;
    Histogram shortTermHistogram;

    /** g4 stored phase by phase: tap q of phase p at 16 p + q. */
    std::array<float, truePeakPhases * truePeakTaps> truePeakTable {};
    /** The same taps tap by tap: phase p of tap q at 4 q + p, for four phases at once. */
    std::array<float, truePeakPhases * truePeakTaps> truePeakTableByTap {};
    /** The last 16 samples of each channel, each stored twice so the 16 newest are contiguous. */
    std::array<std::array<float, 2 * truePeakTaps>, maxChannels> truePeakRing {};
    std::array<std::int32_t, maxChannels> truePeakPos {};
    /** The largest sum of absolute taps of any phase, rounded up and widened past float rounding. */
    double truePeakGainBound = 0.0;

public:
    /** Highest absolute interpolated sample value (linear) since the last restart; audio thread. */
    float truePeakMax = 0.0f;

    /** Published results: written with atomic exchange by the audio thread only, read with
        atomic loads by the interface. */
    std::atomic<float> momentaryLufs { noMeasurement };
    std::atomic<float> shortTermLufs { noMeasurement };
    std::atomic<float> integratedLufs { noMeasurement };
    std::atomic<float> truePeakMaxDb { noMeasurement };
    std::atomic<float> loudnessRangeLu { 0.0f };

    /** Restart requests (of everything, of the true peak alone), set to 1 by the interface with an
        atomic exchange; taken by exchange against 0 at the start of the next process(). */
    std::atomic<std::uint8_t> resetRequested { 0 };
    std::atomic<std::uint8_t> truePeakResetRequested { 0 };

private:
    void pushTruePeakSample (int channel, float x) noexcept;
    float truePeakSample (int channel, float x) noexcept;
    float truePeakOfChannel (int channel, const float* x, int n, float peak) noexcept;
    bool truePeakOfGroup (int channel, const float* x, float& peak) noexcept;
    void closeSubBlock() noexcept;
    double meanOfLast (int count) const noexcept;
    void updateIntegrated() noexcept;
    void updateRange() noexcept;

    JUCE_DECLARE_NON_COPYABLE (LoudnessMeter)
};
} // namespace tarvo
