/*
 * Limits host-rate audio in place against a target level. process() runs the channels through the
 * detector, computeGains() turns the estimated peaks into gains, and the linked envelope delays
 * the detector's late audio once more while applying them. prepare() must come first, because it
 * sizes the work vectors that computeGains() fills.
 */
#include "product/engine/CatchStage.h"

#include <algorithm>
#include <cmath>

namespace tarvo
{
void CatchStage::prepare (double sampleRate, int maxBlock)
{
    detector.prepare (maxBlock);

    // Decay per sample for a time constant of one second, about 0.999979 at 48 kHz.
    const auto depthCoefficient = (float) std::exp (-1.0 / sampleRate);
    auto prepareEnvelope = [&] (GainEnvelope& envelope, int channels)
    {
        envelope.prepare (sampleRate, maxWindow, channels);
        envelope.resize (envelopeDelay, envelopeDelay);
        envelope.releaseMs = releaseMs;
        envelope.depthFactor = 0.0f;
        envelope.depthCoefficient = depthCoefficient;
    };
    // process() also uses the linked envelope as the delay line of the audio, so it is prepared
    // for both channels; the others only compute a gain.
    prepareEnvelope (linked, maxChannels);
    for (auto& envelope : perChannel)
        prepareEnvelope (envelope, 1);

    const auto block = (size_t) std::max (1, maxBlock);
    for (auto& channel : gains)
        channel.assign (block, 1.0f);
    linkedGains.assign (block, 1.0f);
    levels.assign (block, 0.0f);
    reset();
}

void CatchStage::reset() noexcept
{
    detector.reset();
    linked.reset();
    for (auto& envelope : perChannel)
        envelope.reset();
}

void CatchStage::setTarget (float target) noexcept
{
    linked.target = target;
    for (auto& envelope : perChannel)
        envelope.target = target;
}

float CatchStage::process (float* const* samples, int numChannels, int n, float target, float link,
                           float* reductionDb) noexcept
{
    numChannels = std::clamp (numChannels, 0, maxChannels);
    // Samples past the detector's block stay as they were, neither limited nor delayed, so n
    // should not exceed it.
    n = std::min (n, detector.getMaxBlock());
    if (n <= 0 || numChannels == 0)
        return 0.0f;

    setTarget (target);
    for (int ch = 0; ch < numChannels; ++ch)
        detector.process (ch, samples[ch], n, target);

    const auto deepest = computeGains (numChannels, n, link, reductionDb);

    // The detector's history holds the chunk 32 samples late: that is the audio to limit.
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < n; ++i)
            samples[ch][i] = detector.delayedSample (ch, i);

    const float* channelGains[maxChannels] = { gains[0].data(), gains[1].data() };
    linked.delayAndApply (samples, channelGains, numChannels, n);

    // A NaN must not pass the output clamp.
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < n; ++i)
            if (samples[ch][i] != samples[ch][i])
                samples[ch][i] = 0.0f;

    // The history moves on only after the gains and the delayed audio of this chunk have been
    // read.
    for (int ch = 0; ch < numChannels; ++ch)
        detector.advance (ch, n);

    return deepest;
}

// Each envelope over the whole chunk (their depth factor is 0, so they skip the smoothed depth),
// then the channels' gains under the link and the reduction per sample.
float CatchStage::computeGains (int numChannels, int n, float link, float* reductionDb) noexcept
{
    const auto* peaks = detector.peaks.data();
    auto* gain0 = gains[0].data();
    auto* gain1 = gains[1].data();
    auto* linkedGain = linkedGains.data();
    auto* level = levels.data();

    // The level is the louder channel: peaks of 0.8 and 1.2 give 1.2. std::max keeps its first
    // argument when the comparison fails, so a NaN peak counts as 0 here.
    for (int i = 0; i < n; ++i)
    {
        gain0[i] = peaks[2 * i];
        gain1[i] = numChannels > 1 ? peaks[2 * i + 1] : 0.0f;
        level[i] = numChannels > 1 ? std::max (std::max (0.0f, gain0[i]), gain1[i]) : std::max (0.0f, gain0[i]);
    }

    linked.processWithoutDepth (level, linkedGain, n);
    // Input and output are the same array, so the peaks are gone afterwards; the level had to be
    // taken before.
    perChannel[0].processWithoutDepth (gain0, gain0, n);
    if (numChannels > 1)
        perChannel[1].processWithoutDepth (gain1, gain1, n);

    auto deepest = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        gain0[i] = linkGains (linkedGain[i], gain0[i], link);
        auto smallest = std::min (1.0f, gain0[i]);
        if (numChannels > 1)
        {
            gain1[i] = linkGains (linkedGain[i], gain1[i], link);
            smallest = std::min (smallest, gain1[i]);
        }

        // Adds to what the entry already holds: -3 dB and a readout of -1 dB give -4 dB. The
        // caller must therefore fill the array first.
        reductionDb[i] += linked.readoutDb (smallest);
        deepest = std::min (deepest, reductionDb[i]);
    }

    return deepest;
}
} // namespace tarvo
