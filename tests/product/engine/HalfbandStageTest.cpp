/*
 * Tests a filter stage that doubles the sample rate with interpolate and halves it again with
 * decimate, using half-band filters. The designed coefficients are checked first, then both
 * directions are compared with a plain convolution over the full filters. The calls go in the
 * order design, prepare, then pairs of interpolate and decimate, where decimate works on the
 * output that interpolate left in the stage. The last test covers copying, because the stage holds
 * pointers into its own buffers.
 */
#include "product/engine/HalfbandStage.h"

#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
std::vector<float> noise (size_t length, unsigned seed) { return halvex::test::seededNoise (length, seed); }

// Plain convolution of x with h (zeros before x).
double convolveAt (const std::vector<float>& h, const std::vector<double>& x, long t)
{
    double sum = 0.0;
    for (long k = 0; k < (long) h.size(); ++k)
        if (t - k >= 0 && t - k < (long) x.size())
            sum += (double) h[(size_t) k] * x[(size_t) (t - k)];
    return sum;
}
} // namespace

TEST (HalfbandStage, DesignsHaveTheExpectedTapCountsAndHalfBandShape)
{
    // The tap counts follow from the half counts as 4 * half + 3: 29 gives 119 and 24 gives 99.
    // The centre tap is then at index 2 * half + 1.
    struct Case
    {
        int stage, upTaps, halfTapsUp, downTaps, halfTapsDown;
    };
    const Case cases[] = {
        { 0, 119, 29, 99, 24 }, { 1, 59, 14, 51, 12 }, { 2, 59, 14, 51, 12 }, { 3, 59, 14, 51, 12 }
    };

    for (const auto& c : cases)
    {
        tarvo::HalfbandStage stage;
        stage.design (c.stage);
        EXPECT_EQ (stage.orderUp, c.upTaps - 1) << c.stage;
        EXPECT_EQ (stage.orderDown, c.downTaps - 1) << c.stage;
        EXPECT_EQ (stage.halfTapsUp, c.halfTapsUp) << c.stage;
        EXPECT_EQ (stage.halfTapsDown, c.halfTapsDown) << c.stage;
        ASSERT_EQ (stage.packedUp.size(), (size_t) c.halfTapsUp + 1);
        ASSERT_EQ (stage.packedDown.size(), (size_t) c.halfTapsDown + 1);

        for (const auto* h : { &stage.coefficientsUp, &stage.coefficientsDown })
        {
            const auto centre = (h->size() - 1) / 2;
            EXPECT_NEAR ((*h)[centre], 0.5f, 1e-6f);
            // In a half-band filter every second tap counted from the centre is zero. The centre
            // index is odd here (59 of 119 taps), so those are the other odd indices.
            for (size_t i = 1; i < h->size(); i += 2)
            {
                if (i != centre)
                {
                    EXPECT_EQ ((*h)[i], 0.0f) << "stage " << c.stage << " tap " << i;
                }
            }
        }

        // The packed array keeps the even taps of the first half only. For 119 taps these are 0,
        // 2, up to 58, just before the centre at 59.
        for (int j = 0; j <= c.halfTapsUp; ++j)
            EXPECT_EQ (stage.packedUp[(size_t) j].get (3), stage.coefficientsUp[(size_t) (2 * j)]);
        EXPECT_EQ (stage.centreDown.get (0), stage.coefficientsDown[(size_t) (2 * c.halfTapsDown + 1)]);
    }
}

TEST (HalfbandStage, PolyphaseLoopsEqualTheFullFiltersForAnyCallLength)
{
    // Call lengths exercise the 16-sample passes, the 4-sample passes and the single-sample tail.
    const auto input = noise (240, 5);
    tarvo::HalfbandStage stage;
    stage.design (1);

    // Reference input for the doubled rate: a zero after each sample, and a factor of 2 to make up
    // for the level those zeros take away.
    std::vector<double> stuffed (2 * input.size(), 0.0);
    for (size_t i = 0; i < input.size(); ++i)
        stuffed[2 * i] = 2.0 * input[i];

    for (int callLength : { 1, 3, 4, 16, 21, 37 })
    {
        // Each call length must start without history, because convolveAt takes everything before
        // the first sample as zero.
        stage.prepare (callLength);
        std::vector<double> up;
        std::vector<float> down;

        for (size_t start = 0; start < input.size(); start += (size_t) callLength)
        {
            const auto n = (int) std::min ((size_t) callLength, input.size() - start);
            // Fills output[1] with 2 * n samples. The decimate call below is given only a
            // destination and filters these samples, so the two calls must stay paired.
            stage.interpolate (1, input.data() + start, n);
            up.insert (up.end(), stage.output[1].begin(), stage.output[1].begin() + 2 * n);

            std::vector<float> chunk (n);
            stage.decimate (1, chunk.data(), n);
            down.insert (down.end(), chunk.begin(), chunk.end());
        }

        for (long t = 0; t < (long) up.size(); ++t)
            ASSERT_NEAR (up[(size_t) t], convolveAt (stage.coefficientsUp, stuffed, t), 1e-5)
                << callLength << " up " << t;

        for (long m = 0; m < (long) down.size(); ++m)
            ASSERT_NEAR (down[(size_t) m], convolveAt (stage.coefficientsDown, up, 2 * m), 1e-5)
                << callLength << " down " << m;
    }
}

TEST (HalfbandStage, CopiesOwnTheirBuffers)
{
    tarvo::HalfbandStage original;
    original.design (2);
    original.prepare (8);

    tarvo::HalfbandStage copy (original);
    tarvo::HalfbandStage assigned;
    assigned = original;

    for (const auto* stage : { &copy, &assigned })
        for (int c = 0; c < tarvo::HalfbandStage::maxChannels; ++c)
        {
            // Copying the pointers member by member would leave them aimed at the original's
            // buffers; both the copy constructor and the assignment have to set them anew.
            EXPECT_EQ (stage->outputPointers[c], stage->output[c].data());
            EXPECT_NE (stage->outputPointers[c], original.outputPointers[c]);
        }
}
