#pragma once

// A meter screen's scrolling traces without the screen: its layout at a device scale, music-like
// heights (a hit every 60 points) and where the display puts point 0.

#include "product/editor/screen/ScrollingTraces.h"

namespace halvex::test::traces
{
constexpr float width = 732.0f, height = 516.0f, plotLeft = 44.0f, plotRight = width - 4.0f;
constexpr float step = (plotRight - plotLeft) / 719.0f;

inline tarvo::ScrollingTraces::Layout layoutAt (float scale)
{
    tarvo::ScrollingTraces::Layout layout;
    layout.deviceScale = scale;
    layout.step = step;
    layout.plotLeft = plotLeft;
    layout.plotRight = plotRight;
    layout.width = width;
    layout.height = height;
    layout.laneTop = 10.0f;
    layout.laneBandTop = 5.0f;
    layout.laneBandBottom = 115.0f;
    layout.peakBandTop = 165.0f;
    layout.outputArea = juce::ColourGradient (juce::Colours::white.withAlpha (0.3f), 0.0f, 192.7f,
                                              juce::Colours::white.withAlpha (0.05f), 0.0f, height, false);
    layout.reductionArea = juce::ColourGradient (juce::Colours::white.withAlpha (0.2f), 0.0f, 10.0f,
                                                 juce::Colours::white.withAlpha (0.05f), 0.0f, 77.0f, false);
    layout.rangeDb = 12.0f;
    layout.backdropWidth = juce::roundToInt (width * scale);
    layout.backdropHeight = juce::roundToInt (height * scale);
    return layout;
}

/** Peaks falling after a hit every 60 points, reduction while they are over the top. */
inline tarvo::ScrollingTraces::Heights heightsOf (std::int64_t n)
{
    const auto sinceHit = (float) ((n % 60 + 60) % 60);
    const auto input = juce::jlimit (170.0f, height, 170.0f + 7.6f * sinceHit);
    return { input, juce::jmax (200.0f, input), 10.0f + juce::jmax (0.0f, 30.0f - 7.6f * sinceHit) };
}

/** Device x of point 0 when the display shows `position` (points) at `scale`. */
inline double pointZero (double position, float scale)
{
    return (double) scale * plotRight - (position - 1.0) * ((double) scale * step);
}
} // namespace halvex::test::traces
