#pragma once

#include "framework/processor/Decibels.h"
#include "framework/processor/DelayLine.h"
#include "product/engine/LogTable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace tarvo
{
/** A moving average over a power-of-two ring, with a running double-precision sum.

    The mean of a sum is (float) (sum / length); it is formed with a multiplication by the
    reciprocal wherever that rounds to the same float (everywhere but a hair from a rounding
    boundary, where it divides), so a run costs no division.
    prepare allocates; everything else is real-time safe.
*/
class BoxFilter
{
public:
    /** Allocates a ring of `capacity` samples (a power of two, at least 2). */
    void prepare (int capacity);
    /** Sets the averaging length (clamped to 1 .. capacity - 1) and refills the ring with 1. */
    void setLength (int n) noexcept;
    /** Refills the whole ring with `value`, so the mean restarts at it. */
    void fill (float value) noexcept;
    /** Pushes one sample and returns the mean of the last `length` samples. */
    float process (float x) noexcept;
    /** Replaces each of n samples by the mean of the last `length` samples. */
    void process (float* samples, int n) noexcept;

    /** (float) (sum / length), given inverse = 1.0 / length. */
    static float meanOf (double sum, int length, double inverse) noexcept;

    /** The filter's state in locals for a run of samples: begin() takes it, push() steps it,
        end() puts it back; nothing else may touch the filter in between. */
    struct Cursor
    {
        float* ring;
        int mask;
        int length;
        int writeIndex;
        double sum;
        double inverse;

        float push (float x) noexcept
        {
            sum += (double) x - (double) ring[(writeIndex - length) & mask];
            ring[writeIndex] = x;
            writeIndex = (writeIndex + 1) & mask;
            return meanOf (sum, length, inverse);
        }
    };
    Cursor begin() noexcept { return { ring.data(), mask, length, writeIndex, sum, 1.0 / length }; }
    /** Puts a cursor's state back. */
    void end (const Cursor& cursor) noexcept;

    std::vector<float> ring;
    double sum = 1.0;
    int length = 1;
    int writeIndex = 0;

private:
    int mask = 0;
};

inline float BoxFilter::meanOf (double sum, int length, double inverse) noexcept
{
    // sum * inverse lies within two units in the last place of the rounded quotient, so the two
    // round to the same float unless they are that close to a point halfway between two floats:
    // there (and below the normal float range) divide.
    constexpr std::uint64_t belowFloat = (std::uint64_t { 1 } << 29) - 1;
    constexpr std::uint64_t halfway = std::uint64_t { 1 } << 28;
    constexpr std::uint64_t doubtful = 8;
    constexpr double smallestSafe = 1.0e-37;

    const auto q = sum * inverse;
    std::uint64_t bits;
    std::memcpy (&bits, &q, sizeof (bits));
    if ((bits & belowFloat) - (halfway - doubtful) < 2 * doubtful || std::abs (q) < smallestSafe)
        return (float) (sum / length);
    return (float) q;
}

/** The limiter's gain computer.

    Given, per sample, the level of the signal about to enter the delay line, it returns the
    gain for the sample that leaves it, so that no delayed sample exceeds `target`. A gain ring
    (lag), a sliding-window minimum (the lookahead hold), two cascaded moving averages (the
    attack curve, spanning `window` samples), an instant attack and a one-pole release whose time
    grows with the smoothed depth of reduction.

    Timing: with window w and delay b, the gain needed by a sample written at t0 leaves the ring
    at t0 + b - w, is held until t0 + b, and the averages have fully reached it when that sample
    leaves the owner's delay line, b steps later.

    Glossary: the sliding minimum is the minimum of the gains from minStart to the newest (the
    start moves up to keep at most minWindow of them, never back); it is held as two stacks over
    the ring minValues: the older part [minStart, minFrontEnd) with its minima towards the newest
    in minSuffix, the newer part with its running minimum minBackMin;
    heldMinimum is a gain that a shortened lag skipped and the next step must still honour;
    shrinkCountdown keeps an old, longer hold in force after the window shrinks.

    prepare allocates (message or preparing thread); resize, reset and step are real-time safe and
    O(1) per sample (resize walks at most the gain ring once). Every stored gain is in (0, 1].
*/
class GainEnvelope
{
public:
    GainEnvelope();

    /** Sizes every ring for windows up to maxWindow samples, then resizes to maxWindow / 2 and
        resets. `rate` is the rate the envelope runs at (samples per second). Allocates. */
    void prepare (double rate, int maxWindow, int channels);
    /** Sets the attack window and the delay (both in the envelope's samples) without losing a
        pending reduction. */
    void resize (int newWindow, int newDelay) noexcept;
    /** Clears the signal state: the next step returns 1 for a level at or below the target. */
    void reset() noexcept;
    /** One sample: `level` is the absolute level entering the delay; returns the new gain. */
    float step (float level) noexcept;
    /** n samples at once: gains[i] = step (levels[i]), stage by stage over pieces of the run.
        levels and gains may be the same array. */
    void process (const float* levels, float* gains, int n) noexcept;
    /** The same run without the smoothed depth, for an envelope whose depth factor stays 0 (its
        release time is then `releaseMs` whatever the depth, so the gains are the same);
        `depthDb` stands still. */
    void processWithoutDepth (const float* levels, float* gains, int n) noexcept;

    /** Delays n samples of each channel through `delayLine` and multiplies them by that channel's
        gains (in place, one gain per sample); numChannels at most the delay line's. */
    void delayAndApply (float* const* channels, const float* const* gains, int numChannels, int n) noexcept;

    /** 20 log10 of a gain, at least -120 dB, without the library's logarithm: within 2e-5 dB of
        it (a few units in the last place of the float result). Real-time safe. */
    static float fastDecibels (float gain) noexcept;

    /** The gain in dB (at least -120), for the reduction readout: by fastDecibels(), or by the
        library's logarithm (cached by its linear value) while referenceArithmetic is set. */
    float readoutDb (float gain) noexcept
    {
        return referenceArithmetic ? toDb (gain, readoutKey, readoutValue) : fastDecibels (gain);
    }
    /** Copies the signal state of another envelope of the same size (not the delay line, rate,
        target or release settings). */
    void copyStateFrom (const GainEnvelope& other) noexcept;

    /** The delay that resize last set, or the pending one. */
    int currentDelay() const noexcept;

    static constexpr float minimumDb = varnel::floorDb;

    // Sliding minimum
    std::vector<float> minValues;
    std::vector<float> minSuffix;
    int minCapacity = 0;
    int minWindow = 1;
    std::int64_t minStart = 0;
    std::int64_t minFrontEnd = 0;
    float minBackMin;
    std::int64_t minClock = 0;

    BoxFilter boxA;
    BoxFilter boxB;

    varnel::DelayLine delayLine;

    std::vector<float> gainRing;
    int gainWrite = 0;
    int gainLag = 0;

    float minOutput = 1.0f;
    float heldMinimum = 1.0f;
    int shrinkCountdown = 0;

    double rate = 44100.0;
    int window = 0;

    float target = 1.0f;
    float current = 1.0f;

    float releaseMs = 100.0f;
    float depthFactor = 0.0f;
    float depthDb = 0.0f;
    float depthCoefficient = 0.999f;
    /** When set, the smoothed depth and the readout take the library's logarithm of the gain and
        the depth's stretch of the release time divides by its 3 dB step, as the engine computed
        them before (the reference for tests); otherwise fastDecibels() and a multiplication by
        the reciprocal, which move the release time by less than one part in 10^5 and the gain and
        its readout by less than 1e-4 dB. */
    bool referenceArithmetic = false;
    /** The release time of the last releasing step (ms; NaN until then). */
    float cachedReleaseMs;
    /** The one-pole release coefficient, exp(-1 / (rate x t x 0.001)) in single precision, and
        the range of release times t (ms) that give exactly this coefficient (NaN: none). */
    float releaseCoefficient = 0.0f;
    float releaseRangeLowMs;
    float releaseRangeHighMs;

    float currentKey;
    float currentValue = 0.0f;
    float readoutKey;
    float readoutValue = 0.0f;

    /** Forgets the cached release coefficient (after a rate change). */
    void clearReleaseCache() noexcept;

private:
    struct ReleaseCache
    {
        float coefficient;
        float lowMs;
        float highMs;
    };

    static float toDb (float gain, float& key, float& value) noexcept;
    static ReleaseCache releaseCacheFor (double rate, float releaseTimeMs) noexcept;
    template <bool tracksDepth>
    void run (const float* levels, float* gains, int n) noexcept;
    void laggedGains (const float* levels, float* gains, int n) noexcept;
    void slidingMinimum (float* gains, int n) noexcept;
    void smooth (float* gains, int n) noexcept;
    template <bool tracksDepth>
    void follow (const float* smoothed, float* gains, int n) noexcept;
    template <bool tracksDepth, bool reference>
    void follow (const float* smoothed, float* gains, int n) noexcept;

    static constexpr double msPerSecond = 1000.0;

    static constexpr int pieceLength = 256; // samples per stage pass of a run

    int maxWindowSize = 2;
    std::vector<float> delayScratch; // the first outputs of a delayed run
    int minMask = 0;
    int gainMask = 0;
};

/** A channel's gain under Stereo Link: the linked gain mixed in dB with the channel's own,
    link 1 giving the linked gain alone, link 0 the channel's own. */
inline float linkGains (float linkedGain, float channelGain, float link) noexcept
{
    if (link >= 1.0f)
        return linkedGain;
    if (channelGain == linkedGain && linkedGain > 0.0f && std::isfinite (linkedGain))
        return linkedGain;
    return linkedGain * std::pow (channelGain / linkedGain, 1.0f - link);
}

inline float GainEnvelope::toDb (float gain, float& key, float& value) noexcept
{
    if (gain == key)
        return value;

    key = gain;
    value = varnel::gainToDb (gain);
    return value;
}
inline float GainEnvelope::fastDecibels (float gain) noexcept
{
    // Zero, negatives, denormals and NaN: far below -120 dB, or meaningless.
    if (! (gain >= std::numeric_limits<float>::min()))
        return minimumDb;

    // gain = 2^e m with m in [1, 2); ln m = ln c + ln (1 + r) with c the lower edge of m's table
    // bucket and r = m / c - 1 in [0, 1/64), whose series to r^5 leaves less than 3e-12.
    constexpr std::uint32_t mantissaBits = 0x7fffff, exponentOfOne = 127u << 23;
    constexpr int fractionBits = 23;
    std::uint32_t bits;
    std::memcpy (&bits, &gain, sizeof (bits));
    const auto exponent = (int) (bits >> fractionBits) - 127;
    const auto bucket = (int) ((bits >> (fractionBits - logTableBits)) & (logTableSize - 1));
    const auto mantissaField = (bits & mantissaBits) | exponentOfOne;
    float m;
    std::memcpy (&m, &mantissaField, sizeof (m));

    const auto r = (double) m * logTableInverse[bucket] - 1.0;
    const auto r2 = r * r;
    constexpr double c3 = 1.0 / 3.0, c4 = 1.0 / 4.0, c5 = 1.0 / 5.0;
    const auto series = (r - 0.5 * r2) + r2 * r * (c3 - c4 * r + c5 * r2);

    constexpr double ln2 = 0.69314718055994530942;
    constexpr double decibelsPerNeper = 8.6858896380650365530; // 20 / ln 10
    const auto db = (float) (decibelsPerNeper * ((double) exponent * ln2 + logTableLog[bucket] + series));
    return std::max (minimumDb, db);
}
} // namespace tarvo
