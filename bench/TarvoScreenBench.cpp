#include "framework/ui/Palette.h"
#include "product/editor/screen/TarvoScreen.h"
#include "product/engine/TarvoProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace
{
/** Collects the areas the screen asks to repaint, as a window's peer would. */
class RepaintCollector : public juce::CachedComponentImage
{
public:
    explicit RepaintCollector (juce::Component& c) : component (c) {}

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        areas.add (component.getLocalBounds());
        return false;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.add (area);
        return false;
    }
    void releaseResources() override {}

    juce::Component& component;
    juce::RectangleList<int> areas;
};

// One display frame of the meter screen with a full history and audio running: the frame step
// (two new points, the readouts) and the paint of what it asks to repaint (the moving parts, never
// the control plate's panel when it lies over the screen) into an image at the given device scale.
// Needs an X display, like every benchmark that builds components (xvfb-run on a server).
void runMeterScreenFrames (benchmark::State& state, tarvo::TarvoScreen::TraceDrawing drawing)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto scale = (float) state.range (0);
    constexpr int width = 732, height = 516;

    varnel::Accent accent;
    varnel::applySkin (varnel::Skin::blackGlass, accent);

    tarvo::TarvoProcessor processor;
    tarvo::TarvoScreen screen (processor);
    screen.setSize (width, height);
    screen.setVisible (true);
    screen.setTraceDrawing (drawing);

    // In the editor the control plate's panel lies over the screen, and repaints leave it out.
    if (state.range (2) != 0)
        screen.setCutouts ({ juce::Rectangle<int> (113, 359, 506, 133), juce::Rectangle<int> (98, 374, 536, 103) });
    auto* collector = new RepaintCollector (screen);
    screen.setCachedComponentImage (collector);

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
        if (g.reduceClipRegion (collector->areas))
            screen.paintEntireComponent (g, false);
        collector->areas.clear();
    };

    collector->areas.add (screen.getLocalBounds()); // the first paint draws everything
    for (int i = 0; i < 120; ++i)                   // the caches are rendered, the display trails by two points
        frame();

    for (auto _ : state)
    {
        frame();
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
}

/** The screen as it paints: the traces scroll in an image drawn once. */
void meterScreenFrame (benchmark::State& state)
{
    runMeterScreenFrames (state, tarvo::TarvoScreen::TraceDrawing::scrolling);
}

/** The reference it replaced: every trace drawn afresh on every frame. */
void meterScreenFrameFullRedraw (benchmark::State& state)
{
    runMeterScreenFrames (state, tarvo::TarvoScreen::TraceDrawing::fullRedraw);
}
} // namespace

// Arguments: device scale, dense material (0 or 1), the plate's cut-outs (0 or 1).
BENCHMARK (meterScreenFrame)->ArgsProduct ({ { 1, 2 }, { 0, 1 }, { 1, 0 } })->Unit (benchmark::kMillisecond);
BENCHMARK (meterScreenFrameFullRedraw)->ArgsProduct ({ { 1, 2 }, { 0, 1 }, { 1, 0 } })->Unit (benchmark::kMillisecond);
