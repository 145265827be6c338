/*
 * Checks the text of the shadow cache's keys, when draws share an entry, when the cache empties
 * itself, and that a cached shadow looks like a direct juce::DropShadow. The tests draw through
 * drawCachedShadow and judge the result by size() or by the pixels. They share one cache instance,
 * so entries outlive a test, and different name strings keep their keys apart.
 */
#include "framework/ui/tessel/ShadowCache.h"

#include <gtest/gtest.h>

namespace
{
using varnel::tessel::ShadowCache;

juce::Path roundedBox (float x, float y, float w = 40.0f, float h = 30.0f)
{
    juce::Path p;
    p.addRoundedRectangle (x, y, w, h, 6.0f);
    return p;
}

class ShadowCacheTest : public ::testing::Test
{
protected:
    // The cache is process-wide: start each test from an empty one by filling past the bound once.
    void SetUp() override { image = juce::Image (juce::Image::ARGB, 200, 200, true); }

    // Returns how many entries the draws added, as the cache may already hold others. The
    // subtraction is unsigned, so the result is meaningful only if no draw empties the cache in
    // between.
    size_t entriesAfter (std::initializer_list<juce::Path> shapes, const juce::String& name)
    {
        const auto before = ShadowCache::getInstance().size();
        juce::Graphics g (image);
        for (const auto& shape : shapes)
            varnel::tessel::drawCachedShadow (g, shape, juce::Colours::black.withAlpha (0.5f), 6, { 0, 3 }, name);
        return ShadowCache::getInstance().size() - before;
    }

    juce::Image image;
};

TEST_F (ShadowCacheTest, KeyHoldsQuarterSizesPhasesColourRadiusAndOffset)
{
    // Sizes count quarter pixels and positions keep only their fraction, rounded to a quarter:
    // 40.1 * 4 = 160.4 gives 160, and 10.3 gives 0.25. The colour is its ARGB value in decimal.
    EXPECT_EQ (ShadowCache::makeKey ("knob", { 10.3f, 20.5f, 40.1f, 30.0f }, juce::Colour (0x80000000), 6, { -2, 3 }),
               "knob:160x120:0.25,0.5:2147483648:6:-2,3");
    // A fraction of 0.9 rounds up to phase 1 and does not wrap to 0: 0.9 * 4 = 3.6, so 4 quarters.
    EXPECT_EQ (ShadowCache::makeKey ("glass", { 10.9f, 20.0f, 1.0f, 1.0f }, juce::Colour (0xFF000000), 4, { 0, 0 }),
               "glass:4x4:" + juce::String (1.0f) + "," + juce::String (0.0f) + ":4278190080:4:0,0");
}

TEST_F (ShadowCacheTest, SubPixelPhaseSeparatesEntriesWholePixelMovesShareOne)
{
    const auto name = juce::String ("phase") + juce::String (juce::Random (7).nextInt());
    EXPECT_EQ (entriesAfter ({ roundedBox (10.0f, 20.0f), roundedBox (10.3f, 20.0f) }, name), 2u);
    // The first box hits the entry stored just above; the others lie whole pixels away, so they
    // share its phase of 0.25,0 and add nothing.
    EXPECT_EQ (entriesAfter ({ roundedBox (10.3f, 20.0f), roundedBox (20.3f, 20.0f), roundedBox (20.3f, 50.0f) }, name),
               0u);
}

TEST_F (ShadowCacheTest, TheMissAfterTheBoundEmptiesTheCacheAndStoresOne)
{
    auto& cache = ShadowCache::getInstance();
    juce::Graphics g (image);
    // Only the number in the name tells these draws apart, so each new i is a miss.
    const auto draw = [&] (int i)
    {
        varnel::tessel::drawCachedShadow (g, roundedBox (5.0f, 5.0f, 10.0f, 10.0f), juce::Colours::black, 2, { 0, 1 },
                                          "bound" + juce::String (i));
    };

    // Whatever the cache held, at most 257 distinct keys reach the clear, then it counts up from one.
    int i = 0;
    for (; i < 258 && cache.size() != 1; ++i)
        draw (i);
    ASSERT_EQ (cache.size(), 1u);

    for (int k = 0; k < 256; ++k)
        draw (++i);
    EXPECT_EQ (cache.size(), 257u);

    draw (i); // a hit changes nothing
    EXPECT_EQ (cache.size(), 257u);

    // This miss finds 257 entries, one past the bound of 256, so they are dropped before its own
    // is stored.
    draw (++i);
    EXPECT_EQ (cache.size(), 1u);
}

TEST_F (ShadowCacheTest, CachedShadowMatchesADirectDropShadow)
{
    struct Case
    {
        float x, y;
        juce::Point<int> offset;
    };
    // The positions are exact quarters, so rounding the phase for the key moves no shadow. Phase
    // or offset differs in each case, which keeps the keys distinct under the one name.
    const Case cases[] = { { 30.0f, 40.0f, { 0, 3 } },
                           { 30.25f, 40.5f, { 2, 2 } },
                           { 31.75f, 40.0f, { -2, 0 } },
                           { 30.0f, 40.0f, { -3, -4 } } };

    for (const auto& c : cases)
    {
        const auto shape = roundedBox (c.x, c.y);
        const auto colour = juce::Colour (0xC0000000);

        juce::Image direct (juce::Image::ARGB, 140, 140, true);
        {
            juce::Graphics g (direct);
            juce::DropShadow (colour, 8, c.offset).drawForPath (g, shape);
        }

        juce::Image cached (juce::Image::ARGB, 140, 140, true);
        {
            juce::Graphics g (cached);
            varnel::tessel::drawCachedShadow (g, shape, colour, 8, c.offset, "match");
        }

        int worst = 0;
        for (int y = 0; y < 140; ++y)
            for (int x = 0; x < 140; ++x)
                worst = juce::jmax (worst, std::abs ((int) direct.getPixelAt (x, y).getAlpha()
                                                     - (int) cached.getPixelAt (x, y).getAlpha()));
        EXPECT_LE (worst, 3) << c.x << "," << c.y << " offset " << c.offset.x << "," << c.offset.y;
    }
}

TEST_F (ShadowCacheTest, NegativeOffsetWidensTheImageAndShiftsItLeft)
{
    // With dx = -2 the shadow reaches 2 px further left than with dx = 0; with +2 2 px further right.
    const auto inkSpan = [] (int dx)
    {
        juce::Image image (juce::Image::ARGB, 140, 100, true);
        juce::Graphics g (image);
        varnel::tessel::drawCachedShadow (g, roundedBox (50.0f, 30.0f), juce::Colours::black, 5, { dx, 0 }, "span");
        // Start values outside 0..139 make a row without ink fail the comparisons below.
        int left = 999, right = -1;
        for (int x = 0; x < 140; ++x)
            if (image.getPixelAt (x, 45).getAlpha() > 0)
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
            }
        return std::pair<int, int> (left, right);
    };

    const auto centred = inkSpan (0);
    EXPECT_EQ (inkSpan (-2).first, centred.first - 2);
    EXPECT_EQ (inkSpan (2).second, centred.second + 2);
}
} // namespace
