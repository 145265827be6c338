#include "framework/ui/Palette.h"
#include "framework/ui/tessel/OutputStrip.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <random>

namespace
{
/** Components reach juce::Desktop, which opens an X display; JUCE falls back to ":0.0" when DISPLAY
    is unset, which may be someone else's server. The bench draws into images only: name a display
    that cannot exist, and JUCE runs without one. */
void withoutDisplayUnlessGiven()
{
    if (const auto* display = std::getenv ("DISPLAY"); display == nullptr || *display == 0)
        setenv ("DISPLAY", "none", 1);
}

constexpr int stripWidth = 76;
constexpr int stripHeight = 496;
constexpr double frameSeconds = 1.0 / 60.0;

// One display frame of the output strip with music-like levels arriving: a block of audio reaches
// the level source, the frame step takes it and moves the bars, and the column it asks to repaint is
// painted at range(0) device pixels per pixel. The plate image is rendered before timing starts, as
// it is after the strip's first paint.
void outputStripFrame (benchmark::State& state)
{
    withoutDisplayUnlessGiven();
    juce::ScopedJuceInitialiser_GUI juce;
    varnel::Accent accent {};
    varnel::applySkin (varnel::Skin::blackGlass, accent);

    const auto scale = (float) state.range (0);
    varnel::LevelMeterSource source;
    varnel::tessel::OutputStrip strip (source, {}, "True Peak");
    strip.setSize (stripWidth, stripHeight);

    juce::Image image (juce::Image::ARGB, juce::roundToInt (stripWidth * scale), juce::roundToInt (stripHeight * scale),
                       true);
    const auto paintColumn = [&]
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.reduceClipRegion (strip.getColumnArea());
        strip.paintEntireComponent (g, false);
    };
    paintColumn();

    juce::AudioBuffer<float> block (2, 800);
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> levelDb (-18.0f, -0.5f);
    double now = 1.0;

    for (auto _ : state)
    {
        block.clear();
        block.setSample (0, 100, std::pow (10.0f, levelDb (rng) / 20.0f));
        block.setSample (1, 300, -std::pow (10.0f, levelDb (rng) / 20.0f));
        source.push (block);

        strip.update (now += frameSeconds);
        paintColumn();
        benchmark::DoNotOptimize (image.getPixelAt (0, 0));
    }
}
BENCHMARK (outputStripFrame)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);

// A frame in which nothing drawn changes (silence after the bars have gone): the frame step alone.
void outputStripIdleFrame (benchmark::State& state)
{
    withoutDisplayUnlessGiven();
    juce::ScopedJuceInitialiser_GUI juce;
    varnel::LevelMeterSource source;
    varnel::tessel::OutputStrip strip (source, {}, "True Peak");
    strip.setSize (stripWidth, stripHeight);
    double now = 1.0;

    for (auto _ : state)
    {
        strip.update (now += frameSeconds);
        benchmark::DoNotOptimize (strip.getChannel (0).bar);
    }
}
BENCHMARK (outputStripIdleFrame)->Unit (benchmark::kMicrosecond);
} // namespace
