#pragma once

#include "framework/processor/DelayLine.h"
#include "framework/processor/VarnelProcessor.h"

#include <atomic>

namespace halvex::test
{
/** A product for testing the framework's block processing: a pure delay of `latency` samples
    times `gain`, applying a new latency like a real engine (in prepareDsp and processDsp) and
    answering it when the framework asks. It records how the framework drives it. */
class StubProduct : public varnel::VarnelProcessor
{
public:
    static constexpr int ringLength = 131072;

    explicit StubProduct (BusOptions options = {}) : varnel::VarnelProcessor (makeParameters(), "Stub", {}, options)
    {
        millisecondClock.setTickFunction (&tick, &clockMs);
    }

    static ParameterList makeParameters()
    {
        ParameterList list;
        list.push_back (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "gain", 1 }, "Gain",
                                                                     juce::NormalisableRange<float> (0.0f, 4.0f),
                                                                     1.0f));
        return list;
    }

    juce::AudioProcessorEditor* createEditor() override { return nullptr; }

    void prepareDsp (double, int) override
    {
        ring.setSize (2, ringLength);
        ring.setDelay (latency.load(), 0);
        appliedLatency = latency.load();
    }

    void processDsp (juce::AudioBuffer<float>& buffer, juce::AudioBuffer<float>* sidechain) override
    {
        ++processCalls;
        sawJustReset = isFirstBlockAfterReset();
        if (sidechain != nullptr && sidechain->getNumChannels() > 0 && sidechain->getNumSamples() > 0)
            lastSidechainSample = sidechain->getSample (0, 0);

        const int wanted = latency.load();
        if (wanted != ring.delay)
            ring.setDelay (wanted, 0);
        appliedLatency = wanted;

        const float g = gainParameter().get();
        const int channels = juce::jmin (buffer.getNumChannels(), 2);
        for (int s = 0; s < buffer.getNumSamples(); ++s)
        {
            for (int ch = 0; ch < channels; ++ch)
            {
                ring.write (ch, buffer.getSample (ch, s));
                buffer.setSample (ch, s, g * ring.read (ch));
            }
            ring.advance();
        }
    }

    void resetDsp() override
    {
        ++resetCalls;
        ring.clear();
    }

    void processBypassedDsp (juce::AudioBuffer<float>&) override { ++bypassedCalls; }

    int getDspLatencySamples() override { return latency.load(); }
    int getAppliedDspLatencySamples() override { return appliedLatency; }

    juce::AudioParameterFloat& gainParameter()
    {
        return *dynamic_cast<juce::AudioParameterFloat*> (parameters.getParameter ("gain"));
    }

    void setGain (float g) { gainParameter().setValueNotifyingHost (gainParameter().convertTo0to1 (g)); }

    void setBypass (bool on) { bypassParameter->setValueNotifyingHost (on ? 1.0f : 0.0f); }

    // Views of the framework's block-processing state.
    const varnel::DelayLine& dryLine() const { return dryDelay; }
    int reportedLatency() const { return currentLatency; }

    std::atomic<int> latency { 0 };
    juce::uint32 clockMs = 1000; ///< the framework's millisecond clock; tests step it by hand
    int processCalls = 0;
    int bypassedCalls = 0;
    int resetCalls = 0;
    bool sawJustReset = false;
    float lastSidechainSample = 0.0f;

private:
    static juce::uint32 tick (void* context) noexcept { return *static_cast<juce::uint32*> (context); }

    varnel::DelayLine ring;
    int appliedLatency = -1;
};

/** A play head that reports a playing transport at a position the test sets. */
struct TestPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        info.setTimeInSamples (samplePosition);
        return info;
    }

    bool playing = true;
    juce::int64 samplePosition = 0;
};
} // namespace halvex::test
