#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace halvex::test
{
/** Plays a stereo 1 kHz sine through a processor in host blocks, at a sample peak given in dB
    (48 samples a period reach the crest at 48 kHz); each call continues the wave where the last
    one left it. */
class SinePlayer
{
public:
    SinePlayer (juce::AudioProcessor& processorToFeed, double rate, int samplesPerBlock)
        : processor (processorToFeed), sampleRate (rate), blockSize (samplesPerBlock)
    {}

    /** Plays `seconds` of the sine, rounded to whole blocks. */
    void play (double levelDb, double seconds)
    {
        const auto amplitude = (float) std::pow (10.0, levelDb / 20.0);
        const auto blocks = (int) std::lround (seconds * sampleRate / blockSize);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto x = amplitude
                               * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequencyHz
                                                   * (double) position++ / sampleRate);
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
            }
            processor.processBlock (buffer, midi);
        }
    }

private:
    static constexpr double frequencyHz = 1000.0;

    juce::AudioProcessor& processor;
    double sampleRate;
    int blockSize;
    juce::int64 position = 0;
};
} // namespace halvex::test
