#include "product/engine/ClipStage.h"

#include "product/engine/RingDelay.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace tarvo
{
namespace
{
    // The integer delay of the clip low-pass's group delay, in oversampled samples.
    int clipDelayFor (double groupDelay) noexcept
    {
        return std::clamp ((int) std::lround (groupDelay) + 1, 1, ClipStage::maxClipDelay);
    }

    // A rebuilt state differs from the always-running one by the response to what came before the
    // kept history: 2^-40 of the signal once the slowest pole has decayed that far.
    constexpr double rebuildResidual = 9.094947017729282e-13; // 2^-40
    // Samples on top of the pure decay, for the rise of the cascade's response.
    constexpr int rebuildMargin = 64;
    // The all-pass pole lies within 1/3 of the origin.
    constexpr double allpassPoleRadius = 1.0 / 3.0;
    constexpr int minimumHistory = 512;
} // namespace

int ClipStage::latencySamplesFor (double rate, int oversamplingFactor) noexcept
{
    if (rate < filterMinimumRate)
        return 0;

    const auto delay = clipDelayFor (ClipLowpass::groupDelay (rate, rate * oversamplingFactor));
    return (oversamplingFactor - 1 + delay) / oversamplingFactor;
}

int ClipStage::warmupLengthFor (const ClipLowpass& design) noexcept
{
    auto radius = allpassPoleRadius;

    for (const auto& section : design.sections)
    {
        // Poles of z^2 + a1 z + a2.
        const auto discriminant = section.a1 * section.a1 - 4.0 * section.a2;
        const auto pole =
            discriminant < 0.0 ? std::sqrt (section.a2) : 0.5 * (std::abs (section.a1) + std::sqrt (discriminant));
        radius = std::max (radius, pole);
    }

    if (radius >= 1.0)
        return 0;

    return (int) std::ceil (std::log (rebuildResidual) / std::log (radius)) + rebuildMargin;
}

void ClipStage::prepare (double newSampleRate, int maxBlock)
{
    sampleRate = newSampleRate;
    const auto work = (size_t) std::max (1, maxBlock) * maxFactor;
    for (auto& buffer : clippedWork)
        buffer.assign (work, 0.0f);
    mixWork.assign (work, 0.0f);

    // The longest rebuild is the one at the highest factor, where the low-pass is slowest.
    auto longest = 0;
    if (sampleRate >= filterMinimumRate)
    {
        ClipLowpass design;
        design.design (sampleRate, maxFactor);
        longest = warmupLengthFor (design);
    }

    const auto length = juce::nextPowerOfTwo (std::max ({ minimumHistory, longest + maxClipDelay + 4 }));
    for (auto& channel : history)
        channel.assign ((size_t) length, 0.0f);
    historyMask = length - 1;
    historyWrite = 0;

    setFactor (1);
}

void ClipStage::setFactor (int newFactor) noexcept
{
    const auto factor = std::clamp (newFactor, 1, maxFactor);
    adaaMode = factor <= 2;
    filterActive = sampleRate >= filterMinimumRate;

    if (filterActive)
    {
        lowpass.design (sampleRate, factor);
        const auto groupDelay = ClipLowpass::groupDelay (sampleRate, sampleRate * factor);
        clipDelay = clipDelayFor (groupDelay);
        const auto fraction = std::clamp ((double) clipDelay - groupDelay, 0.5, 1.5);
        allpassCoefficient = (float) ((1.0 - fraction) / (1.0 + fraction));
        compensation = (clipDelay - 1 + factor) / factor;
        warmupLength = std::min (warmupLengthFor (lowpass), historyMask - maxClipDelay - 3);
    }
    else
    {
        clipDelay = 0;
        allpassCoefficient = 0.0f;
        compensation = 0;
        warmupLength = 0;
    }

    reset();
}

void ClipStage::reset() noexcept
{
    clipper.clearPreviousInputs();
    clipperStarted = false;
    branchRunning = false;
    clearHistory();
    allpassIn.fill (0.0f);
    allpassOut.fill (0.0f);
    lowpass.reset();
}

void ClipStage::clearHistory() noexcept
{
    for (auto& channel : history)
        std::fill (channel.begin(), channel.end(), 0.0f);
    historyWrite = 0;
}

float ClipStage::advanceMix (float target) noexcept
{
    if (mix < target)
        mix = std::min (target, mix + mixStep);
    else if (mix > target)
        mix = std::max (target, mix - mixStep);
    return mix;
}

void ClipStage::process (float* const* samples, int numChannels, int m, int samplesPerHostSample, bool softClip,
                         bool jump) noexcept
{
    numChannels = std::clamp (numChannels, 0, maxChannels);
    m = std::min (m, (int) mixWork.size());
    const auto target = softClip ? 1.0f : 0.0f;
    if (jump)
        mix = target;
    mixStep = (float) (1.0 / (sampleRate * mixRampSeconds * samplesPerHostSample));

    if (filterActive)
        processFiltered (samples, numChannels, m, target);
    else
        processDirect (samples, numChannels, m, target);
}

//==============================================================================
void ClipStage::processFiltered (float* const* samples, int numChannels, int m, float target) noexcept
{
    // At a mix of 0 that stays 0 the stage is the pure delay of the unclipped signal.
    if (mix <= 0.0f && target <= 0.0f && ! alwaysRunning)
    {
        branchRunning = false;
        delayOnly (samples, numChannels, m);
        return;
    }

    if (! branchRunning)
        startBranch (numChannels);
    branchRunning = true;

    for (int j = 0; j < m; ++j)
        mixWork[(size_t) j] = advanceMix (target);

    float* clipped[maxChannels] = { clippedWork[0].data(), clippedWork[1].data() };
    clipInto (clipped, samples, numChannels, m);

    // A lone channel runs with a silent partner, whose filter state stays at zero.
    if (numChannels < maxChannels)
        std::fill_n (clippedWork[1].begin(), m, 0.0f);
    lowpass.process (clipped[0], clipped[1], m);

    allpassAndMix (samples, numChannels, m);
}

void ClipStage::clipInto (float* const* clipped, const float* const* input, int numChannels, int m) noexcept
{
    if (adaaMode)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            for (int j = 0; j < m; ++j)
                clipped[ch][j] = clipper.processAdaa (ch, input[ch][j]);
        return;
    }

    // The knee curve over the whole run: most samples sit below the knee and pass unchanged.
    const auto knee = SoftClipper::kneeFloat;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* out = clipped[ch];
        const auto* in = input[ch];
        if (out != in)
            std::copy_n (in, m, out);

        for (int j = 0; j < m; ++j)
            if (std::abs (out[j]) > knee)
                out[j] = SoftClipper::processKnee (out[j]);
    }
}

void ClipStage::delayOnly (float* const* samples, int numChannels, int m) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
        delayThroughRing (history[(size_t) ch].data(), historyMask, historyWrite, getDelaySamples(), samples[ch], m,
                          delayScratch.data());

    historyWrite = (historyWrite + m) & historyMask;
}

// The unclipped signal through the history, then both channels in one pass: the all-pass on the
// filtered clipped signal and the crossfade by the mix.
void ClipStage::allpassAndMix (float* const* samples, int numChannels, int m) noexcept
{
    delayOnly (samples, numChannels, m);

    const auto a = allpassCoefficient;
    const auto* mixes = mixWork.data();
    const auto* clipped0 = clippedWork[0].data();
    const auto* clipped1 = clippedWork[1].data();
    auto* x0 = samples[0];
    auto* x1 = numChannels > 1 ? samples[1] : nullptr;
    auto in0 = allpassIn[0], out0 = allpassOut[0];
    auto in1 = allpassIn[1], out1 = allpassOut[1];

    auto crossfade = [] (float v, float d, float mixNow) { return mixNow >= 1.0f ? v : d + (v - d) * mixNow; };

    if (x1 != nullptr)
    {
        for (int j = 0; j < m; ++j)
        {
            const auto v0 = a * (clipped0[j] - out0) + in0;
            const auto v1 = a * (clipped1[j] - out1) + in1;
            in0 = clipped0[j];
            in1 = clipped1[j];
            out0 = v0;
            out1 = v1;
            x0[j] = crossfade (v0, x0[j], mixes[j]);
            x1[j] = crossfade (v1, x1[j], mixes[j]);
        }
    }
    else if (numChannels == 1)
    {
        for (int j = 0; j < m; ++j)
        {
            const auto v0 = a * (clipped0[j] - out0) + in0;
            in0 = clipped0[j];
            out0 = v0;
            x0[j] = crossfade (v0, x0[j], mixes[j]);
        }
    }

    allpassIn = { in0, in1 };
    allpassOut = { out0, out1 };
}

// Rebuilds the clipped branch's state from the kept input, as if it had run all along: the
// clipper from the two inputs before the rebuilt run, then the low-pass and all-pass over it.
void ClipStage::startBranch (int numChannels) noexcept
{
    lowpass.reset();
    allpassIn.fill (0.0f);
    allpassOut.fill (0.0f);

    const auto length = warmupLength;
    const auto first = historyWrite - length;
    auto input = [this, first] (int ch, int k) { return history[(size_t) ch][(size_t) ((first + k) & historyMask)]; };

    if (adaaMode)
    {
        for (int ch = 0; ch < maxChannels; ++ch)
        {
            auto& state = clipper.channels[ch];
            const auto newer = (double) input (ch, -1);
            const auto older = (double) input (ch, -2);
            state.x1 = newer;
            state.x2 = older;
            state.lastAd2 = clipResidualAd2 (newer);
            state.lastDifference = adaaFirstDifference (newer, state.lastAd2, older, clipResidualAd2 (older));
            state.previousInput = input (ch, -1);
        }
    }

    const auto piece = (int) mixWork.size();
    float* clipped[maxChannels] = { clippedWork[0].data(), clippedWork[1].data() };

    for (int done = 0; done < length; done += piece)
    {
        const auto n = std::min (piece, length - done);
        for (int ch = 0; ch < maxChannels; ++ch)
            for (int k = 0; k < n; ++k)
                clipped[ch][k] = ch < numChannels ? input (ch, done + k) : 0.0f;

        clipInto (clipped, clipped, numChannels, n);
        lowpass.process (clipped[0], clipped[1], n);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto in = allpassIn[(size_t) ch], out = allpassOut[(size_t) ch];
            for (int k = 0; k < n; ++k)
            {
                out = allpassCoefficient * (clipped[ch][k] - out) + in;
                in = clipped[ch][k];
            }
            allpassIn[(size_t) ch] = in;
            allpassOut[(size_t) ch] = out;
        }
    }
}

//==============================================================================
// Below 40 kHz there is no low-pass: the clipper alone, sample by sample, its mix applied directly.
void ClipStage::processDirect (float* const* samples, int numChannels, int m, float target) noexcept
{
    const auto running = target > 0.0f || mix > 0.0f;
    if (adaaMode && running && ! clipperStarted)
        clipper.reset (0.0f);
    clipperStarted = adaaMode && running;

    for (int j = 0; j < m; ++j)
    {
        const auto mixNow = advanceMix (target);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto& x = samples[ch][j];
            if (adaaMode)
            {
                auto& state = clipper.channels[ch];
                const auto previous = state.previousInput;
                if (mixNow > 0.0f)
                    x = previous + mixNow * (clipper.processAdaa (ch, x) - previous);
                else
                {
                    state.previousInput = x;
                    x = previous;
                }
            }
            else if (mixNow >= 1.0f)
                x = SoftClipper::processKnee (x);
            else if (mixNow > 0.0f)
                x = x + (SoftClipper::processKnee (x) - x) * mixNow;
        }
    }
}
} // namespace tarvo
