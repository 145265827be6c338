#include "product/engine/MainLimiter.h"

#include <algorithm>
#include <cmath>

namespace tarvo
{
namespace
{
    constexpr float autoReleaseBaseMs = 60.0f;
    constexpr float autoReleaseSpanMs = 740.0f;
    constexpr float autoReleaseFullDepthDb = 2.0f;
    constexpr double autoReleaseWindowAt48k = 512.0;
    constexpr double autoReleaseRiseSeconds = 0.4;
    constexpr double autoReleaseFallSeconds = 1.0;
} // namespace

void MainLimiter::prepare (double newSampleRate, int maxBlock, float link)
{
    sampleRate = newSampleRate;

    const auto longestWindow = (int) std::ceil (sampleRate * longestDelaySeconds * maxFactor) + windowSlack;
    linked.prepare (sampleRate * maxFactor, longestWindow, maxChannels);
    for (auto& envelope : perChannel)
        envelope.prepare (sampleRate * maxFactor, longestWindow, 1);

    linkRamp.reset ((int) std::floor (sampleRate * linkRampSeconds));
    linkRamp.setCurrentAndTargetValue (link);

    const auto work = (size_t) std::max (1, maxBlock) * maxFactor;
    for (auto& channel : gains)
        channel.assign (work, 1.0f);
}

void MainLimiter::setFactor (int newFactor) noexcept
{
    factor = std::clamp (newFactor, 1, maxFactor);
    const auto rate = sampleRate * factor;
    const auto depthCoefficient = (float) std::exp (-1.0 / rate);

    for (auto* envelope : { &linked, &perChannel[0], &perChannel[1] })
    {
        envelope->rate = rate;
        envelope->clearReleaseCache();
        envelope->depthCoefficient = depthCoefficient;
        envelope->reset();
    }
    perChannelActive = false;
}

void MainLimiter::reset() noexcept
{
    resetEnvelopes();
    perChannelActive = false;
    measureDb = 0.0f;
    windowSumDb = 0.0;
    windowCount = 0;
}

void MainLimiter::resetEnvelopes() noexcept
{
    linked.reset();
    for (auto& envelope : perChannel)
        envelope.reset();
}

void MainLimiter::resize (int window, int delay) noexcept
{
    linked.resize (window, delay);
    for (auto& envelope : perChannel)
        envelope.resize (window, delay);
}

void MainLimiter::setRelease (const ReleaseSettings& settings) noexcept
{
    release = settings;
    applyRelease();
}

void MainLimiter::applyRelease() noexcept
{
    if (release.automatic)
    {
        const auto releaseMs =
            (autoReleaseBaseMs + autoReleaseSpanMs * std::clamp (measureDb / autoReleaseFullDepthDb, 0.0f, 1.0f))
            * release.releaseFactor;
        for (auto* envelope : { &linked, &perChannel[0], &perChannel[1] })
        {
            envelope->depthFactor = 0.0f;
            envelope->releaseMs = releaseMs;
        }
        return;
    }

    measureDb = 0.0f;
    windowSumDb = 0.0;
    windowCount = 0;

    for (auto* envelope : { &linked, &perChannel[0], &perChannel[1] })
    {
        envelope->releaseMs = release.releaseMs * release.releaseFactor;
        envelope->depthFactor = release.depthFactor;
    }
}

void MainLimiter::updateMeasure (int windowSamples) noexcept
{
    const auto mean = (float) (windowSumDb / (double) windowCount);
    const auto windowSeconds = windowSamples / sampleRate;
    const auto tau = mean > measureDb ? autoReleaseRiseSeconds : autoReleaseFallSeconds;
    measureDb += (float) (1.0 - std::exp (-windowSeconds / tau)) * (mean - measureDb);
}

void MainLimiter::setLink (float link, bool jump) noexcept
{
    if (jump)
        linkRamp.setCurrentAndTargetValue (link);
    else
        linkRamp.setTargetValue (link);

    const auto needed = linkRamp.getTargetValue() < 1.0f || linkRamp.isSmoothing();
    if (needed && ! perChannelActive)
        for (auto& envelope : perChannel)
            envelope.copyStateFrom (linked);
    perChannelActive = needed;
}

void MainLimiter::process (float* const* samples, int numChannels, int m, int shift, float* reductionDb) noexcept
{
    numChannels = std::clamp (numChannels, 0, maxChannels);
    m = std::min (m, (int) gains[0].size());
    if (m <= 0 || numChannels == 0)
        return;

    computeGains (samples, numChannels, m, shift, reductionDb);

    const float* channelGains[maxChannels] = { gains[0].data(), gains[1].data() };
    linked.delayAndApply (samples, channelGains, numChannels, m);
}

// The envelopes sample by sample: each channel's gain, and the deepest reduction per host sample.
void MainLimiter::computeGains (const float* const* samples, int numChannels, int m, int shift,
                                float* reductionDb) noexcept
{
    const auto usePerChannel = perChannelActive && numChannels == maxChannels;
    const auto stepMask = (1 << shift) - 1;
    const auto windowHost = std::max (1, (int) std::lround (sampleRate * autoReleaseWindowAt48k / 48000.0));
    const auto window = (std::int64_t) windowHost << shift;
    auto* gain0 = gains[0].data();
    auto* gain1 = gains[1].data();
    auto linkValue = linkRamp.getCurrentValue();
    auto groupSmallest = 1.0f;

    for (int j = 0; j < m; ++j)
    {
        if (perChannelActive && (j & stepMask) == 0)
            linkValue = linkRamp.getNextValue();

        auto level = std::abs (samples[0][j]);
        if (numChannels > 1)
            level = std::max (level, std::abs (samples[1][j]));

        const auto linkedGain = linked.step (level);
        gain0[j] = gain1[j] = linkedGain;
        if (usePerChannel)
        {
            gain0[j] = linkGains (linkedGain, perChannel[0].step (std::abs (samples[0][j])), linkValue);
            gain1[j] = linkGains (linkedGain, perChannel[1].step (std::abs (samples[1][j])), linkValue);
        }

        auto smallest = std::min (1.0f, gain0[j]);
        if (numChannels > 1)
            smallest = std::min (smallest, gain1[j]);

        auto& hostReduction = reductionDb[j >> shift];
        if (release.automatic)
        {
            const auto reduction = linked.readoutDb (smallest);
            windowSumDb -= reduction;
            if (++windowCount >= window)
            {
                updateMeasure (windowHost);
                windowSumDb = 0.0;
                windowCount = 0;
                applyRelease();
            }
            hostReduction = std::min (hostReduction, reduction);
        }
        else
        {
            // The dB of the smallest gain equals the smallest dB: one logarithm per host sample.
            groupSmallest = std::min (groupSmallest, smallest);
            if ((j & stepMask) == stepMask || j == m - 1)
            {
                hostReduction = std::min (hostReduction, linked.readoutDb (groupSmallest));
                groupSmallest = 1.0f;
            }
        }
    }
}
} // namespace tarvo
