/*
 * Raises a block to the top rate through a chain of half-band stages and lowers it through the
 * same chain in reverse. upsample leaves the signal in the last stage's buffers, where the caller
 * may change it, and downsample starts from there, so the two run as a pair with the same length
 * and factor. prepare builds one chain per factor from shared designs and finds the short top-rate
 * delay that rounds each round trip up to whole host samples. All factors share one delay ring, so
 * a factor change clears it.
 */
#include "product/engine/Oversampler.h"

#include <algorithm>
#include <cmath>

namespace tarvo
{
namespace
{
    // A latency within this of a whole sample counts as that whole sample.
    constexpr float latencyRoundingTolerance = 0.0001f;
} // namespace

void Oversampler::prepare (int newMaxBlock)
{
    maxBlock = std::max (1, newMaxBlock);

    // The designs do not depend on the block size, so later calls only rebuild the chains.
    if (! designed)
    {
        prototypes.assign ((size_t) maxStages, HalfbandStage {});
        for (int s = 0; s < maxStages; ++s)
            prototypes[(size_t) s].design (s);

        designed = true;
    }

    chains.assign ((size_t) maxStages, {});

    for (int k = 0; k < maxStages; ++k)
    {
        float chainLatency = 0.0f;

        for (int l = 0; l <= k; ++l)
        {
            const auto& prototype = prototypes[(size_t) l];
            auto& stage = chains[(size_t) k][(size_t) l];
            stage.orderUp = prototype.orderUp;
            stage.orderDown = prototype.orderDown;
            stage.halfTapsUp = prototype.halfTapsUp;
            stage.halfTapsDown = prototype.halfTapsDown;
            stage.coefficientsUp = prototype.coefficientsUp;
            stage.coefficientsDown = prototype.coefficientsDown;
            stage.packedUp = prototype.packedUp;
            stage.packedDown = prototype.packedDown;
            stage.centreUp = prototype.centreUp;
            stage.centreDown = prototype.centreDown;
            // Each earlier stage doubles the length, so stage l takes up to maxBlock x 2^l
            // samples.
            stage.prepare (maxBlock << l);

            // Both filters delay by half their order at the stage's upper rate, 2^(l+1) x the host rate.
            chainLatency += (float) (prototype.orderUp + prototype.orderDown) * 0.5f / (float) (2 << l);
        }

        const auto topRateFactor = (float) (2 << k);
        // The tolerance keeps rounding error from costing a sample: 30.00005 becomes 30, not 31.
        const auto whole = std::ceil (chainLatency - latencyRoundingTolerance);
        latency[k] = chainLatency;
        // For example, a latency of 30.75 at 4x needs 0.25 x 4 = 1 top-rate sample. The limit
        // stays below the ring size because a delay of 16 would wrap to 0.
        alignmentDelay[k] =
            juce::jlimit (0, alignmentRingSize - 1, (int) std::lround ((whole - chainLatency) * topRateFactor));
    }

    prepared = true;
    reset();
}

void Oversampler::setFactorIndex (int index) noexcept
{
    const auto count = juce::jlimit (0, maxStages, index);

    // Keeps the filter histories when the factor is unchanged, so this can be called before every
    // chunk.
    if (count == stageCount)
        return;

    stageCount = count;

    // Before prepare there are no chains to index; prepare resets them all itself.
    if (count > 0 && prepared)
        for (auto& stage : chains[(size_t) (count - 1)])
            stage.reset();

    clearAlignment();
}

juce::dsp::AudioBlock<float> Oversampler::upsample (const juce::dsp::AudioBlock<float>& input) noexcept
{
    if (stageCount == 0 || ! prepared)
        return input;

    auto& chain = chains[(size_t) (stageCount - 1)];
    const auto channels = (int) std::min (input.getNumChannels(), (size_t) maxChannels);
    jassert ((int) input.getNumSamples() <= maxBlock);
    // Stage buffers are sized for maxBlock, so a longer input is cut even where the assertion is
    // compiled out.
    const auto n = std::min ((int) input.getNumSamples(), maxBlock);

    for (int c = 0; c < channels; ++c)
        chain[0].interpolate (c, input.getChannelPointer ((size_t) c), n);

    for (int s = 1; s < stageCount; ++s)
        for (int c = 0; c < channels; ++c)
            chain[(size_t) s].interpolate (c, chain[(size_t) (s - 1)].output[c].data(), n << s);

    auto& top = chain[(size_t) (stageCount - 1)];
    const auto topLength = n << stageCount;

    if (const auto delay = alignmentDelay[stageCount - 1]; delay > 0)
    {
        constexpr int ringMask = alignmentRingSize - 1;
        const auto kept = std::min (topLength, alignmentRingSize);

        // The same as passing every sample through the ring in turn (write at ringPos, read D back,
        // advance), done as a block move: the first D outputs come from the ring, the rest from the
        // block itself, and the ring keeps the block's last samples.
        for (int c = 0; c < channels; ++c)
        {
            auto* ring = alignmentRing[c];
            auto* samples = top.output[c].data();

            // The block move below needs at least delay samples, or its source range would end
            // before it starts.
            if (topLength < delay)
            {
                for (int j = 0, pos = ringPos; j < topLength; ++j, pos = (pos + 1) & ringMask)
                {
                    ring[pos] = samples[j];
                    samples[j] = ring[(pos - delay) & ringMask];
                }
                continue;
            }

            // Saved first, because the shift below overwrites the end of the block.
            float newest[alignmentRingSize];
            std::copy (samples + topLength - kept, samples + topLength, newest);
            // Source and destination overlap with the destination later, so the copy has to run
            // from the back.
            std::copy_backward (samples, samples + topLength - delay, samples + topLength);

            // Oldest sample first: with ringPos 1 and a delay of 3 this reads slots 14, 15 and 0.
            for (int i = 0; i < delay; ++i)
                samples[i] = ring[(ringPos - delay + i) & ringMask];

            // Must follow the read above, since a block of 16 or more top-rate samples replaces
            // the whole ring.
            for (int i = 0; i < kept; ++i)
                ring[(ringPos + topLength - kept + i) & ringMask] = newest[i];
        }

        // Advances once after all channels, as each of them starts from the same position.
        ringPos = (ringPos + topLength) & ringMask;
    }

    return { top.outputPointers, (size_t) channels, 0, (size_t) topLength };
}

void Oversampler::downsample (float* const* output, int numChannels, int numSamples) noexcept
{
    if (stageCount == 0 || ! prepared)
        return;

    auto& chain = chains[(size_t) (stageCount - 1)];
    const auto channels = std::min (numChannels, maxChannels);
    jassert (numSamples <= maxBlock);
    const auto n = std::min (numSamples, maxBlock);

    // Each stage halves the length and overwrites the lower stage's output: at 8x, 64 host samples
    // go from 512 to 256 to 128, and the last step below gives 64. The alignment delay was already
    // applied on the way up.
    for (int s = stageCount - 1; s >= 1; --s)
        for (int c = 0; c < channels; ++c)
            chain[(size_t) s].decimate (c, chain[(size_t) (s - 1)].output[c].data(), n << s);

    for (int c = 0; c < channels; ++c)
        chain[0].decimate (c, output[c], n);
}

void Oversampler::reset() noexcept
{
    for (auto& chain : chains)
        for (auto& stage : chain)
            stage.reset();

    clearAlignment();
}

void Oversampler::clearAlignment() noexcept
{
    for (auto& ring : alignmentRing)
        std::fill (std::begin (ring), std::end (ring), 0.0f);

    ringPos = 0;
}

float Oversampler::getLatency (int index) const noexcept
{
    return index >= 1 && index <= maxStages ? latency[index - 1] : 0.0f;
}

int Oversampler::getLatencySamples (int index) const noexcept
{
    if (! prepared || index < 1 || index > maxStages)
        return 0;

    // Uses the same rounding as prepare, so the reported value matches the latency that the
    // alignment delay fills up.
    return (int) std::ceil (getLatency (index) - latencyRoundingTolerance);
}
} // namespace tarvo
