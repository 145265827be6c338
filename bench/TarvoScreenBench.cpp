#include "framework/ui/Palette.h"
#include "product/editor/TarvoScreen.h"
#include "product/engine/TarvoProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace
{
// One display frame of the meter screen with a full history and audio running: the frame step
// (two new points, the readouts) and the paint of what it repaints (the whole screen, less the
// control plate's panel when it lies over the screen) into an image at the given device scale.
// Needs an X display, like every benchmark that builds components (xvfb-run on a server).
void meterScreenFrame (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto scale = (float) state.range (0);
    constexpr int width = 732, height = 516;

    varnel::Accent accent;
    varnel::applySkin (varnel::Skin::blackGlass, accent);

    tarvo::TarvoProcessor processor;
    tarvo::TarvoScreen screen (processor);
    screen.setSize (width, height);

    // In the editor the control plate's panel lies over the screen, and repaints leave it out.
    juce::RectangleList<int> repainted (screen.getLocalBounds());
    if (state.range (2) != 0)
    {
        repainted.subtract (juce::Rectangle<int> (113, 359, 506, 133));
        repainted.subtract (juce::Rectangle<int> (98, 374, 536, 103));
    }

    // Music-like points: a hit every half second into a limiter at -1 dB, peaks decaying with
    // 70 ms (about 1 dB per point), a little jitter, the short-term loudness drifting slowly.
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> jitter (-0.5f, 0.5f);
    int pointIndex = 0;
    const bool dense = state.range (1) != 0;
    const auto nextPoint = [&]
    {
        if (dense)
        {
            // Dense, steadily limited material: the output pressed against the ceiling.
            const auto input = 2.0f + 3.0f * jitter (rng);
            const auto output = -1.0f + 0.4f * jitter (rng);
            ++pointIndex;
            return tarvo::MeterPoint { input, output, output - input, -9.0f + 0.2f * jitter (rng) };
        }
        const auto sinceHit = (float) (pointIndex % 60);
        const auto body = -12.0f + 3.0f * std::sin ((float) pointIndex * 0.01f);
        const auto input = juce::jmax (body, 4.0f - 1.03f * sinceHit) + jitter (rng);
        const auto output = juce::jmin (input, -1.0f);
        const auto shortTerm = -13.0f + 2.0f * std::sin ((float) pointIndex * 0.003f);
        ++pointIndex;
        return tarvo::MeterPoint { input, output, juce::jmin (0.0f, output - input), shortTerm };
    };
    std::uniform_real_distribution<float> level (-30.0f, 0.0f);

    for (int i = 0; i < tarvo::TarvoScreen::historyCapacity; ++i)
        processor.meterFifo.push (nextPoint());

    double now = 1.0;
    juce::Image image (juce::Image::RGB, juce::roundToInt (width * scale), juce::roundToInt (height * scale), false);
    const auto frame = [&]
    {
        processor.meterFifo.push (nextPoint());
        processor.meterFifo.push (nextPoint());
        processor.gainReductionDb = level (rng) * 0.2f;
        processor.loudnessMeter.momentaryLufs = level (rng) * 0.5f - 8.0f;

        now += 1.0 / 60.0;
        screen.onVBlank (now);

        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.reduceClipRegion (repainted);
        screen.paintEntireComponent (g, false);
    };

    for (int i = 0; i < 120; ++i) // the caches are rendered, the display trails by two points
        frame();

    for (auto _ : state)
    {
        frame();
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
}
} // namespace

// Arguments: device scale, dense material (0 or 1), the plate's cut-outs (0 or 1).
BENCHMARK (meterScreenFrame)->ArgsProduct ({ { 1, 2 }, { 0, 1 }, { 1, 0 } })->Unit (benchmark::kMillisecond);
