/*
 * Renders plates directly, without a component or cache, and checks the size, repeatability,
 * corner shape and colour of the resulting pixels. The last two tests go below the image to the
 * random generator and the noise grid, where exact states and draw order are compared. Those exact
 * checks matter because a plate is expected to be a pure function of its arguments: a changed or
 * additional draw would alter the surface that a given seed produces.
 */
#include "framework/ui/tessel/PlateRenderer.h"
#include "framework/ui/tessel/PlateTexture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
using varnel::tessel::Finish;
namespace plate = varnel::tessel::plate;

constexpr int panelWidth = 536;
constexpr int panelHeight = 133;
constexpr int controlPlateSeed = 23;

juce::Image renderControlPlate (float scale, Finish finish, int seed = controlPlateSeed, int width = panelWidth,
                                int height = panelHeight)
{
    // Glow centre and corner cut are both derived from the width, so a test that changes only the
    // width also moves these.
    return varnel::tessel::renderPlate (width, height, scale, finish, seed, plate::glowCentreFor (width),
                                        plate::cornerCutFor (width));
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    // Must come first, since the row comparison below uses the size of the first image for both.
    if (a.getBounds() != b.getBounds())
        return false;

    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
    // Compares row by row, and only the bytes that hold pixels, because a row in memory may be
    // longer than its visible part.
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (pa.getLinePointer (y), pb.getLinePointer (y), (size_t) (a.getWidth() * pa.pixelStride)) != 0)
            return false;

    return true;
}

/** The pixel of the image at a point given in design units of the panel. */
juce::Colour pixelAtDesignPoint (const juce::Image& image, float scale, float x, float y)
{
    // Design point (0, 0) is the panel's corner, not the image's, so the bleed is added before
    // scaling. The casts then truncate to the pixel that contains the point.
    const auto pixelsPerUnit = scale * plate::pixelsPerDesignUnit;
    return image.getPixelAt ((int) ((x + plate::bleedUnits) * pixelsPerUnit),
                             (int) ((y + plate::bleedUnits) * pixelsPerUnit));
}

TEST (PlateRenderer, ImageCoversThePanelAndItsBleedAtTheRenderScale)
{
    for (const auto scale : { 2.0f, 2.5f, 3.0f, 3.3f, 4.0f })
    {
        const auto image = renderControlPlate (scale, Finish::purple);
        // At 3.3, for example, the image is 600 * 3.3 = 1980 wide and 197 * 3.3 = 650.1, rounded
        // to 650, high.
        EXPECT_EQ (image.getWidth(), juce::roundToInt ((panelWidth + 64) * scale)) << scale;
        EXPECT_EQ (image.getHeight(), juce::roundToInt ((panelHeight + 64) * scale)) << scale;
        EXPECT_EQ (image.getFormat(), juce::Image::ARGB);
    }

    // A panel with no area still gives a valid image.
    const auto empty = renderControlPlate (2.0f, Finish::black, controlPlateSeed, 0, 0);
    // Only the bleed is left: (0 + 64) * 2 = 128.
    EXPECT_EQ (empty.getWidth(), 128);
    EXPECT_EQ (empty.getHeight(), 128);
}

TEST (PlateRenderer, TheSameArgumentsGiveTheSamePixelsAndAnotherSeedAnotherSurface)
{
    for (const auto finish : { Finish::purple, Finish::black })
    {
        const auto first = renderControlPlate (2.0f, finish);
        const auto second = renderControlPlate (2.0f, finish);
        EXPECT_TRUE (samePixels (first, second));
        EXPECT_FALSE (samePixels (first, renderControlPlate (2.0f, finish, 37)));
    }

    EXPECT_FALSE (samePixels (renderControlPlate (2.0f, Finish::purple), renderControlPlate (2.0f, Finish::black)));
}

TEST (PlateRenderer, CornersAreCutByEighteenUnitsFrom120PixelsWideElseTwelve)
{
    // The switch is inclusive at 120. Exact comparison works because 12 and 18 have exact float
    // values.
    EXPECT_EQ (plate::cornerCutFor (119), 12.0f);
    EXPECT_EQ (plate::cornerCutFor (120), 18.0f);
    EXPECT_EQ (plate::cornerCutFor (536), 18.0f);

    // Design point (14, 2) lies outside an 18-unit cut and inside a 12-unit one; the body is
    // opaque, what lies outside it only shadow.
    constexpr float scale = 2.0f;
    // The panels differ by one pixel in width, just enough to change the cut. Along a diagonal
    // corner the point (14, 2) measures 14 + 2 = 16, which is more than 12 but less than 18.
    const auto narrow = renderControlPlate (scale, Finish::black, controlPlateSeed, 119, 100);
    const auto wide = renderControlPlate (scale, Finish::black, controlPlateSeed, 120, 100);
    EXPECT_EQ (pixelAtDesignPoint (narrow, scale, 14.0f, 2.0f).getAlpha(), 255);
    EXPECT_LT (pixelAtDesignPoint (wide, scale, 14.0f, 2.0f).getAlpha(), 255);

    // Both keep their corner itself clear of the body.
    EXPECT_LT (pixelAtDesignPoint (narrow, scale, 2.0f, 2.0f).getAlpha(), 255);
    EXPECT_LT (pixelAtDesignPoint (wide, scale, 2.0f, 2.0f).getAlpha(), 255);
}

TEST (PlateRenderer, PurpleFaceLeansBlueAndBlackStaysNeutral)
{
    constexpr float scale = 2.0f;
    const auto sampleFace = [&] (Finish finish)
    {
        // Average over a patch at the middle of the face, between the screws.
        const auto image = renderControlPlate (scale, finish);
        double red = 0.0, blue = 0.0;
        // Takes 40 x 40 points one design unit apart, 1600 in all, so that single grains of the
        // texture hardly move the result.
        for (float x = 300.0f; x < 340.0f; x += 1.0f)
            for (float y = 60.0f; y < 100.0f; y += 1.0f)
            {
                const auto c = pixelAtDesignPoint (image, scale, x, y);
                red += c.getRed();
                blue += c.getBlue();
            }
        // The ratio of the sums equals the ratio of the averages, so no count is needed. The lower
        // bound of 1 avoids dividing by zero if the patch has no red at all.
        return blue / juce::jmax (red, 1.0);
    };

    // Purple needs at least 30 percent more blue than red, while black may lean up to 15 percent
    // either way.
    EXPECT_GT (sampleFace (Finish::purple), 1.3);
    EXPECT_NEAR (sampleFace (Finish::black), 1.0, 0.15);
}

TEST (PlateTexture, GeneratorStartsFromTheSeedAndStepsTheCongruence)
{
    // Reference values worked out by hand with 64-bit arithmetic, mod 2^32.
    EXPECT_EQ (varnel::tessel::TextureRandom::forSeed (0).state, 1234567u);
    EXPECT_EQ (varnel::tessel::TextureRandom::forSeed (37).state, 3726077212u);
    EXPECT_EQ (varnel::tessel::TextureRandom::forSeed (-5).state, 3908924946u);

    auto random = varnel::tessel::TextureRandom::forSeed (23);
    EXPECT_EQ (random.state, 923714926u);

    const std::uint32_t states[] = { 848743925u, 18089680u, 4017761263u };
    for (const auto state : states)
    {
        // The state is advanced first and the result is taken from the new state, so the seeded
        // state itself is never returned as a draw.
        const auto u = random.next();
        EXPECT_EQ (random.state, state);
        // The upper 24 bits are divided by 2^24, giving a value from 0 up to but not including 1.
        // A float holds 24 bits exactly, so equality is fair here: 18089680 >> 8 is 70662, or
        // about 0.0042.
        EXPECT_EQ (u, (float) (state >> 8) / 16777216.0f);
    }
}

TEST (PlateTexture, NoiseGridHoldsTwoExtraRowsAndColumnsOfDrawsRowByRow)
{
    auto random = varnel::tessel::TextureRandom::forSeed (23);
    // Copied before the grid is built, because noiseGrid advances the generator it is given.
    auto replay = random;
    const auto grid = varnel::tessel::noiseGrid (random, 100, 41, 20.0f);

    // Cells of 20 units need 100 / 20 = 5 columns and 41 / 20 = 2.05, rounded up to 3, rows. With
    // two extra each way the grid is 7 x 5 = 35 values.
    EXPECT_EQ (grid.columns, 5 + 2);
    EXPECT_EQ (grid.rows, 3 + 2);
    ASSERT_EQ (grid.values.size(), 35u);
    for (const auto value : grid.values)
        EXPECT_EQ (value, replay.next());
    // Equal states show that the grid drew exactly its 35 values and no more; later draws from the
    // same generator depend on that.
    EXPECT_EQ (random.state, replay.state);

    // At a grid corner the sample is that corner's value; halfway it is the plain mean.
    EXPECT_FLOAT_EQ (grid.sample (40.0f, 20.0f), grid.values[1 * 7 + 2]);
    EXPECT_FLOAT_EQ (grid.sample (50.0f, 20.0f), 0.5f * (grid.values[1 * 7 + 2] + grid.values[1 * 7 + 3]));
}
} // namespace
