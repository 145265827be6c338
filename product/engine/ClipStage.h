#pragma once

#include "product/engine/ClipLowpass.h"
#include "product/engine/SoftClipper.h"

#include <array>
#include <vector>

namespace tarvo
{
/** The clip stage at the oversampled rate: the Loud style's soft clipper and, at host rates of
    40 kHz and above, the clip low-pass, crossfaded with the unclipped signal by the clip mix (a
    20 ms ramp to 1 for Loud, to 0 otherwise).

    With the low-pass the unclipped signal is delayed by `clipDelay` samples (one more in the
    antiderivative mode, whose clipper lags by one sample) and the clipped branch passes a
    first-order all-pass for the fraction of a sample that its group delay leaves; at a mix of 0
    the stage is that pure delay. While the mix is 0 and stays 0 the clipped branch is not run;
    when the mix leaves 0 its state is rebuilt from the kept input: the clipper's from the last
    two inputs exactly, the low-pass's and all-pass's by running them over enough history for
    their memory to die out below single-precision rounding.

    Glossary: `history` keeps the stage's input per channel (it is also the unclipped signal's
    delay); `branchRunning` says the clipper, low-pass and all-pass state is current;
    `clipperStarted` says the antiderivative clipper ran in the previous chunk (below 40 kHz).

    prepare() allocates; everything else is real-time safe. Audio thread.
*/
class ClipStage
{
public:
    static constexpr int maxChannels = 2;
    static constexpr int maxFactor = 16;
    /** Host rates from this have the clip low-pass. */
    static constexpr double filterMinimumRate = 40000.0;
    static constexpr int maxClipDelay = 255;
    static constexpr double mixRampSeconds = 0.02;

    /** Sizes the work buffers for chunks of maxBlock host samples and the history for the
        longest rebuild at this rate, then starts at 1x. Allocates. */
    void prepare (double sampleRate, int maxBlock);

    /** Applies an oversampling factor (1 to 16): designs the low-pass, sets the delays and
        clears the state. */
    void setFactor (int factor) noexcept;

    /** Clears the signal state (clipper, filters, history); keeps the mix and the design. */
    void reset() noexcept;

    /** Clips m oversampled samples of numChannels channels in place. `softClip` sets the mix
        target (1 for Loud); `jump` puts the mix on it at once (after a reset);
        samplesPerHostSample sets the mix ramp's step. */
    void process (float* const* samples, int numChannels, int m, int samplesPerHostSample, bool softClip,
                  bool jump) noexcept;

    /** The main path's delay through this stage, in oversampled samples: the low-pass delay,
        plus one in the antiderivative mode. */
    int getDelaySamples() const noexcept { return clipDelay + (adaaMode ? 1 : 0); }
    /** Whole host samples by which the stage lengthens the latency. */
    int getLatencySamples() const noexcept { return compensation; }
    /** The same for a host rate and factor, without touching any state. */
    static int latencySamplesFor (double sampleRate, int factor) noexcept;

    /** The clip mix now (0 to 1). */
    float getMix() const noexcept { return mix; }
    /** Whether the clipped branch ran in the last chunk. */
    bool isBranchRunning() const noexcept { return branchRunning; }

    /** Keeps the clipped branch running even at a mix of 0 (for comparison in tests). */
    void setAlwaysRunning (bool shouldAlwaysRun) noexcept { alwaysRunning = shouldAlwaysRun; }

private:
    void processFiltered (float* const* samples, int numChannels, int m, float target) noexcept;
    void processDirect (float* const* samples, int numChannels, int m, float target) noexcept;
    void startBranch (int numChannels) noexcept;
    void clipInto (float* const* clipped, const float* const* input, int numChannels, int m) noexcept;
    void delayOnly (float* const* samples, int numChannels, int m) noexcept;
    void allpassAndMix (float* const* samples, int numChannels, int m) noexcept;
    void clearHistory() noexcept;
    float advanceMix (float target) noexcept;
    static int warmupLengthFor (const ClipLowpass& design) noexcept;

    SoftClipper clipper;
    ClipLowpass lowpass;

    double sampleRate = 44100.0;
    bool adaaMode = true;
    bool filterActive = false;
    int clipDelay = 0;
    float allpassCoefficient = 0.0f;
    int compensation = 0;
    int warmupLength = 0;

    float mix = 0.0f;
    float mixStep = 0.0f;
    bool branchRunning = false;
    bool clipperStarted = false;
    bool alwaysRunning = false;

    std::array<float, maxChannels> allpassIn {};
    std::array<float, maxChannels> allpassOut {};

    std::array<std::vector<float>, maxChannels> history;
    int historyMask = 0;
    int historyWrite = 0;

    std::array<float, maxClipDelay + 2> delayScratch {};

    std::array<std::vector<float>, maxChannels> clippedWork;
    std::vector<float> mixWork;
};
} // namespace tarvo
