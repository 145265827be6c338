#pragma once

#include "product/engine/GainEnvelope.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <vector>

namespace tarvo
{
/** How the main limiter releases, read once per chunk: the Release time or automatic release,
    scaled by the Style. */
struct ReleaseSettings
{
    bool automatic = false;     ///< Release at its minimum
    float releaseMs = 80.0f;    ///< the Release parameter (manual release)
    float releaseFactor = 1.0f; ///< the Style's scale of the release time
    float depthFactor = 0.8f;   ///< the Style's stretch with sustained reduction (manual only)
};

/** The lookahead limiter at the oversampled rate: a linked envelope, whose delay line carries both
    channels, and one envelope per channel that joins in while Stereo Link is below 100 % (the gain
    in dB is the link-weighted mix of the linked and the channel's own reduction), with manual or
    automatic release.

    Automatic release follows a measure of recent reduction: over windows of about 512 host
    samples at 48 kHz the mean reduction (dB) pulls the measure up with a 0.4 s and down with a
    1 s time constant, and the release time goes from 60 ms (no reduction) to 800 ms (2 dB or
    more), times the Style's factor.

    Glossary: `perChannelActive` says the per-channel envelopes run and hold a copy of the linked
    envelope's state; the measure is `measureDb` with the current window's `windowSumDb` and
    `windowCount`.

    prepare() allocates; everything else is real-time safe. Audio thread.
*/
class MainLimiter
{
public:
    static constexpr int maxChannels = 2;
    static constexpr int maxFactor = 16;
    static constexpr double longestDelaySeconds = 0.0075; // 5 ms lookahead x 1.5
    static constexpr int windowSlack = 4;
    static constexpr double linkRampSeconds = 0.05;

    /** Sizes the envelopes for the longest delay at 16x and the gain buffers for chunks of
        maxBlock host samples, settles the link on `link` (0 to 1), then resets. Allocates. */
    void prepare (double sampleRate, int maxBlock, float link);

    /** Runs the envelopes at `factor` times the host rate from unity gain. */
    void setFactor (int factor) noexcept;

    /** Resets the envelopes (unity gain, empty delay) and the automatic-release measure. */
    void reset() noexcept;

    /** Resets the envelopes only. */
    void resetEnvelopes() noexcept;

    /** Sets the attack window and the delay, in oversampled samples. */
    void resize (int window, int delay) noexcept;

    /** Sets the release of the three envelopes; manual release clears the automatic measure. */
    void setRelease (const ReleaseSettings& settings) noexcept;

    /** New Stereo Link target (0 to 1); `jump` settles on it at once. Starts the per-channel
        envelopes from the linked one when they become needed. */
    void setLink (float link, bool jump) noexcept;

    /** The link now (after the last chunk's ramp steps). */
    float getLink() const noexcept { return linkRamp.getCurrentValue(); }

    /** Limits m oversampled samples of numChannels channels in place (`shift` = log2 of the
        samples per host sample) and lowers reductionDb (one value per host sample, n of them)
        to the deepest reduction of each host sample. */
    void process (float* const* samples, int numChannels, int m, int shift, float* reductionDb) noexcept;

    /** The envelopes' depth and readout as the engine computed them before its faster arithmetic
        (the reference for tests; see GainEnvelope::referenceArithmetic). */
    void setReferenceArithmetic (bool shouldUseReference) noexcept
    {
        for (auto* envelope : { &linked, &perChannel[0], &perChannel[1] })
            envelope->referenceArithmetic = shouldUseReference;
    }

    bool isPerChannelActive() const noexcept { return perChannelActive; }
    float getMeasureDb() const noexcept { return measureDb; }
    const GainEnvelope& getLinkedEnvelope() const noexcept { return linked; }
    const GainEnvelope& getChannelEnvelope (int channel) const noexcept { return perChannel[(size_t) channel]; }

private:
    void processLinked (float* const* samples, int numChannels, int m, int shift, float* reductionDb) noexcept;
    void findLevels (const float* const* samples, int numChannels, int m, bool perChannelLevels) noexcept;
    float combineGains (int j, int numChannels, bool usePerChannel, float linkValue) noexcept;
    void measureReduction (int j, int m, int shift, float smallest, int windowHost, std::int64_t window,
                           float& groupSmallest, float* reductionDb) noexcept;
    void applyRelease() noexcept;
    void updateMeasure (int windowSamples) noexcept;

    double sampleRate = 44100.0;

    GainEnvelope linked;
    std::array<GainEnvelope, maxChannels> perChannel;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> linkRamp;
    bool perChannelActive = false;

    ReleaseSettings release;
    int measureWindowHost = 1; ///< host samples per automatic-release measuring window, set at prepare
    float measureDb = 0.0f;
    double windowSumDb = 0.0;
    std::int64_t windowCount = 0;

    // Per oversampled sample of a chunk: the linked envelope's level and gain, and each channel's
    // level, then its gain.
    std::vector<float> levels;
    std::vector<float> linkedGains;
    std::array<std::vector<float>, maxChannels> gains;
};
} // namespace tarvo
