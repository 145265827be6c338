#include "product/engine/GainEnvelope.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarvo
{
namespace
{
    constexpr float notCached = std::numeric_limits<float>::quiet_NaN();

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
    cachedSum = std::numeric_limits<double>::quiet_NaN();
}

//==============================================================================
GainEnvelope::GainEnvelope()
    : cachedReleaseMs (notCached), releaseRangeLowMs (notCached), releaseRangeHighMs (notCached),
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
    minStamps.assign ((size_t) minCapacity, 0);
    minHead = minTail = 0;
    minClock = 0;

    const auto boxCapacity = powerOfTwoAbove (maxWindowSize + 1);
    boxA.prepare (boxCapacity);
    boxB.prepare (boxCapacity);

    const auto ringLength = powerOfTwoAbove (maxWindowSize + 1);
    delayLine.setSize (std::max (1, channels), ringLength);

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

void GainEnvelope::updateReleaseCoefficient (float t) noexcept
{
    releaseCoefficient = t <= 0.0f ? 0.0f : (float) std::exp (-1.0 / (rate * t / msPerSecond));
    const auto c = releaseCoefficient;

    if (t <= 0.0f)
    {
        releaseRangeLowMs = -std::numeric_limits<float>::infinity();
        releaseRangeHighMs = 0.0f;
        return;
    }

    // Anything odd (NaN, infinity, a coefficient of 0 or 1 or in the denormal range) is cached
    // for this exact time only.
    releaseRangeLowMs = releaseRangeHighMs = t;
    if (! (std::isfinite (t) && c >= std::numeric_limits<float>::min() && c < 1.0f))
        return;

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
    {
        releaseRangeLowMs = low;
        releaseRangeHighMs = high;
    }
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

    // Without a crossfade the line is a plain ring: run it per channel with the index in locals.
    const auto mask = delayLine.length - 1;
    const auto start = delayLine.writeIndex;
    const auto delay = delayLine.delay;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* ring = delayLine.buffer.getWritePointer (ch);
        auto* samples = channels[ch];
        const auto* gain = gains[ch];

        for (int i = 0, w = start; i < n; ++i, w = (w + 1) & mask)
        {
            ring[w] = samples[i];
            samples[i] = ring[(w - delay) & mask] * gain[i];
        }
    }

    delayLine.writeIndex = (start + n) & mask;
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
    minHead = minTail = 0;
    minClock = 0;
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
    std::copy (other.minStamps.begin(), other.minStamps.end(), minStamps.begin());
    minWindow = other.minWindow;
    minHead = other.minHead;
    minTail = other.minTail;
    minClock = other.minClock;

    for (auto [to, from] : { std::pair<BoxFilter*, const BoxFilter*> { &boxA, &other.boxA },
                             std::pair<BoxFilter*, const BoxFilter*> { &boxB, &other.boxB } })
    {
        std::copy (from->ring.begin(), from->ring.end(), to->ring.begin());
        to->sum = from->sum;
        to->length = from->length;
        to->writeIndex = from->writeIndex;
        to->cachedSum = from->cachedSum;
        to->cachedMean = from->cachedMean;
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
