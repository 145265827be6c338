/*
 * Times the full processor with its parameters left at their defaults, for small, medium and large
 * host blocks.
 */
#include "product/engine/TarvoProcessor.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
// The whole processor, as the host drives it, per block at 48 kHz.
void processorBlock (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto blockSize = (int) state.range (0);

    tarvo::TarvoProcessor processor;
    processor.prepareToPlay (48000.0, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        // Processing overwrites the buffer, so each block starts from new noise; this fill is part
        // of the measured time.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, noise (rng));

        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}
} // namespace

BENCHMARK (processorBlock)->Arg (64)->Arg (512)->Arg (2048);
// Defines the program's main, so a benchmark file linked into the same executable must only
// register its benchmarks.
BENCHMARK_MAIN();
