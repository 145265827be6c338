// The trace painter draws the same pixels in any number of slabs, and picks slabs by crowding.

#include "product/editor/screen/TracePainter.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
using tarvo::TracePainter;

/** Jagged, steadily limited traces in a narrow band: the case that needs slabs. */
void placeDense (TracePainter& traces, unsigned seed, float jaggedness)
{
    // A fixed seed repeats the same jitter on each run, so the crowding figure cannot drift across
    // a limit between runs.
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> jitter (-0.5f, 0.5f);
    for (int j = 0; j < TracePainter::numPoints; ++j)
    {
        const auto i = (size_t) j;
        traces.x[i] = 44.0f + (float) j * (684.0f / 719.0f) - 0.4f;
        // Point 0 lands at 44 - 0.4 = 43.6 and is raised to the left edge, 44; point 1 lands at
        // about 44.55 and stays.
        traces.x[i] = juce::jlimit (44.0f, 728.0f, traces.x[i]);
        // With jaggedness 1 the heights stay within 6 of 185, 1.5 of 200 and 12.5 of 40, so
        // neighbouring points zigzag inside narrow bands.
        traces.inputY[i] = 185.0f + jaggedness * 12.0f * jitter (rng);
        traces.outputY[i] = 200.0f + jaggedness * 3.0f * jitter (rng);
        traces.reductionY[i] = 40.0f + jaggedness * 25.0f * jitter (rng);
    }
}

juce::Image paint (TracePainter& traces, int slabs, float scale)
{
    // The image is sized in device pixels while the transform keeps the drawing in 732 by 516
    // units: scale 2 gives 1464 by 1032 pixels.
    juce::Image image (juce::Image::RGB, juce::roundToInt (732 * scale), juce::roundToInt (516 * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.fillAll (juce::Colour (0xFF202024));
    traces.paintPeaks (g, slabs, 170.0f, [&] { g.fillAll (juce::Colour (0xFF402040)); }); // stands for the plain layer
    traces.paintReduction (g, slabs, 10.0f,
                           juce::ColourGradient (juce::Colours::white.withAlpha (0.2f), 0.0f, 10.0f,
                                                 juce::Colours::white.withAlpha (0.05f), 0.0f, 77.0f, false));
    return image;
}

// Both images must have the same size, since only the bounds of a are walked. Taking the worst
// channel rather than a mean lets a single wrong pixel show.
int largestDifference (const juce::Image& a, const juce::Image& b)
{
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            largest = juce::jmax (largest, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                  std::abs (p.getBlue() - q.getBlue()));
        }
    return largest;
}
} // namespace

TEST (TracePainter, SlabsDrawTheSamePixelsAsWholeTraces)
{
    for (auto scale : { 1.0f, 2.0f })
    {
        TracePainter traces;
        placeDense (traces, 7, 1.0f);
        // One slab is the reference. The other counts may differ from it by at most 4 of 255
        // levels in a channel, which leaves room for small rounding differences.
        const auto whole = paint (traces, 1, scale);
        for (auto slabs : { 3, 12 })
            EXPECT_LE (largestDifference (whole, paint (traces, slabs, scale)), 4) << slabs << " slabs at " << scale;
    }
}

TEST (TracePainter, DenseJaggedTracesAskForSlabsAndOrdinaryOnesForOne)
{
    TracePainter dense;
    placeDense (dense, 3, 1.0f);
    EXPECT_GT (dense.crowding(), 100.0f);
    EXPECT_GE (TracePainter::slabsFor (dense.crowding(), 1.0f), 2);
    // Doubling the scale must give strictly more slabs, so the count at scale 1 has to stay below
    // the cap of 12.
    EXPECT_GT (TracePainter::slabsFor (dense.crowding(), 2.0f), TracePainter::slabsFor (dense.crowding(), 1.0f));

    // Peaks falling by about a decibel per point after a hit every half second.
    TracePainter ordinary;
    for (int j = 0; j < TracePainter::numPoints; ++j)
    {
        const auto i = (size_t) j;
        ordinary.x[i] = 44.0f + (float) j * 0.95f;
        // Each 60-point cycle starts at 170 and moves 7.6 per point. The output holds 200 for four
        // points and follows the input from the fifth, where 170 + 4 * 7.6 = 200.4.
        ordinary.inputY[i] = 170.0f + 7.6f * (float) (j % 60);
        ordinary.outputY[i] = juce::jmax (200.0f, ordinary.inputY[i]);
        ordinary.reductionY[i] = 10.0f + juce::jmax (0.0f, 40.0f - 8.0f * (float) (j % 60));
    }
    EXPECT_EQ (TracePainter::slabsFor (ordinary.crowding(), 1.0f), 1);

    // The two ends of the range: no crowding still gives one slab, and a huge figure stops at 12.
    EXPECT_EQ (TracePainter::slabsFor (0.0f, 1.0f), 1);
    EXPECT_EQ (TracePainter::slabsFor (1.0e6f, 4.0f), 12);
}
