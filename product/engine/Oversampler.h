#pragma once

#include "product/engine/HalfbandStage.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

namespace tarvo
{
/** Raises up to two channels by 2, 4, 8 or 16 (factor index 1 to 4; 0 is off) through a cascade of
    half-band stages and brings them back down, with a fixed latency per factor.

    Every factor's latency is rounded up to whole host samples by a short delay at the top rate, so
    the plug-in can report it exactly. Each factor has its own chain of stages; selecting a factor
    starts its chain from silence.

    prepare() allocates (and designs the filters the first time); setFactorIndex(), upsample(),
    downsample() and reset() are real-time safe for blocks up to the prepared size. Audio thread.
*/
class Oversampler
{
public:
    static constexpr int maxStages = 4;
    static constexpr int maxChannels = HalfbandStage::maxChannels;
    static constexpr int alignmentRingSize = 16;

    /** Designs the stages on the first call, then rebuilds every chain for blocks of up to
        max(1, maxBlock) host samples, computes the latencies and resets. Keeps the factor. Allocates. */
    void prepare (int maxBlock);

    /** Selects 0 (off) to 4 (16x), clamped. A change starts the new chain and the alignment delay
        from zeros; the same index again does nothing. */
    void setFactorIndex (int index) noexcept;

    /** The active factor index, 0 to 4. */
    int getFactorIndex() const noexcept { return stageCount; }

    /** Interpolates min(channels, 2) channels to the top rate and returns that signal for in-place
        processing (start 0, length input length x factor); when off, returns `input` itself. */
    juce::dsp::AudioBlock<float> upsample (const juce::dsp::AudioBlock<float>& input) noexcept;

    /** Decimates the top-rate signal left by upsample() (and the caller's processing) into
        numSamples host samples of min(numChannels, 2) channels. Does nothing when off. */
    void downsample (float* const* output, int numChannels, int numSamples) noexcept;

    /** Zeroes every chain's histories and buffers and the alignment delay; keeps designs and factor. */
    void reset() noexcept;

    /** The latency in host samples of factor index 1 to 4 (0 otherwise), fractional. */
    float getLatency (int index) const noexcept;

    /** Whole-sample latency to report for factor index 0 to 4: ceil(getLatency - 0.0001), 0 for off or unprepared. */
    int getLatencySamples (int index) const noexcept;

    bool isPrepared() const noexcept { return prepared; }

    /** Stage 0 to 3 as designed, without buffers. */
    std::vector<HalfbandStage> prototypes;
    /** Chain k serves factor 2^(k+1) with stages 0..k; its higher stages stay empty. */
    std::vector<std::array<HalfbandStage, maxStages>> chains;
    float latency[maxStages] = {};
    /** Top-rate samples that round each chain's latency up to whole host samples, 0 to 15. */
    int alignmentDelay[maxStages] = {};
    float alignmentRing[maxChannels][alignmentRingSize] = {};
    int ringPos = 0;
    int stageCount = 0;
    bool designed = false;
    bool prepared = false;

private:
    int maxBlock = 0;

    void clearAlignment() noexcept;
};
} // namespace tarvo
