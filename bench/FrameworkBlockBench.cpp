/*
 * Times one block of audio through the framework's processBlock in four modes: plain processing,
 * bypass, level match and delta. A minimal processor subclass does almost no signal work itself,
 * so the differences between the runs come mainly from the framework. The mode is chosen before
 * prepareToPlay and stays fixed while the loop runs.
 */
#include "framework/processor/VarnelProcessor.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
// The lightest possible product: a gain with a fixed reported latency, so the benchmark measures
// the framework's own block path.
class GainProduct : public varnel::VarnelProcessor
{
public:
    static constexpr int latency = 64;

    GainProduct() : varnel::VarnelProcessor ({}, "Bench", {}) {}

    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    void prepareDsp (double, int) override {}
    void processDsp (juce::AudioBuffer<float>& buffer, juce::AudioBuffer<float>*) override { buffer.applyGain (0.9f); }
    int getDspLatencySamples() override { return latency; }
};

// The values travel through Arg as the integers 0 to 3 and are cast back in the benchmark, so
// reordering them changes the mode numbers in the reported names.
enum Mode
{
    processed,
    bypassed,
    levelMatch,
    delta
};

// One 512-sample stereo block at 48 kHz through processBlock, in a steady state of each mode.
void frameworkBlock (benchmark::State& state)
{
    // Declared first so that it is destroyed last, after the processor that relies on JUCE being
    // initialised.
    juce::ScopedJuceInitialiser_GUI juce;
    constexpr int blockSize = 512;
    const auto mode = (Mode) state.range (0);

    GainProduct processor;
    processor.bypassParameter->setValueNotifyingHost (mode == bypassed ? 1.0f : 0.0f);
    processor.levelMatchOn = mode == levelMatch;
    processor.deltaOn = mode == delta;
    processor.setRateAndBufferSizeDetails (48000.0, blockSize);
    processor.prepareToPlay (48000.0, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        // The block is processed in place, so it is refilled each time, with the clock stopped to
        // keep the random generator out of the result.
        state.PauseTiming();
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, noise (rng));
        state.ResumeTiming();

        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}
} // namespace

BENCHMARK (frameworkBlock)->ArgName ("mode")->Arg (processed)->Arg (bypassed)->Arg (levelMatch)->Arg (delta);
