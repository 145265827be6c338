#pragma once

#include "framework/processor/KWeightingFilter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace varnel
{
/** Scales the processed signal so that it is as loud as the latency-aligned dry signal.

    Both sides are K-weighted and their energy is summed in blocks of 100 ms; the last 30 blocks
    (three seconds) give the loudness difference, at most 24 dB either way, once five blocks are
    measured. The applied gain follows its target with a one-pole time constant of 1.5 s.
    Signals below the absolute gate of -70 LUFS on either side leave the target where it is.

    Glossary: `blockSum*` collect the open block, `ring*` hold the sums of the closed blocks,
    `active` says the analysis runs (level match on), `gain` is applied per sample and glides
    towards `targetGain` by `smoothing` per sample; `gainDb` publishes `gain` in dB.

    Threads: prepare() belongs to preparation; process() and reset() run on the audio thread and
    never allocate, lock or wait. `gainDb` is read by the interface.
*/
class LevelMatcher
{
public:
    static constexpr int windowBlocks = 30; ///< 30 blocks of 100 ms: a three-second window
    static constexpr int minimumBlocks = 5; ///< first target after 500 ms of measured audio
    static constexpr double blockSeconds = 0.1;
    static constexpr double gainTimeConstantSeconds = 1.5;
    static constexpr double gateMeanSquare = 1.1724653045822956e-7; ///< 10^-6.9309: -70 LUFS
    static constexpr float maxCorrectionDb = 24.0f;
    static constexpr double settledTolerance = 1e-5;

    /** Designs the filters for the rate in Hz, sets the gain and its target to 1, clears the
        analysis and publishes 0 dB. `active` keeps its value. */
    void prepare (double sampleRate) noexcept;

    /** Clears the filter states, the open block and the window; the gain and `active` stay. */
    void reset() noexcept;

    /** Measures dry and processed (when on) and scales the first min(numChannels, 2) channels of
        processed by the gain. dry must hold at least numSamples samples per measured channel. */
    void process (const juce::AudioBuffer<float>& dry, juce::AudioBuffer<float>& processed, int numChannels,
                  int numSamples, bool on) noexcept;

    KWeightingFilter dryWeighting;
    KWeightingFilter wetWeighting;
    int blockLength = 4800;
    int blockCount = 0;
    double blockSumDry = 0.0;
    double blockSumWet = 0.0;
    double ringDry[windowBlocks] {};
    double ringWet[windowBlocks] {};
    int ringIndex = 0;
    int ringFilled = 0;
    bool active = false;
    double gain = 1.0; ///< linear gain on the processed signal
    double targetGain = 1.0;
    double smoothing = 1e-5;            ///< one-pole coefficient per sample
    std::atomic<float> gainDb { 0.0f }; ///< published gain in dB, for the interface

private:
    void closeBlock() noexcept;
};
} // namespace varnel
