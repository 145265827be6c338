/*
 * Turns finished output chunks into meter points. Each push first measures the output's peak per
 * host sample, then one loop feeds both peak followers, widens the interval's extremes and sends a
 * point to the FIFO when the counter reaches the decimation. Counter, extremes and followers carry
 * over between chunks, so an interval may span several of them. prepare must come first, because
 * the size it gives outputPeak bounds the samples a push handles.
 */
#include "product/engine/MeterFeed.h"

#include "framework/processor/Decibels.h"
#include "product/engine/OversampledPeaks.h"

#include <algorithm>
#include <cmath>

namespace tarvo
{
void MeterFeed::prepare (double sampleRate, int maxBlock)
{
    outputOversampler.prepare (maxBlock);
    outputPeak.assign ((size_t) std::max (1, maxBlock), 0.0f);

    // Truncates: 48000 Hz gives 400 samples per point, 44100 Hz gives 367 rather than 367.5.
    decimation = std::max (1, (int) (sampleRate / pointsPerSecond));
    peakDecay = (float) std::exp (-1.0 / (sampleRate * peakDecaySeconds));
    counter = 0;
    inputMax = outputMax = 0.0f;
    reductionMin = 0.0f;
    shortTermMax = MeterPoint::silenceDb;
    heldInput = heldOutput = 0.0f;
}

void MeterFeed::measureOutputPeaks (const juce::AudioBuffer<float>& chunk, int numChannels, int truePeakIndex) noexcept
{
    const auto n = std::min (chunk.getNumSamples(), (int) outputPeak.size());

    // The oversampler only reads the chunk; the peaks come from its own top-rate buffers.
    outputOversampler.setFactorIndex (truePeakIndex);
    // With factor index 0, upsample returns this very block, so nothing may be written through the
    // result.
    const juce::dsp::AudioBlock<float> output (const_cast<float* const*> (chunk.getArrayOfReadPointers()),
                                               (size_t) numChannels, (size_t) n);
    const auto up = outputOversampler.upsample (output);
    const auto shift = outputOversampler.getFactorIndex();

    const float* top[Oversampler::maxChannels] = {};
    const auto channels = std::min (numChannels, Oversampler::maxChannels);
    for (int c = 0; c < channels; ++c)
        top[c] = up.getChannelPointer ((size_t) c);

    largestPerHostSample (top, channels, n, shift, nullptr, outputPeak.data());
}

void MeterFeed::push (const juce::AudioBuffer<float>& chunk, int numChannels, const float* inputPeak,
                      const float* reductionDb, float shortTermLufs, int truePeakIndex, MeterFifo& fifo) noexcept
{
    const auto channels = std::clamp (numChannels, 0, chunk.getNumChannels());
    const auto numSamples = std::min (chunk.getNumSamples(), (int) outputPeak.size());
    measureOutputPeaks (chunk, channels, truePeakIndex);

    for (int i = 0; i < numSamples; ++i)
    {
        heldOutput = std::max (peakDecay * heldOutput, outputPeak[(size_t) i]);
        heldInput = std::max (peakDecay * heldInput, std::abs (inputPeak[i]));
        inputMax = std::max (inputMax, heldInput);
        outputMax = std::max (outputMax, heldOutput);
        // Compares magnitudes but stores the signed value, so -3 dB replaces -2 dB.
        if (std::abs (reductionDb[i]) > std::abs (reductionMin))
            reductionMin = reductionDb[i];
        shortTermMax = std::max (shortTermMax, shortTermLufs);

        if (++counter >= decimation)
        {
            fifo.push ({ varnel::gainToDb (inputMax), varnel::gainToDb (outputMax), reductionMin, shortTermMax });
            shortTermMax = MeterPoint::silenceDb;
            // The followers are not cleared, so their decay runs on into the next interval.
            inputMax = outputMax = 0.0f;
            reductionMin = 0.0f;
            counter = 0;
        }
    }
}

void MeterFeed::publishGainReduction (float deepestDb, std::atomic<float>& value, std::atomic<float>& hold) noexcept
{
    value.store (deepestDb, std::memory_order_relaxed);

    auto held = hold.load (std::memory_order_relaxed);
    // A failed exchange reloads held, so if the reader has just put 0 there, the loop tries again
    // against 0.
    while (held > deepestDb && ! hold.compare_exchange_weak (held, deepestDb, std::memory_order_relaxed)) {}
}
} // namespace tarvo
