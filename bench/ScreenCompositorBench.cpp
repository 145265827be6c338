#include "product/editor/screen/ScreenCompositor.h"
#include "tests/product/editor/screen/TraceLayouts.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
using namespace halvex::test::traces;

/** A frame's region as music paints it: blocks of 16 units across the plot, each over the rows its
    jagged peaks span (about a third of the peak band), the lane's top rows, in a window's image. */
juce::RectangleList<int> musicRegion()
{
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> top (170.0f, 300.0f), depth (40.0f, 160.0f);
    juce::RectangleList<int> region;
    for (auto x = plotLeft - 5.0f; x < width; x += 16.0f)
    {
        const auto y = top (rng);
        region.add (juce::Rectangle<float> (x, y, 16.0f, depth (rng)).getSmallestIntegerContainer());
        region.add (juce::Rectangle<float> (x, 5.0f, 16.0f, 20.0f).getSmallestIntegerContainer());
    }
    return region;
}

// One frame of the meter screen's composition at range(0) device pixels per unit, into a window's
// image (the screen offset in it, as in the editor), over a region like a frame of music's. With
// range(1), the caches are filled with other data before each frame, as the rest of a frame and
// other programs leave them.
void screenCompositorFrame (benchmark::State& state)
{
    const auto scale = (float) state.range (0);
    const auto layout = layoutAt (scale);
    tarvo::ScrollingTraces traces (heightsOf);
    traces.setLayout (layout);
    traces.update (pointZero (1500.0, scale), 1499);

    juce::Image backdrop (juce::Image::ARGB, layout.backdropWidth, layout.backdropHeight, true,
                          juce::SoftwareImageType());
    backdrop.clear (backdrop.getBounds(), juce::Colours::black);
    tarvo::PremultipliedRows ceiling;
    const auto ceilingArea = (juce::Rectangle<float> (44.0f, 180.0f, 680.0f, 30.0f) * scale).toNearestInt();
    ceiling.setSize (ceilingArea.getWidth(), ceilingArea.getHeight());

    tarvo::ScreenCompositor::Layers layers;
    layers.backdrop = &backdrop;
    layers.traces = &traces;
    layers.ceiling = &ceiling;
    layers.ceilingArea = ceilingArea;

    juce::Image window (juce::Image::ARGB, juce::roundToInt (820 * scale), juce::roundToInt (600 * scale), true,
                        juce::SoftwareImageType());
    const auto region = musicRegion();
    juce::Component screen;
    tarvo::ScreenCompositor compositor;
    std::vector<char> other ((size_t) 64 << 20);

    for (auto _ : state)
    {
        if (state.range (1) != 0)
        {
            state.PauseTiming();
            for (size_t i = 0; i < other.size(); i += 64)
                other[i] = (char) i;
            state.ResumeTiming();
        }

        juce::Graphics g (window);
        g.setOrigin ({ 0, juce::roundToInt (52 * scale) });
        g.addTransform (juce::AffineTransform::scale (scale));
        g.reduceClipRegion (region);
        compositor.paint (g, screen, scale, layers);
        benchmark::DoNotOptimize (window.getPixelAt (100, 300));
    }
}
} // namespace

// Arguments: device scale, caches filled with other data before each frame (0 or 1).
BENCHMARK (screenCompositorFrame)->ArgsProduct ({ { 1, 2 }, { 0, 1 } })->Unit (benchmark::kMicrosecond);
