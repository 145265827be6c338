#pragma once

// Music through a real processor for the editor's end-to-end tests and pictures.

#include "framework/processor/VarnelProcessor.h"
#include "tests/support/BandSignal.h"
#include "tests/support/StillClock.h"

#include <functional>

namespace halvex::test
{
/** Plays the band through a processor at 48 kHz in host blocks of 400 samples, two per display
    frame (1/60 s). Prepares the processor and holds its clock still, so that a slow paint
    between two blocks never counts as a stopped transport. */
class BandPlayer
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 400;
    static constexpr int samplesPerFrame = 800;

    explicit BandPlayer (varnel::VarnelProcessor& processorToFeed) : processor (processorToFeed)
    {
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
        holdClockStill (processor);
    }

    /** Plays `frameCount` display frames of the band, calling `frame` after each one's audio. */
    void play (int frameCount, const std::function<void()>& frame)
    {
        for (int f = 0; f < frameCount; ++f)
        {
            for (int b = 0; b < samplesPerFrame / blockSize; ++b)
            {
                band.fill (buffer);
                processor.processBlock (buffer, midi);
            }
            frame();
        }
    }

private:
    varnel::VarnelProcessor& processor;
    Band band { sampleRate };
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
};
} // namespace halvex::test
