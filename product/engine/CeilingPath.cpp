/*
 * Scales the audio so that the ceiling sits at 1.0 and keeps a ring of past ceiling gains for the
 * output. process() advances both ramps and the ring once per host sample; measureInputPeaks()
 * then reads the gains it recorded, so it belongs after process() for the same chunk.
 */
#include "product/engine/CeilingPath.h"

#include "product/engine/OversampledPeaks.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace tarvo
{
void CeilingPath::prepare (double sampleRate, int maxBlock, float gain, float ceiling)
{
    const auto rampSteps = (int) std::floor (sampleRate * rampSeconds);
    gainRamp.setSteps (rampSteps);
    gainRamp.setCurrentAndTarget (gain);
    ceilingRamp.setSteps (rampSteps);
    ceilingRamp.setCurrentAndTarget (ceiling);

    const auto block = (size_t) std::max (1, maxBlock);
    ceilingGain.assign (block, 1.0f);
    delayedCeilingGain.assign (block, 1.0f);

    // A power of two strictly above the longest delay plus slack.
    const auto longest = (int) std::ceil (sampleRate * longestDelaySeconds) + delaySlack;
    // The index mask needs a power of two. At 48 kHz the longest delay is 12000 + 1023 = 13023,
    // which gives 16384 entries.
    ring.assign ((size_t) juce::nextPowerOfTwo (longest + 1), ceiling);
    ringWrite = 0;
}

void CeilingPath::reset (float ceiling) noexcept { std::fill (ring.begin(), ring.end(), ceiling); }

void CeilingPath::setTargets (float gain, float ceiling, bool jump) noexcept
{
    if (jump)
    {
        gainRamp.setCurrentAndTarget (gain);
        ceilingRamp.setCurrentAndTarget (ceiling);
        // Comes after the ramps have settled, since it reads the new current value.
        reset (ceilingRamp.getCurrentValue());
        return;
    }

    gainRamp.setTarget (gain);
    ceilingRamp.setTarget (ceiling);
}

void CeilingPath::setDelay (int samples) noexcept { ringDelay = std::clamp (samples, 0, (int) ring.size() - 1); }

void CeilingPath::process (float* const* channels, int numChannels, int n) noexcept
{
    const auto mask = (int) ring.size() - 1;

    for (int i = 0; i < n; ++i)
    {
        const auto ceilingNow = ceilingRamp.getNextValue();
        ceilingGain[(size_t) i] = ceilingNow;
        // Written before the read below, so a delay of 0 returns this sample's own ceiling. The
        // mask wraps negative indices: position 0 with delay 100 reads entry 16284 of 16384.
        ring[(size_t) ringWrite] = ceilingNow;
        delayedCeilingGain[(size_t) i] = ring[(size_t) ((ringWrite - ringDelay) & mask)];
        ringWrite = (ringWrite + 1) & mask;

        // With gain 2 and ceiling 0.5, a sample of 0.25 becomes 1.0, exactly the ceiling.
        const auto scale = gainRamp.getNextValue() / ceilingNow;
        for (int ch = 0; ch < numChannels; ++ch)
            channels[ch][i] *= scale;
    }
}

void CeilingPath::measureInputPeaks (const float* const* oversampled, int numChannels, int n, int shift,
                                     float* inputPeak) const noexcept
{
    largestPerHostSample (oversampled, numChannels, n, shift, ceilingGain.data(), inputPeak);
}
} // namespace tarvo
