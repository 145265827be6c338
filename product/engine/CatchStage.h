#pragma once

#include "product/engine/GainEnvelope.h"
#include "product/engine/TruePeakDetector.h"

#include <array>
#include <vector>

namespace tarvo
{
/** The second limiter at the host rate, after downsampling: it catches the inter-sample peaks
    that the main limiter left, with a linked and a per-channel envelope (window and delay 56,
    release 25 ms) driven by the true-peak detector's estimates and aiming a little under the
    ceiling. The audio is delayed by the detector's 32 samples and the envelopes' 56.

    prepare() allocates; everything else is real-time safe. Audio thread.
*/
class CatchStage
{
public:
    static constexpr int maxChannels = 2;
    static constexpr int envelopeDelay = 56;
    static constexpr int maxWindow = envelopeDelay + 1;
    static constexpr float releaseMs = 25.0f;
    /** The stage's fixed delay in host samples. */
    static constexpr int latencySamples = TruePeakDetector::delaySamples + envelopeDelay;

    /** Sizes the detector and envelopes for chunks of maxBlock samples at the host rate, then
        resets. Allocates. */
    void prepare (double sampleRate, int maxBlock);

    /** Clears the detector's history and the envelopes. */
    void reset() noexcept;

    /** Limits n host samples of numChannels channels in place so that their estimated true peaks
        stay under `target` (linear, 1.0 = ceiling), with Stereo Link `link` (0 to 1); adds each
        sample's reduction (dB) to reductionDb and returns the deepest total of the chunk. */
    float process (float* const* samples, int numChannels, int n, float target, float link,
                   float* reductionDb) noexcept;

    /** The reduction readout as the engine computed it before its faster arithmetic (the
        reference for tests; see GainEnvelope::referenceArithmetic). */
    void setReferenceArithmetic (bool shouldUseReference) noexcept
    {
        for (auto* envelope : { &linked, &perChannel[0], &perChannel[1] })
            envelope->referenceArithmetic = shouldUseReference;
    }

    const GainEnvelope& getLinkedEnvelope() const noexcept { return linked; }
    const GainEnvelope& getChannelEnvelope (int channel) const noexcept { return perChannel[(size_t) channel]; }

private:
    void setTarget (float target) noexcept;
    float computeGains (int numChannels, int n, float link, float* reductionDb) noexcept;

    TruePeakDetector detector;
    GainEnvelope linked;
    std::array<GainEnvelope, maxChannels> perChannel;
    // Per sample of a chunk: the linked envelope's level and gain, each channel's peak, then gain.
    std::vector<float> levels;
    std::vector<float> linkedGains;
    std::array<std::vector<float>, maxChannels> gains;
};
} // namespace tarvo
