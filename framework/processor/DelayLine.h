#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace varnel
{
/** A multi-channel power-of-two ring with an integer delay and a raised-cosine crossfade
    whenever the delay changes.

    Per sample frame: write every channel at `writeIndex` (directly on `buffer`, or with write()),
    read() every channel, then advance() once. A delay of 0 reads the sample just written.

    Glossary: `delay` is what read() returns once any fade is over; `previousDelay` is the delay
    being faded out while `fadeRemaining` counts down from `fadeLength`; `pendingDelay` is a
    delay asked for during a fade, started as a fresh fade the moment the running one ends
    (-1: none).

    Threads: setSize() allocates and belongs to preparation; everything else is real-time safe
    and must run on one thread at a time.
*/
class DelayLine
{
public:
    /** Sizes the rings (allocates) and clears them. ringLength must be a power of two. */
    void setSize (int numChannels, int ringLength);

    /** Zeroes the rings (skipped when they are already flagged clear), rewinds the write index and
        drops any fade and pending delay; `delay` is kept. */
    void clear() noexcept;

    /** Asks for a delay of newDelay samples (clamped to 0 .. length - 1), crossfaded over
        fadeSamples samples; fadeSamples <= 0 jumps at once. During a running fade the request is
        only remembered. */
    void setDelay (int newDelay, int fadeSamples) noexcept;

    /** Writes one sample of a channel at the write index. */
    void write (int channel, float sample) noexcept { buffer.getWritePointer (channel)[writeIndex] = sample; }

    /** The delayed sample of a channel at the write index, crossfaded while a fade runs. */
    float read (int channel) const noexcept
    {
        const auto* ring = buffer.getReadPointer (channel);
        const int mask = length - 1;
        const float y = ring[(writeIndex - delay) & mask];
        if (fadeRemaining <= 0)
            return y;

        const float o = ring[(writeIndex - previousDelay) & mask];
        const float g =
            0.5f
            - 0.5f * std::cos (juce::MathConstants<float>::pi * (1.0f - (float) fadeRemaining / (float) fadeLength));
        return o + g * (y - o);
    }

    /** Moves to the next sample frame; call once per frame after all channels were written and read. */
    void advance() noexcept
    {
        writeIndex = (writeIndex + 1) & (length - 1);
        if (fadeRemaining > 0 && --fadeRemaining == 0 && pendingDelay >= 0)
        {
            previousDelay = delay;
            delay = pendingDelay;
            pendingDelay = -1;
            fadeRemaining = fadeLength;
        }
    }

    /** True while a crossfade between two delays runs. */
    bool isFading() const noexcept { return fadeRemaining > 0; }

    juce::AudioBuffer<float> buffer; ///< one ring per channel, `length` samples each
    int length = 1;                  ///< ring length in samples, a power of two
    int writeIndex = 0;
    int delay = 0;         ///< current delay in samples, 0 .. length - 1
    int previousDelay = 0; ///< the delay being faded out
    int fadeRemaining = 0; ///< samples left in the running crossfade; 0: none
    int fadeLength = 0;    ///< length of the running crossfade
    int pendingDelay = -1; ///< delay asked for during a fade; -1: none
};
} // namespace varnel
