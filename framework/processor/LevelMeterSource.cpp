/*
 * Folds audio blocks into one peak, sum of squares and sample count per channel, which a later
 * reading takes and resets. Writer and reader share only atomics, so a block may arrive while a
 * reading is under way.
 */
#include "framework/processor/LevelMeterSource.h"

namespace varnel
{
void LevelMeterSource::push (const juce::AudioBuffer<float>& block) noexcept
{
    const auto numSamples = block.getNumSamples();
    if (numSamples <= 0)
        return;

    const auto channels = juce::jmin (block.getNumChannels(), maxChannels);

    for (int ch = 0; ch < channels; ++ch)
    {
        const auto* data = block.getReadPointer (ch);
        float blockPeak = 0.0f;
        float blockSum = 0.0f;

        for (int i = 0; i < numSamples; ++i)
        {
            blockPeak = juce::jmax (blockPeak, std::abs (data[i]));
            blockSum += data[i] * data[i];
        }

        auto previousPeak = peak[(size_t) ch].load();
        // A failed exchange reloads previousPeak, so the loop also ends once the stored peak is at
        // least blockPeak.
        while (blockPeak > previousPeak && ! peak[(size_t) ch].compare_exchange_weak (previousPeak, blockPeak)) {}

        auto previousSum = sumSquares[(size_t) ch].load();
        while (! sumSquares[(size_t) ch].compare_exchange_weak (previousSum, previousSum + blockSum)) {}

        // Added last, while takeChannel() takes it first: a count shows only after its block's
        // peak and sum were added.
        sampleCount[(size_t) ch].fetch_add (numSamples);
    }

    numChannels.store (channels);
}

LevelMeterSource::Reading LevelMeterSource::takeChannel (int channel) noexcept
{
    Reading reading;
    if (channel < 0 || channel >= maxChannels)
        return reading;

    const auto index = (size_t) channel;
    reading.sampleCount = sampleCount[index].exchange (0);
    reading.peak = peak[index].exchange (0.0f);
    reading.sumSquares = sumSquares[index].exchange (0.0f);
    return reading;
}
} // namespace varnel
