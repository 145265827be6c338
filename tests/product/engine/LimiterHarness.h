#pragma once

#include "product/engine/TarvoProcessor.h"
#include "tests/support/StillClock.h"

#include <algorithm>
#include <vector>

namespace halvex::test
{
/** Audio as [channel][sample]. */
using Signal = std::vector<std::vector<float>>;

/** Sets a parameter by its plain value, as the host does. */
inline void setPlain (tarvo::TarvoProcessor& p, const char* id, float plainValue)
{
    auto* parameter = p.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

/** Runs a signal through the processor in blocks of `blockSize` (the last may be shorter). */
inline Signal process (tarvo::TarvoProcessor& p, const Signal& input, int blockSize)
{
    Signal output = input;
    const auto length = (int) input[0].size();
    const auto channels = (int) input.size();
    juce::MidiBuffer midi;
    for (int start = 0; start < length; start += blockSize)
    {
        const auto n = std::min (blockSize, length - start);
        juce::AudioBuffer<float> buffer (channels, n);
        for (int ch = 0; ch < channels; ++ch)
            buffer.copyFrom (ch, 0, input[(size_t) ch].data() + start, n);
        p.processBlock (buffer, midi);
        for (int ch = 0; ch < channels; ++ch)
            std::copy_n (buffer.getReadPointer (ch), n, output[(size_t) ch].begin() + start);
    }
    return output;
}

/** A processor prepared at a rate and block size with a True Peak setting, its block clock held
    still so that no stall of the machine between blocks counts as a stopped transport. */
struct Engine
{
    explicit Engine (double rate = 48000.0, int block = 512, int truePeak = 2)
    {
        holdClockStill (processor);
        setPlain (processor, "oversampling", (float) truePeak);
        processor.prepareToPlay (rate, block);
    }

    tarvo::TarvoProcessor processor;
};
} // namespace halvex::test
