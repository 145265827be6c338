#include "product/engine/TarvoProcessor.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
// The whole limiter as the host drives it: stereo, 48 kHz, 512-sample blocks, +12 dB into a
// -1 dB ceiling, per True Peak setting (first argument) and Style (second). "core%" is the share of
// one core that real-time processing takes: time per block over the block's duration.
void limiterEngineBlock (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int blocksOfNoise = 64;

    tarvo::TarvoProcessor processor;
    auto set = [&] (const char* id, float plain)
    {
        auto* p = processor.parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    };
    set ("oversampling", (float) state.range (0));
    set ("style", (float) state.range (1));
    set ("gain", 12.0f);
    set ("ceiling", -1.0f);
    processor.prepareToPlay (rate, blockSize);

    // Pre-made noise with a little music-like structure, so the loop measures the engine only.
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    juce::AudioBuffer<float> source (2, blockSize * blocksOfNoise);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < source.getNumSamples(); ++i)
            source.setSample (ch, i, noise (rng) * (0.5f + 0.5f * std::sin ((float) i * 0.001f)));

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    int block = 0;
    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, source, ch, block * blockSize, blockSize);
        block = (block + 1) % blocksOfNoise;

        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
    const auto audioSeconds = (double) state.iterations() * blockSize / rate;
    state.counters["core%"] =
        benchmark::Counter (audioSeconds / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (limiterEngineBlock)
    ->ArgNames ({ "truePeak", "style" })
    ->ArgsProduct ({ { 0, 1, 2, 3, 4 }, { 0, 1, 2, 3 } })
    ->Unit (benchmark::kMicrosecond);
