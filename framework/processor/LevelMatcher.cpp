/*
 * Steers the processed signal's loudness towards the dry signal's. While matching is on, process
 * sums the weighted energy of both signals, closeBlock derives a target gain from the closed
 * blocks, and each sample moves the applied gain a little closer to it. prepare has to come first,
 * because the filters, block length and smoothing depend on the sample rate.
 */
#include "framework/processor/LevelMatcher.h"

#include <cmath>

namespace varnel
{
void LevelMatcher::prepare (double sampleRate) noexcept
{
    designKWeighting (dryWeighting, sampleRate);
    designKWeighting (wetWeighting, sampleRate);
    blockLength = juce::jmax (1, (int) std::round (sampleRate * blockSeconds));
    gain = targetGain = 1.0;
    // At 48 kHz this is 1 - exp(-1/72000), about 1.39e-5 of the remaining distance per sample.
    smoothing = 1.0 - std::exp (-1.0 / (gainTimeConstantSeconds * sampleRate));
    reset();
    gainDb.exchange (0.0f);
}

void LevelMatcher::reset() noexcept
{
    dryWeighting.reset();
    wetWeighting.reset();
    blockCount = 0;
    blockSumDry = blockSumWet = 0.0;
    for (int i = 0; i < windowBlocks; ++i)
        ringDry[i] = ringWet[i] = 0.0;
    ringIndex = 0;
    ringFilled = 0;
}

void LevelMatcher::closeBlock() noexcept
{
    ringDry[ringIndex] = blockSumDry;
    ringWet[ringIndex] = blockSumWet;
    blockSumDry = blockSumWet = 0.0;
    blockCount = 0;
    ringIndex = (ringIndex + 1) % windowBlocks;
    ringFilled = juce::jmin (ringFilled + 1, windowBlocks);

    if (ringFilled < minimumBlocks)
        return;

    double sumDry = 0.0, sumWet = 0.0;
    // reset() rewinds the ring to index 0, so until it wraps the first ringFilled entries are
    // exactly the closed blocks.
    for (int i = 0; i < ringFilled; ++i)
    {
        sumDry += ringDry[i];
        sumWet += ringWet[i];
    }

    const double measured = (double) ringFilled * blockLength;
    // Returning here keeps the last target through silence and keeps zero sums away from the
    // division and logarithm below. NaN fails both comparisons and is caught by the finite check
    // instead.
    if (sumDry / measured < gateMeanSquare || sumWet / measured < gateMeanSquare)
        return;

    // The sums are energies, hence 10 log10: dry at four times the wet energy gives 6.02 dB, which
    // becomes a gain of about 2.
    const auto differenceDb = (float) (10.0 * std::log10 (sumDry / sumWet));
    // A non-finite product output must not poison the gain for good.
    if (! std::isfinite (differenceDb))
        return;

    const auto correctionDb = juce::jlimit (-maxCorrectionDb, maxCorrectionDb, differenceDb);
    targetGain = std::pow (10.0, (double) correctionDb / 20.0);
}

void LevelMatcher::process (const juce::AudioBuffer<float>& dry, juce::AudioBuffer<float>& processed, int numChannels,
                            int numSamples, bool on) noexcept
{
    const int channels = juce::jmax (0, juce::jmin (numChannels, KWeightingFilter::numChannels, dry.getNumChannels(),
                                                    processed.getNumChannels()));

    if (on)
    {
        // Only the off-to-on change clears the analysis, so blocks from before the pause can't
        // enter the new window.
        if (! active)
        {
            reset();
            active = true;
        }
    }
    else
    {
        active = false;
        targetGain = 1.0;
        // After switching off, the gain keeps gliding towards 1 to avoid a step; once within the
        // tolerance it snaps to exactly 1 and later blocks pass unscaled.
        if (std::abs (gain - 1.0) < settledTolerance)
        {
            gain = 1.0;
            gainDb.exchange (0.0f);
            return;
        }
    }

    const float* dryData[KWeightingFilter::numChannels] {};
    float* wetData[KWeightingFilter::numChannels] {};
    for (int ch = 0; ch < channels; ++ch)
    {
        dryData[ch] = dry.getReadPointer (ch);
        wetData[ch] = processed.getWritePointer (ch);
    }

    for (int i = 0; i < numSamples; ++i)
    {
        if (active)
        {
            double sumDry = 0.0, sumWet = 0.0;
            for (int ch = 0; ch < channels; ++ch)
            {
                const auto d = dryWeighting.processSample (ch, (double) dryData[ch][i]);
                // The wet sample is measured before the gain is applied below, so the correction
                // never feeds back into its own measurement.
                const auto w = wetWeighting.processSample (ch, (double) wetData[ch][i]);
                sumDry += d * d;
                sumWet += w * w;
            }

            blockSumDry += sumDry;
            blockSumWet += sumWet;
            if (++blockCount >= blockLength)
                closeBlock();
        }

        gain += (targetGain - gain) * smoothing;
        for (int ch = 0; ch < channels; ++ch)
            wetData[ch][i] *= (float) gain;
    }

    gainDb.exchange ((float) (20.0 * std::log10 (gain)));
}
} // namespace varnel
