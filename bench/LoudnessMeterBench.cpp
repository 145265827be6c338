/*
 * Measures what the loudness meter costs per second of audio, and how that depends on the chunk
 * size. One chunk of noise is made up front and fed repeatedly, so random generation stays outside
 * the timed loop.
 */
#include "product/engine/LoudnessMeter.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace
{
// One second of stereo 48 kHz noise through the meter, in chunks of the given size.
void loudnessMeterSecond (benchmark::State& state)
{
    constexpr int sampleRate = 48000;
    const auto chunkSize = (int) state.range (0);

    auto meter = std::make_unique<tarvo::LoudnessMeter>();
    meter->prepare (sampleRate);

    juce::AudioBuffer<float> chunk (2, chunkSize);
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < chunkSize; ++i)
            chunk.setSample (ch, i, noise (rng));

    for (auto _ : state)
    {
        // The count rounds up to whole chunks: 64 samples take 750 calls, 512 take 94.
        for (int done = 0; done < sampleRate; done += chunkSize)
            meter->process (chunk);
        benchmark::DoNotOptimize (meter->integratedLufs.load());
    }

    state.SetItemsProcessed (state.iterations() * sampleRate);
    state.SetLabel ("per second of stereo 48 kHz audio");
}
} // namespace

BENCHMARK (loudnessMeterSecond)->Arg (64)->Arg (512)->Unit (benchmark::kMillisecond);
