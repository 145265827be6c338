#include "product/engine/MeterFeed.h"

#include "framework/processor/Decibels.h"

#include <algorithm>
#include <cmath>

namespace tarvo
{
void MeterFeed::prepare (double sampleRate) noexcept
{
    decimation = std::max (1, (int) (sampleRate / pointsPerSecond));
    peakDecay = (float) std::exp (-1.0 / (sampleRate * peakDecaySeconds));
    counter = 0;
    inputMax = outputMax = 0.0f;
    reductionMin = 0.0f;
    shortTermMax = MeterPoint::silenceDb;
    heldInput = heldOutput = 0.0f;
}

void MeterFeed::push (const juce::AudioBuffer<float>& chunk, int numChannels, const float* inputPeak,
                      const float* reductionDb, float shortTermLufs, MeterFifo& fifo) noexcept
{
    const auto channels = std::clamp (numChannels, 0, chunk.getNumChannels());
    const auto numSamples = chunk.getNumSamples();

    for (int i = 0; i < numSamples; ++i)
    {
        auto o = 0.0f;
        for (int c = 0; c < channels; ++c)
            o = std::max (o, std::abs (chunk.getReadPointer (c)[i]));

        heldOutput = std::max (peakDecay * heldOutput, o);
        heldInput = std::max (peakDecay * heldInput, std::abs (inputPeak[i]));
        inputMax = std::max (inputMax, heldInput);
        outputMax = std::max (outputMax, heldOutput);
        if (std::abs (reductionDb[i]) > std::abs (reductionMin))
            reductionMin = reductionDb[i];
        shortTermMax = std::max (shortTermMax, shortTermLufs);

        if (++counter >= decimation)
        {
            fifo.push ({ varnel::gainToDb (inputMax), varnel::gainToDb (outputMax), reductionMin, shortTermMax });
            shortTermMax = MeterPoint::silenceDb;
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
    while (held > deepestDb && ! hold.compare_exchange_weak (held, deepestDb, std::memory_order_relaxed)) {}
}
} // namespace tarvo
