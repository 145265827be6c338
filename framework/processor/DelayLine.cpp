/*
 * Sizes, clears and retargets the ring that the header's read and advance step through. setDelay
 * jumps, starts a fade that advance counts down, or parks a request for advance to start later.
 */
#include "framework/processor/DelayLine.h"

namespace varnel
{
void DelayLine::setSize (int numChannels, int ringLength)
{
    jassert (ringLength > 0 && juce::isPowerOfTwo (ringLength));
    length = ringLength;
    buffer.setSize (juce::jmax (1, numChannels), length, false, false, true);
    // A resize keeps the old flag; force the zeroing so the new rings start silent.
    buffer.setNotClear();
    clear();
    delay = juce::jlimit (0, length - 1, delay);
}

void DelayLine::clear() noexcept
{
    if (! buffer.hasBeenCleared())
        buffer.clear();

    writeIndex = 0;
    fadeRemaining = 0;
    fadeLength = 0;
    pendingDelay = -1;
}

void DelayLine::setDelay (int newDelay, int fadeSamples) noexcept
{
    const int clamped = juce::jlimit (0, length - 1, newDelay);

    if (fadeRemaining > 0)
    {
        // The latest request wins, and naming the delay already being faded to cancels a parked
        // one: during a fade from 100 to 200, asking for 300 and then 200 leaves -1.
        pendingDelay = clamped == delay ? -1 : clamped;
        return;
    }

    if (clamped == delay)
        return;

    if (fadeSamples > 0)
    {
        previousDelay = delay;
        fadeRemaining = fadeLength = fadeSamples;
        delay = clamped;
    }
    else
    {
        delay = clamped;
        fadeRemaining = 0;
        pendingDelay = -1;
    }
}
} // namespace varnel
