#include "product/engine/LoudnessMeter.h"

#include "product/engine/Float4.h"
#include "product/engine/TruePeakTables.h"

#include <algorithm>
#include <cmath>

namespace tarvo
{
namespace
{
    constexpr double subBlockSeconds = 0.1;
    constexpr double silentPower = 1e-12;
    constexpr double loudnessOffsetDb = -0.691; // BS.1770: 1 kHz sine at 0 dBFS on one channel reads -3.01 LUFS
    constexpr float absoluteGateLufs = -70.0f;
    constexpr float binsPerLu = 10.0f;
    constexpr float integratedRelativeGateLu = 10.0f;
    constexpr float rangeRelativeGateLu = 20.0f;
    constexpr double rangeLowPercentile = 0.1;
    constexpr double rangeHighPercentile = 0.95;
    // Samples per true-peak group: one bound check decides whether a whole group can raise the peak.
    constexpr int truePeakGroup = 16;
    // Widens the bound past the rounding of a 16-term float sum (about 16 ulp) with a wide margin.
    constexpr double truePeakBoundMargin = 1.0 + 1e-5;
} // namespace

//==============================================================================
void LoudnessMeter::Histogram::clear() noexcept
{
    counts.fill (0);
    powerSums.fill (0.0);
}

int LoudnessMeter::Histogram::binOf (float loudness) noexcept
{
    const auto bin = (int) ((loudness - absoluteGateLufs) * binsPerLu);
    return std::clamp (bin, 0, histogramBins - 1);
}

int LoudnessMeter::Histogram::firstBinAtOrAbove (float loudness) noexcept
{
    // Whole bins only: a bin counts when its lower edge is at or above the gate.
    const auto bin = (int) std::ceil ((loudness - absoluteGateLufs) * binsPerLu);
    return std::clamp (bin, 0, histogramBins - 1);
}

void LoudnessMeter::Histogram::add (float loudness, double power) noexcept
{
    const auto bin = (size_t) binOf (loudness);
    counts[bin] += 1;
    powerSums[bin] += power;
}

LoudnessMeter::Histogram::Sum LoudnessMeter::Histogram::sumFrom (int firstBin) const noexcept
{
    Sum sum;
    for (int b = juce::jmax (0, firstBin); b < histogramBins; ++b)
    {
        sum.count += counts[(size_t) b];
        sum.power += powerSums[(size_t) b];
    }
    return sum;
}

//==============================================================================
LoudnessMeter::LoudnessMeter()
{
    const auto taps = designSinc4x(); // tap q of phase p at 4 q + p

    for (int p = 0; p < truePeakPhases; ++p)
        for (int q = 0; q < truePeakTaps; ++q)
        {
            truePeakTable[(size_t) (p * truePeakTaps + q)] = taps[(size_t) (truePeakPhases * q + p)];
            truePeakTableByTap[(size_t) (truePeakPhases * q + p)] = taps[(size_t) (truePeakPhases * q + p)];
        }

    for (int p = 0; p < truePeakPhases; ++p)
    {
        auto sum = 0.0;
        for (int q = 0; q < truePeakTaps; ++q)
            sum += std::abs ((double) truePeakTable[(size_t) (p * truePeakTaps + q)]);
        truePeakGainBound = std::max (truePeakGainBound, sum * truePeakBoundMargin);
    }
}

double LoudnessMeter::loudnessOf (double meanPower) noexcept
{
    return meanPower > silentPower ? 10.0 * std::log10 (meanPower) + loudnessOffsetDb : (double) noMeasurement;
}

void LoudnessMeter::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    varnel::designKWeighting (kWeighting, sampleRate);
    subBlockLength = std::max (std::int32_t { 1 }, (std::int32_t) std::lround (sampleRate * subBlockSeconds));
    reset();
}

void LoudnessMeter::reset() noexcept
{
    kWeighting.reset();
    samplesInSubBlock = 0;
    subBlockSum = 0.0;
    subBlockRing.fill (0.0);
    ringPos = 0;
    closedSubBlocks = 0;
    momentaryHistogram.clear();
    shortTermHistogram.clear();

    for (auto& ring : truePeakRing)
        ring.fill (0.0f);
    truePeakPos.fill (0);
    truePeakMax = 0.0f;

    truePeakMaxDb.exchange (noMeasurement);
    momentaryLufs.exchange (noMeasurement);
    shortTermLufs.exchange (noMeasurement);
    integratedLufs.exchange (noMeasurement);
    loudnessRangeLu.exchange (0.0f);
    resetRequested.exchange (0);
    truePeakResetRequested.exchange (0);
}

void LoudnessMeter::process (const juce::AudioBuffer<float>& chunk) noexcept
{
    if (resetRequested.exchange (0) != 0)
        reset();
    if (truePeakResetRequested.exchange (0) != 0)
        truePeakMax = 0.0f;

    const auto numChannels = chunk.getNumChannels();
    const auto measured = std::min (numChannels, maxChannels);
    const auto numSamples = chunk.getNumSamples();
    // A mono signal counts as the same signal on left and right.
    const auto channelWeight = numChannels == 1 ? 2.0 : 1.0;
    const float* data[maxChannels] {};

    for (int c = 0; c < measured; ++c)
        data[c] = chunk.getReadPointer (c);

    auto peak = truePeakMax;
    for (int c = 0; c < measured; ++c)
        peak = truePeakOfChannel (c, data[c], numSamples, peak);

    for (int i = 0; i < numSamples; ++i)
    {
        double power = 0.0;

        for (int c = 0; c < measured; ++c)
        {
            const auto x = data[c][i];
            const auto y = kWeighting.processSample (c, (double) x);
            power += y * y;
        }

        subBlockSum += power * channelWeight;

        if (++samplesInSubBlock >= subBlockLength)
            closeSubBlock();
    }

    truePeakMax = peak;
    truePeakMaxDb.exchange (varnel::gainToDb (truePeakMax));
}

// Any interpolated value is at most the window's largest |x| times a phase's sum of absolute taps;
// while that bound stays below the running peak, a group of samples only has to enter the ring.
float LoudnessMeter::truePeakOfChannel (int channel, const float* x, int n, float peak) noexcept
{
    auto& ring = truePeakRing[(size_t) channel];
    auto& pos = truePeakPos[(size_t) channel];

    for (int start = 0; start < n; start += truePeakGroup)
    {
        const auto end = std::min (n, start + truePeakGroup);

        // The ring holds the 16 samples before the group, which cover every window reaching back.
        auto largest = 0.0f;
        for (auto v : ring)
            largest = std::max (largest, std::abs (v));
        for (int i = start; i < end; ++i)
            largest = std::max (largest, std::abs (x[i]));

        if ((double) largest * truePeakGainBound < (double) peak)
        {
            for (int i = start; i < end; ++i)
            {
                ring[(size_t) pos] = x[i];
                ring[(size_t) (pos + truePeakTaps)] = x[i];
                pos = (pos + 1) & (truePeakTaps - 1);
            }
            continue;
        }

        if (end - start == truePeakGroup && truePeakOfGroup (channel, x + start, peak))
            continue;

        for (int i = start; i < end; ++i)
            peak = std::max (peak, truePeakSample (channel, x[i]));
    }

    return peak;
}

// A whole group at once where the CPU has AVX-512: sixteen samples side by side, one register per
// phase, each lane summing its taps in the same order as truePeakSample; the largest magnitude of
// a set does not depend on the order it is searched in. Returns false (doing nothing) without it.
#if JUCE_USE_SSE_INTRINSICS && defined(__GNUC__)
__attribute__ ((target ("avx512f"), optimize ("fp-contract=off")))
#endif
bool LoudnessMeter::truePeakOfGroup (int channel, const float* x, float& peak) noexcept
{
#if JUCE_USE_SSE_INTRINSICS && defined(__GNUC__)
    static_assert (truePeakGroup == 16 && truePeakTaps == 16, "one register per phase holds a group");
    if (! cpuHasAvx512())
        return false;

    const auto& ring = truePeakRing[(size_t) channel];
    const auto pos = truePeakPos[(size_t) channel];

    // The 15 samples before the group, oldest first, then the group.
    float window[truePeakTaps - 1 + truePeakGroup];
    std::copy_n (ring.data() + pos + 1, truePeakTaps - 1, window);
    std::copy_n (x, truePeakGroup, window + truePeakTaps - 1);

    const auto signBits = _mm512_set1_epi32 (0x7fffffff);
    auto largest = _mm512_setzero_ps();
    for (int p = 0; p < truePeakPhases; ++p)
    {
        auto sum = _mm512_setzero_ps();
        for (int q = 0; q < truePeakTaps; ++q)
            sum = _mm512_add_ps (sum,
                                 _mm512_mul_ps (_mm512_set1_ps (truePeakTableByTap[(size_t) (truePeakPhases * q + p)]),
                                                _mm512_loadu_ps (window + truePeakTaps - 1 - q)));
        const auto magnitude = _mm512_castsi512_ps (_mm512_and_si512 (_mm512_castps_si512 (sum), signBits));
        largest = _mm512_mask_max_ps (largest, 0xffff, largest, magnitude);
    }
    alignas (64) float values[truePeakGroup];
    _mm512_store_ps (values, largest);
    for (auto v : values)
        peak = std::max (peak, v);

    for (int i = 0; i < truePeakGroup; ++i)
        pushTruePeakSample (channel, x[i]);
    return true;
#else
    juce::ignoreUnused (channel, x, peak);
    return false;
#endif
}

// The ring is written twice, a ring length apart, so that the newest 16 samples always lie in one
// straight run at pos .. pos + 15.
void LoudnessMeter::pushTruePeakSample (int channel, float x) noexcept
{
    auto& ring = truePeakRing[(size_t) channel];
    auto& pos = truePeakPos[(size_t) channel];

    ring[(size_t) pos] = x;
    ring[(size_t) (pos + truePeakTaps)] = x;
    pos = (pos + 1) & (truePeakTaps - 1);
}

float LoudnessMeter::truePeakSample (int channel, float x) noexcept
{
    pushTruePeakSample (channel, x);

    // The 16 newest samples sit at pos .. pos + 15, the newest last. The four phases run side by
    // side, each lane summing its taps in the same order as a scalar loop would.
    const auto& ring = truePeakRing[(size_t) channel];
    const auto* newest = ring.data() + truePeakPos[(size_t) channel] + truePeakTaps - 1;
    auto sums = Float4::expand (0.0f);

    for (int q = 0; q < truePeakTaps; ++q)
        sums = Float4::multiplyAdd (sums, loadFloat4 (truePeakTableByTap.data() + truePeakPhases * q),
                                    Float4::expand (newest[-q]));

    alignas (16) float lanes[truePeakPhases];
    storeFloat4 (lanes, sums);
    auto result = 0.0f;

    for (auto sum : lanes)
        result = std::max (result, std::abs (sum));

    return result;
}

double LoudnessMeter::meanOfLast (int count) const noexcept
{
    if (count <= 0)
        return 0.0;

    double sum = 0.0;
    auto index = ringPos;

    for (int k = 0; k < count; ++k)
    {
        index = index == 0 ? ringSize - 1 : index - 1;
        sum += subBlockRing[(size_t) index];
    }

    return sum / count;
}

void LoudnessMeter::closeSubBlock() noexcept
{
    // Non-finite input would poison the filter state and every later reading: drop it.
    if (! std::isfinite (subBlockSum))
    {
        kWeighting.reset();
        subBlockSum = 0.0;
    }

    subBlockRing[(size_t) ringPos] = subBlockSum / subBlockLength;
    closedSubBlocks += 1;
    subBlockSum = 0.0;
    samplesInSubBlock = 0;
    ringPos = (ringPos + 1) % ringSize;

    const auto momentaryPower = meanOfLast (std::min (momentaryBlocks, closedSubBlocks));
    const auto shortTermPower = meanOfLast (std::min (ringSize, closedSubBlocks));
    const auto haveMomentary = closedSubBlocks >= momentaryBlocks;
    const auto haveShortTerm = closedSubBlocks >= ringSize;

    const auto momentary = haveMomentary ? (float) loudnessOf (momentaryPower) : noMeasurement;
    momentaryLufs.exchange (momentary);
    shortTermLufs.exchange ((float) loudnessOf (haveShortTerm ? shortTermPower : momentaryPower));

    if (haveShortTerm && shortTermPower > silentPower)
    {
        const auto shortTerm = (float) loudnessOf (shortTermPower);

        if (shortTerm > absoluteGateLufs)
        {
            shortTermHistogram.add (shortTerm, shortTermPower);
            updateRange();
        }
    }

    if (haveMomentary && momentary > absoluteGateLufs)
    {
        momentaryHistogram.add (momentary, momentaryPower);
        updateIntegrated();
    }
}

void LoudnessMeter::updateIntegrated() noexcept
{
    const auto all = momentaryHistogram.sumFrom (0);
    if (all.count == 0)
        return;

    const auto gate = (float) loudnessOf (all.power / (double) all.count) - integratedRelativeGateLu;
    const auto gated = momentaryHistogram.sumFrom (Histogram::firstBinAtOrAbove (gate));

    integratedLufs.exchange (gated.count >= 1 ? (float) loudnessOf (gated.power / (double) gated.count)
                                              : noMeasurement);
}

void LoudnessMeter::updateRange() noexcept
{
    const auto& h = shortTermHistogram;
    const auto all = h.sumFrom (0);
    if (all.count == 0)
        return;

    const auto gate = (float) loudnessOf (all.power / (double) all.count) - rangeRelativeGateLu;
    const auto first = Histogram::firstBinAtOrAbove (gate);
    const auto gated = h.sumFrom (first).count;

    if (gated < 2)
        return;

    const auto binCentreLufs = [] (int bin) { return (float) (((double) bin + 0.5) / binsPerLu + absoluteGateLufs); };

    const auto percentileBin = [&] (double fraction)
    {
        const auto threshold = (double) (gated - 1) * fraction;
        std::int64_t running = 0;

        for (int b = first; b < histogramBins; ++b)
        {
            running += h.counts[(size_t) b];
            if ((double) running > threshold)
                return b;
        }
        return histogramBins - 1;
    };

    const auto high = binCentreLufs (percentileBin (rangeHighPercentile));
    const auto low = binCentreLufs (percentileBin (rangeLowPercentile));
    loudnessRangeLu.exchange (std::max (high - low, 0.0f));
}
} // namespace tarvo
