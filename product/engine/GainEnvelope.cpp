#include "product/engine/GainEnvelope.h"

#include "product/engine/RingDelay.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarvo
{
namespace
{
    constexpr float notCached = std::numeric_limits<float>::quiet_NaN();
    // Above every gain: the minimum of nothing.
    constexpr float noGain = std::numeric_limits<float>::infinity();

    // The smallest power of two strictly above n.
    int powerOfTwoAbove (int n)
    {
        auto v = (unsigned) std::max (0, n);
        v |= v >> 1;
        v |= v >> 2;
        v |= v >> 4;
        v |= v >> 8;
        v |= v >> 16;
        return (int) (v + 1);
    }

} // namespace

//==============================================================================
void BoxFilter::prepare (int capacity)
{
    ring.assign ((size_t) capacity, 1.0f);
    mask = capacity - 1;
    setLength (length);
}

void BoxFilter::setLength (int n) noexcept
{
    length = std::clamp (n, 1, std::max (1, mask));
    fill (1.0f);
}

void BoxFilter::fill (float value) noexcept
{
    std::fill (ring.begin(), ring.end(), value);
    sum = (double) length * value;
    writeIndex = 0;
}

float BoxFilter::process (float x) noexcept
{
    process (&x, 1);
    return x;
}

void BoxFilter::process (float* samples, int n) noexcept
{
    if (n <= 0)
        return;

    auto cursor = begin();
    for (int i = 0; i < n; ++i)
        samples[i] = cursor.push (samples[i]);
    end (cursor);
}

void BoxFilter::end (const Cursor& cursor) noexcept
{
    writeIndex = cursor.writeIndex;
    sum = cursor.sum;
}

//==============================================================================
GainEnvelope::GainEnvelope()
    : minBackMin (noGain), cachedReleaseMs (notCached), releaseRangeLowMs (notCached), releaseRangeHighMs (notCached),
      currentKey (notCached), readoutKey (notCached)
{}

void GainEnvelope::prepare (double newRate, int maxWindow, int channels)
{
    rate = newRate;
    clearReleaseCache();
    maxWindowSize = std::max (2, maxWindow);

    minCapacity = powerOfTwoAbove (maxWindowSize + 2);
    minMask = minCapacity - 1;
    minValues.assign ((size_t) minCapacity, 1.0f);
    minSuffix.assign ((size_t) minCapacity, 1.0f);
    minStart = minFrontEnd = minClock = 0;
    minBackMin = noGain;

    const auto boxCapacity = powerOfTwoAbove (maxWindowSize + 1);
    boxA.prepare (boxCapacity);
    boxB.prepare (boxCapacity);

    const auto ringLength = powerOfTwoAbove (maxWindowSize + 1);
    delayLine.setSize (std::max (1, channels), ringLength);
    delayScratch.assign ((size_t) ringLength, 0.0f);

    gainRing.assign ((size_t) ringLength, 1.0f);
    gainMask = ringLength - 1;

    window = 0;
    resize (maxWindow / 2, maxWindow / 2);
    reset();
}

void GainEnvelope::clearReleaseCache() noexcept
{
    cachedReleaseMs = notCached;
    releaseRangeLowMs = releaseRangeHighMs = notCached;
    currentKey = notCached;
    readoutKey = notCached;
}

// One run of samples in stages: the gain each level needs, through the lag of the gain ring, the
// sliding minimum (the hold), the two moving averages (the attack curve), then the instant attack
// and the release. Each stage is the per-sample algorithm over the whole piece.
template <bool tracksDepth>
void GainEnvelope::run (const float* levels, float* gains, int n) noexcept
{
    constexpr auto piece = pieceLength;
    float work[piece];

    for (int done = 0; done < n; done += piece)
    {
        const auto count = std::min (piece, n - done);
        laggedGains (levels + done, work, count);
        slidingMinimum (work, count);
        smooth (work, count);
        follow<tracksDepth> (work, gains + done, count);
    }
}

float GainEnvelope::step (float level) noexcept
{
    float gain;
    run<true> (&level, &gain, 1);
    return gain;
}

void GainEnvelope::process (const float* levels, float* gains, int n) noexcept { run<true> (levels, gains, n); }

void GainEnvelope::processWithoutDepth (const float* levels, float* gains, int n) noexcept
{
    jassert (depthFactor == 0.0f);
    run<false> (levels, gains, n);
}

// The gain that would bring each level down to the target, `gainLag` samples late.
void GainEnvelope::laggedGains (const float* levels, float* gains, int n) noexcept
{
    const auto limit = target;
    for (int i = 0; i < n; ++i)
        gains[i] = levels[i] > limit ? limit / levels[i] : 1.0f;

    float scratch[pieceLength];
    delayThroughRing (gainRing.data(), gainMask, gainWrite, gainLag, gains, n, scratch);
    gainWrite = (gainWrite + n) & gainMask;

    // A gain that a shortened lag skipped still counts, once; every gain is at most 1 after it.
    if (n > 0)
    {
        gains[0] = std::min (gains[0], heldMinimum);
        heldMinimum = 1.0f;
    }
}

// The minimum of the gains from the window start to the newest, the start kept within minWindow
// of the newest (it never moves back); a shortened window takes effect when the shrink countdown
// ends. Two stacks: the older part with its suffix minima, the newer part with its running
// minimum; when the start passes the older part, the newer part becomes the older one.
void GainEnvelope::slidingMinimum (float* gains, int n) noexcept
{
    auto* values = minValues.data();
    auto* suffix = minSuffix.data();
    const auto mask = (std::int64_t) minMask;
    auto start = minStart, frontEnd = minFrontEnd, clock = minClock;
    auto backMin = minBackMin;
    auto span = minWindow, countdown = shrinkCountdown;

    for (int i = 0; i < n; ++i, ++clock)
    {
        const auto r = gains[i];
        values[clock & mask] = r;
        backMin = std::min (backMin, r);
        start = std::max (start, clock - span + 1);

        if (start >= frontEnd)
        {
            auto running = noGain;
            for (auto k = clock; k >= frontEnd; --k)
                suffix[k & mask] = running = std::min (running, values[k & mask]);
            frontEnd = clock + 1;
            backMin = noGain;
        }

        gains[i] = std::min (suffix[start & mask], backMin);

        if (countdown > 0 && --countdown == 0)
            span = std::max (1, window + 1);
    }

    minStart = start;
    minFrontEnd = frontEnd;
    minClock = clock;
    minBackMin = backMin;
    minWindow = span;
    shrinkCountdown = countdown;
    if (n > 0)
        minOutput = gains[n - 1];
}

// Both moving averages in one pass, so that their running sums advance side by side.
void GainEnvelope::smooth (float* gains, int n) noexcept
{
    if (n <= 0)
        return;

    auto first = boxA.begin();
    auto second = boxB.begin();
    for (int i = 0; i < n; ++i)
        gains[i] = second.push (first.push (gains[i]));
    boxA.end (first);
    boxB.end (second);
}

// Attack at once down to the smoothed gain; release towards it with a one-pole whose time grows
// with the smoothed depth of reduction.
template <bool tracksDepth>
void GainEnvelope::follow (const float* smoothed, float* gains, int n) noexcept
{
    if (tracksDepth && referenceArithmetic)
        follow<tracksDepth, true> (smoothed, gains, n);
    else
        follow<tracksDepth, false> (smoothed, gains, n);
}

template <bool tracksDepth, bool reference>
void GainEnvelope::follow (const float* smoothed, float* gains, int n) noexcept
{
    constexpr float depthStepDb = 3.0f;
    constexpr float maximumStretch = 3.0f;
    auto gain = current, depth = depthDb, key = currentKey, keyDb = currentValue, releaseTime = cachedReleaseMs;
    ReleaseCache release { releaseCoefficient, releaseRangeLowMs, releaseRangeHighMs };

    // Both ways are worked out for every sample and the attack or the release picked after, so
    // that the choice costs no branch; the depth and release time move only on releasing samples.
    for (int i = 0; i < n; ++i)
    {
        const auto s = smoothed[i];
        const auto attack = gain > s;

        auto t = releaseMs;
        if constexpr (tracksDepth)
        {
            const auto d = reference ? toDb (gain, key, keyDb) : fastDecibels (gain);
            const auto releasedDepth = -d + (depth + d) * depthCoefficient;
            depth = attack ? depth : releasedDepth;
            const auto steps = reference ? releasedDepth / depthStepDb : releasedDepth * (1.0f / depthStepDb);
            t = (std::clamp (steps, 0.0f, maximumStretch) * depthFactor + 1.0f) * releaseMs;
        }

        // The coefficient moves only when t leaves the range that rounds to it (about 0.1 %
        // wide at usual times): the exponential stays off the sample-to-sample path.
        releaseTime = attack ? releaseTime : t;
        if (! attack && ! (t >= release.lowMs && t <= release.highMs))
            release = releaseCacheFor (rate, t);

        const auto released = s + (gain - s) * release.coefficient;
        gain = attack ? s : released;
        gains[i] = gain;
    }

    current = gain;
    depthDb = depth;
    currentKey = key;
    currentValue = keyDb;
    cachedReleaseMs = releaseTime;
    releaseCoefficient = release.coefficient;
    releaseRangeLowMs = release.lowMs;
    releaseRangeHighMs = release.highMs;
}

GainEnvelope::ReleaseCache GainEnvelope::releaseCacheFor (double rate, float t) noexcept
{
    const auto c = t <= 0.0f ? 0.0f : (float) std::exp (-1.0 / (rate * t / msPerSecond));

    if (t <= 0.0f)
        return { c, -std::numeric_limits<float>::infinity(), 0.0f };

    // Anything odd (NaN, infinity, a coefficient of 0 or 1 or in the denormal range) is cached
    // for this exact time only.
    if (! (std::isfinite (t) && c >= std::numeric_limits<float>::min() && c < 1.0f))
        return { c, t, t };

    // The doubles that round to c lie strictly between the midpoints to its neighbours; keep a
    // relative margin of 1e-12 clear of both. The double-precision exponential above is within
    // about 1e-14 of the exact value for every coefficient above the denormal range, so every
    // time whose exact coefficient lies inside the narrowed interval rounds to c as well.
    constexpr double relativeMargin = 1e-12;
    const auto below = (double) std::nextafter (c, 0.0f);
    const auto above = (double) std::nextafter (c, 2.0f);
    const auto lowest = 0.5 * (below + (double) c) + relativeMargin * (double) c;
    const auto highest = 0.5 * ((double) c + above) - relativeMargin * (double) c;

    // The coefficient grows with t: invert exp(-1 / (rate t / 1000)) at both ends, then round
    // the ends inwards to floats.
    const auto lowMs = -msPerSecond / (rate * std::log (lowest));
    const auto highMs = -msPerSecond / (rate * std::log (highest));
    auto low = (float) lowMs;
    if ((double) low < lowMs)
        low = std::nextafter (low, std::numeric_limits<float>::infinity());
    auto high = (float) highMs;
    if ((double) high > highMs)
        high = std::nextafter (high, 0.0f);

    if (low <= t && t <= high)
        return { c, low, high };

    return { c, t, t };
}

void GainEnvelope::delayAndApply (float* const* channels, const float* const* gains, int numChannels, int n) noexcept
{
    numChannels = std::min (numChannels, delayLine.buffer.getNumChannels());

    if (delayLine.isFading())
    {
        for (int i = 0; i < n; ++i)
        {
            for (int ch = 0; ch < numChannels; ++ch)
            {
                delayLine.write (ch, channels[ch][i]);
                channels[ch][i] = delayLine.read (ch) * gains[ch][i];
            }
            delayLine.advance();
        }
        return;
    }

    // Without a crossfade the line is a plain ring: move the samples through it as blocks.
    const auto mask = delayLine.length - 1;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* samples = channels[ch];
        delayThroughRing (delayLine.buffer.getWritePointer (ch), mask, delayLine.writeIndex, delayLine.delay, samples,
                          n, delayScratch.data());

        const auto* gain = gains[ch];
        for (int i = 0; i < n; ++i)
            samples[i] *= gain[i];
    }

    delayLine.writeIndex = (delayLine.writeIndex + n) & mask;
}

int GainEnvelope::currentDelay() const noexcept
{
    return delayLine.pendingDelay >= 0 ? delayLine.pendingDelay : delayLine.delay;
}

void GainEnvelope::resize (int newWindow, int newDelay) noexcept
{
    const auto w = std::clamp (newWindow, 2, maxWindowSize);
    const auto delay = std::clamp (newDelay, w, delayLine.length - 1);

    if (w == window && delay == currentDelay())
        return;

    const auto oldWindow = window;
    if (window > 0 && w < window)
    {
        // The old, longer hold stays in force until everything it holds has passed.
        shrinkCountdown = std::max (shrinkCountdown, window + 1);
        window = w;
        minWindow = std::max ({ 1, minWindow, w + 1 });
    }
    else
    {
        shrinkCountdown = 0;
        window = w;
        minWindow = w + 1;
    }

    boxA.setLength (w / 2);
    boxB.setLength (w - w / 2 + 1);

    // The gains a shorter lag would skip must still reach the output.
    const auto lag = std::clamp (delay - w, 0, gainMask);
    auto skipped = 1.0f;
    for (int i = lag + 1; i <= gainLag; ++i)
        skipped = std::min (skipped, gainRing[(size_t) ((gainWrite - i) & gainMask)]);

    const auto deepest = std::min ({ current, minOutput, skipped });
    if (w != oldWindow && deepest < 1.0f)
    {
        boxA.fill (deepest);
        boxB.fill (deepest);
        minOutput = deepest;
    }

    heldMinimum = std::min (heldMinimum, skipped);
    delayLine.setDelay (delay, 0);
    gainLag = lag;
}

void GainEnvelope::reset() noexcept
{
    minStart = minFrontEnd = minClock = 0;
    minBackMin = noGain;
    shrinkCountdown = 0;
    minWindow = std::max (1, window + 1);
    boxA.fill (1.0f);
    boxB.fill (1.0f);
    delayLine.clear();
    std::fill (gainRing.begin(), gainRing.end(), 1.0f);
    gainWrite = 0;
    depthDb = 0.0f;
    current = minOutput = heldMinimum = 1.0f;
}

void GainEnvelope::copyStateFrom (const GainEnvelope& other) noexcept
{
    jassert (other.minCapacity == minCapacity && other.gainRing.size() == gainRing.size());
    if (other.minCapacity != minCapacity || other.gainRing.size() != gainRing.size()
        || other.boxA.ring.size() != boxA.ring.size())
        return;

    std::copy (other.minValues.begin(), other.minValues.end(), minValues.begin());
    std::copy (other.minSuffix.begin(), other.minSuffix.end(), minSuffix.begin());
    minWindow = other.minWindow;
    minStart = other.minStart;
    minFrontEnd = other.minFrontEnd;
    minBackMin = other.minBackMin;
    minClock = other.minClock;

    for (auto [to, from] : { std::pair<BoxFilter*, const BoxFilter*> { &boxA, &other.boxA },
                             std::pair<BoxFilter*, const BoxFilter*> { &boxB, &other.boxB } })
    {
        std::copy (from->ring.begin(), from->ring.end(), to->ring.begin());
        to->sum = from->sum;
        to->length = from->length;
        to->writeIndex = from->writeIndex;
    }

    std::copy (other.gainRing.begin(), other.gainRing.end(), gainRing.begin());
    gainWrite = other.gainWrite;
    gainLag = other.gainLag;
    heldMinimum = other.heldMinimum;
    minOutput = other.minOutput;
    shrinkCountdown = other.shrinkCountdown;
    window = other.window;
    current = other.current;
    depthDb = other.depthDb;
}
} // namespace tarvo
