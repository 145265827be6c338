#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

namespace varnel
{
/** Level accumulator between the audio thread and the interface, for up to two channels.

    The audio thread adds with push(): peaks by an atomic maximum, sums and counts by atomic
    adds. The reader takes each field with an atomic exchange against 0 (takeChannel), so every
    block is counted by exactly one reading. Real-time safe; never locks or allocates.
*/
class LevelMeterSource
{
public:
    static constexpr int maxChannels = 2;

    /** What one reading took for one channel. */
    struct Reading
    {
        int sampleCount = 0; ///< samples since the last reading; below 1 means no audio arrived
        float peak = 0.0f;   ///< largest magnitude, linear
        float sumSquares = 0.0f;
    };

    /** Adds a block's peak, sum of squares and length. Audio thread. */
    void push (const juce::AudioBuffer<float>& block) noexcept;

    /** Takes one channel's values by atomic exchanges with 0 (count, then peak, then sum). */
    Reading takeChannel (int channel) noexcept;

    std::array<std::atomic<float>, maxChannels> peak {};
    std::array<std::atomic<float>, maxChannels> sumSquares {};
    std::array<std::atomic<int>, maxChannels> sampleCount {};
    std::atomic<int> numChannels { maxChannels };
};
} // namespace varnel
