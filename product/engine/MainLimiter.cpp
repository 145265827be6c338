/*
 * Turns oversampled audio into limiter gains, applies them through a delay and notes the reduction
 * per host sample. In `process`, `findLevels` gives peak levels, the envelopes turn these into
 * gains, `combineGains` blends linked and per-channel gains, `measureReduction` records the
 * result, and the linked envelope delays and scales the audio. With automatic release, the
 * measured reduction feeds back into the envelopes' release time, and its running sum carries over
 * between calls. `prepare` must come before `setFactor`, which reads the stored sample rate.
 */
#include "product/engine/MainLimiter.h"

#include <algorithm>
#include <cmath>

namespace tarvo
{
namespace
{
    // Automatic release runs from 60 ms with no measured reduction to 60 + 740 = 800 ms at 2 dB or
    // more; 1 dB gives 430 ms, before `releaseFactor` scales it.
    constexpr float autoReleaseBaseMs = 60.0f;
    constexpr float autoReleaseSpanMs = 740.0f;
    constexpr float autoReleaseFullDepthDb = 2.0f;
    // The measuring window keeps its duration across host rates: 512 host samples at 48 kHz, 1024
    // at 96 kHz, about 10.7 ms in both.
    constexpr double autoReleaseWindowAt48k = 512.0;
    constexpr double autoReleaseWindowRate = 48000.0;
    constexpr double autoReleaseRiseSeconds = 0.4;
    constexpr double autoReleaseFallSeconds = 1.0;
} // namespace

void MainLimiter::prepare (double newSampleRate, int maxBlock, float link)
{
    sampleRate = newSampleRate;
    measureWindowHost = std::max (1, (int) std::lround (sampleRate * autoReleaseWindowAt48k / autoReleaseWindowRate));

    // Sized for the highest oversampling factor, where the same delay in seconds spans the most
    // samples.
    const auto longestWindow = (int) std::ceil (sampleRate * longestDelaySeconds * maxFactor) + windowSlack;
    linked.prepare (sampleRate * maxFactor, longestWindow, maxChannels);
    for (auto& envelope : perChannel)
        envelope.prepare (sampleRate * maxFactor, longestWindow, 1);

    // The ramp length is in host samples because `process` steps it once per host sample, whatever
    // the factor.
    linkRamp.reset ((int) std::floor (sampleRate * linkRampSeconds));
    linkRamp.setCurrentAndTargetValue (link);

    const auto work = (size_t) std::max (1, maxBlock) * maxFactor;
    for (auto& channel : gains)
        channel.assign (work, 1.0f);
    linkedGains.assign (work, 1.0f);
    levels.assign (work, 0.0f);
    reset();
}

void MainLimiter::setFactor (int newFactor) noexcept
{
    // `depthCoefficient` is a one-pole coefficient with a one-second time constant at the
    // oversampled rate, so it has to follow each factor change.
    const auto rate = sampleRate * std::clamp (newFactor, 1, maxFactor);
    const auto depthCoefficient = (float) std::exp (-1.0 / rate);

    for (auto* envelope : { &linked, &perChannel[0], &perChannel[1] })
    {
        envelope->rate = rate;
        envelope->clearReleaseCache();
        envelope->depthCoefficient = depthCoefficient;
        envelope->reset();
    }
    // Until the next `setLink`, every channel takes the linked gain; that call then copies the
    // linked state into the per-channel envelopes again. The release measure is kept here.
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

// All envelopes get the same window and delay, so per-channel gains stay aligned with the audio,
// which runs through the linked envelope's delay alone.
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

    // Manual release clears the measure, so a later switch to automatic starts from the 60 ms base
    // and not from an old reading.
    measureDb = 0.0f;
    windowSumDb = 0.0;
    windowCount = 0;

    for (auto* envelope : { &linked, &perChannel[0], &perChannel[1] })
    {
        envelope->releaseMs = release.releaseMs * release.releaseFactor;
        envelope->depthFactor = release.depthFactor;
    }
}

// `windowSumDb` holds reduction as positive dB, and `windowCount` must be above zero. The time
// constant is shorter for a rise, so release lengthens faster than it shortens: a 10.7 ms window
// moves the measure about 2.6 % of the way up, or 1.1 % of the way down.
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

    // A ramp towards full link still needs the per-channel gains until it ends; the first
    // `setLink` call after that turns them off. Starting from a copy of the linked state avoids a
    // gain step when blending begins.
    const auto needed = linkRamp.getTargetValue() < 1.0f || linkRamp.isSmoothing();
    if (needed && ! perChannelActive)
        for (auto& envelope : perChannel)
            envelope.copyStateFrom (linked);
    perChannelActive = needed;
}

// `m` counts oversampled samples and `shift` is the base-2 logarithm of the factor. Values in
// `reductionDb` are only ever lowered, so the caller must initialise them; an empty block leaves
// them untouched.
void MainLimiter::process (float* const* samples, int numChannels, int m, int shift, float* reductionDb) noexcept
{
    numChannels = std::clamp (numChannels, 0, maxChannels);
    m = std::min (m, (int) levels.size());
    if (m <= 0 || numChannels == 0)
        return;

    // With one channel the linked envelope already follows that channel's level, so the
    // per-channel ones are not run.
    const auto usePerChannel = perChannelActive && numChannels == maxChannels;
    findLevels (samples, numChannels, m, usePerChannel);

    if (! perChannelActive && ! release.automatic)
    {
        processLinked (samples, numChannels, m, shift, reductionDb);
        return;
    }

    // Automatic release changes the release time at the end of each measuring window: the
    // envelopes run in pieces that end there.
    const auto windowHost = measureWindowHost;
    const auto window = (std::int64_t) windowHost << shift;
    auto linkValue = linkRamp.getCurrentValue();
    auto groupSmallest = 1.0f;

    for (int start = 0; start < m;)
    {
        auto length = m - start;
        // With a 2048-sample window and 2000 already counted, the first piece is 48 samples. The
        // minimum of 1 keeps the loop moving when a lower factor has made the window shorter than
        // the count carried over.
        if (release.automatic)
            length = (int) std::min ((std::int64_t) length, std::max ((std::int64_t) 1, window - windowCount));

        linked.process (levels.data() + start, linkedGains.data() + start, length);
        // Runs in place: `gains` holds each channel's levels on entry and its gains afterwards.
        if (usePerChannel)
            for (int ch = 0; ch < maxChannels; ++ch)
                perChannel[(size_t) ch].process (gains[(size_t) ch].data() + start, gains[(size_t) ch].data() + start,
                                                 length);

        for (int j = start; j < start + length; ++j)
        {
            // At shift 2 the ramp steps at j = 0, 4, 8; a piece that starts between these keeps
            // the last value.
            if (perChannelActive && (j & ((1 << shift) - 1)) == 0)
                linkValue = linkRamp.getNextValue();
            const auto smallest = combineGains (j, numChannels, usePerChannel, linkValue);
            measureReduction (j, m, shift, smallest, windowHost, window, groupSmallest, reductionDb);
        }
        start += length;
    }

    const auto* channelGain = usePerChannel ? gains[0].data() : linkedGains.data();
    const float* channelGains[maxChannels] = { channelGain, usePerChannel ? gains[1].data() : channelGain };
    linked.delayAndApply (samples, channelGains, numChannels, m);
}

// Full link and manual release: the linked gain for every channel, and per host sample the
// reduction of its smallest gain (the smallest of a set and of its dB values coincide).
void MainLimiter::processLinked (float* const* samples, int numChannels, int m, int shift, float* reductionDb) noexcept
{
    auto* gain = linkedGains.data();
    linked.process (levels.data(), gain, m);

    const auto perHostSample = 1 << shift;
    for (int start = 0, h = 0; start < m; start += perHostSample, ++h)
    {
        auto smallest = 1.0f;
        for (int j = start; j < std::min (m, start + perHostSample); ++j)
            smallest = std::min (smallest, gain[j]);
        reductionDb[h] = std::min (reductionDb[h], linked.readoutDb (smallest));
    }

    const float* channelGains[maxChannels] = { gain, gain };
    linked.delayAndApply (samples, channelGains, numChannels, m);
}

// The linked envelope sees the largest magnitude over the channels, each channel's own its own.
void MainLimiter::findLevels (const float* const* samples, int numChannels, int m, bool perChannelLevels) noexcept
{
    auto* level = levels.data();
    const auto* x0 = samples[0];
    if (numChannels < maxChannels)
    {
        // Zero comes first in `std::max` so that a NaN sample yields level 0, as a comparison with
        // NaN is false.
        for (int j = 0; j < m; ++j)
            level[j] = std::max (0.0f, std::abs (x0[j]));
        return;
    }

    const auto* x1 = samples[1];
    for (int j = 0; j < m; ++j)
        level[j] = std::max (std::max (0.0f, std::abs (x0[j])), std::abs (x1[j]));

    if (perChannelLevels)
        for (int ch = 0; ch < maxChannels; ++ch)
            for (int j = 0; j < m; ++j)
                gains[(size_t) ch][(size_t) j] = std::abs (samples[ch][j]);
}

// Each channel's gain at sample j (the linked one, or mixed with the channel's own) and the
// smallest of them.
float MainLimiter::combineGains (int j, int numChannels, bool usePerChannel, float linkValue) noexcept
{
    const auto linkedGain = linkedGains[(size_t) j];
    auto gain0 = linkedGain, gain1 = linkedGain;
    if (usePerChannel)
    {
        // The blend overwrites the channel's own gain, which `delayAndApply` reads later, so this
        // must run exactly once per sample.
        gain0 = gains[0][(size_t) j] = linkGains (linkedGain, gains[0][(size_t) j], linkValue);
        gain1 = gains[1][(size_t) j] = linkGains (linkedGain, gains[1][(size_t) j], linkValue);
    }

    auto smallest = std::min (1.0f, gain0);
    if (numChannels > 1)
        smallest = std::min (smallest, gain1);
    return smallest;
}

// The reduction readout per host sample; with automatic release also the measure, whose window
// end updates the release.
void MainLimiter::measureReduction (int j, int m, int shift, float smallest, int windowHost, std::int64_t window,
                                    float& groupSmallest, float* reductionDb) noexcept
{
    auto& hostReduction = reductionDb[j >> shift];

    if (release.automatic)
    {
        // The mean is taken over dB values, so automatic release needs a logarithm for every
        // oversampled sample.
        const auto reduction = linked.readoutDb (smallest);
        windowSumDb -= reduction;
        if (++windowCount >= window)
        {
            // The measure reads the sum and count before they are cleared. The current piece ends
            // at this sample, so the new release time applies from the next piece on.
            updateMeasure (windowHost);
            windowSumDb = 0.0;
            windowCount = 0;
            applyRelease();
        }
        hostReduction = std::min (hostReduction, reduction);
        return;
    }

    // The dB of the smallest gain equals the smallest dB: one logarithm per host sample.
    const auto stepMask = (1 << shift) - 1;
    groupSmallest = std::min (groupSmallest, smallest);
    // A group closes on its last oversampled sample, j = 3, 7, 11 at shift 2, or at the end of the
    // block if that cuts it short.
    if ((j & stepMask) == stepMask || j == m - 1)
    {
        hostReduction = std::min (hostReduction, linked.readoutDb (groupSmallest));
        groupSmallest = 1.0f;
    }
}
} // namespace tarvo
