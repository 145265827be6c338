/*
 * Computes the interpolation coefficients and the bound that lets the detector skip quiet windows.
 * The two sinc tables come from one template that windows a sinc, then scales each phase to unit
 * sum; the BS.1770 table is only reordered. buildTables() then measures the finished tables to get
 * gainBound, so a changed coefficient is reflected in the bound. get() runs this once and hands
 * out the result by const reference.
 */
#include "product/engine/TruePeakTables.h"

#include "product/engine/Bs1770Interpolator.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace tarvo
{
namespace
{
    constexpr double kaiserBeta = 8.0;
    // Enough for the largest argument used, 8: the last term is (4^29 / 29!)^2, about 1e-27, while
    // the sum is about 428.
    constexpr int besselTerms = 29;
    constexpr double sincZeroTolerance = 1e-12;
    // Lifts the bound by 0.1 percent, which leaves room for rounding in the detector's
    // single-precision sums.
    constexpr double gainBoundMargin = 1.001;

    // Modified Bessel function of the first kind, order 0, by its power series.
    double besselI0 (double x)
    {
        double sum = 1.0;
        double term = 1.0;

        for (int k = 1; k <= besselTerms; ++k)
        {
            // term holds (x/2)^k / k! and is squared only when added. For x = 2 the sum runs 1, 2,
            // 2.25 and so on.
            term *= (x / 2.0) / k;
            sum += term * term;
        }

        return sum;
    }

    double sinc (double t)
    {
        // At the centre the formula would be 0 / 0; the limit there is 1.
        if (std::abs (t) < sincZeroTolerance)
            return 1.0;

        const auto x = juce::MathConstants<double>::pi * t;
        return std::sin (x) / x;
    }

    // A Kaiser-windowed sinc of `length` points sampled at 1 / phases, centred on length / 2, split
    // into phases with each phase normalised to unit sum; entry phases * tap + phase.
    template <size_t length>
    std::array<float, length> designPolyphaseSinc (int phases)
    {
        const auto half = (double) length / 2.0;
        std::array<double, length> kernel {};

        for (size_t i = 0; i < length; ++i)
        {
            // For 512 points the offset runs from -256 to 255, so the peak falls exactly on entry
            // 256, which is tap 32 of phase 0.
            const auto offset = (double) i - half;
            const auto ratio = offset / half;
            const auto window =
                besselI0 (kaiserBeta * std::sqrt (std::max (0.0, 1.0 - ratio * ratio))) / besselI0 (kaiserBeta);
            // Dividing by phases turns the offset into input samples. In phase 0 it is a whole
            // number, where the sinc is practically zero except at the centre, so that phase
            // passes the input sample through.
            kernel[i] = sinc (offset / phases) * window;
        }

        std::array<float, length> table {};

        for (int p = 0; p < phases; ++p)
        {
            // Without this scaling the window would give the phases slightly different gains, and
            // a constant input would seem to ripple between samples.
            double sum = 0.0;
            for (size_t i = (size_t) p; i < length; i += (size_t) phases)
                sum += kernel[i];

            for (size_t i = (size_t) p; i < length; i += (size_t) phases)
                table[i] = (float) (kernel[i] / sum);
        }

        return table;
    }

    // The largest output a phase can give for inputs within ±1, reached when each input has the
    // sign of its coefficient. Taps 0.6, 0.6 and -0.2 sum to 1 but can produce 1.4.
    template <typename Table>
    double largestPhaseAbsSum (const Table& table, int phases)
    {
        double largest = 0.0;

        for (int p = 0; p < phases; ++p)
        {
            double sum = 0.0;
            for (size_t i = (size_t) p; i < table.size(); i += (size_t) phases)
                sum += std::abs ((double) table[i]);

            largest = std::max (largest, sum);
        }

        return largest;
    }

    TruePeakTables buildTables()
    {
        TruePeakTables tables;
        tables.sinc8x = designSinc8x();
        tables.sinc4x = designSinc4x();

        // The source is indexed by phase and then tap, while the detector loads the phases of one
        // tap together, so the table is transposed: phase 1 of tap 2 lands at 4 * 2 + 1 = 9.
        for (int r = 0; r < bs1770TapsPerPhase; ++r)
            for (int p = 0; p < bs1770Phases; ++p)
                tables.bs1770[(size_t) (bs1770Phases * r + p)] = bs1770Interpolator[p][r];

        const auto largest = std::max ({ largestPhaseAbsSum (tables.sinc8x, sinc8xPhases),
                                         largestPhaseAbsSum (tables.sinc4x, sinc4xPhases),
                                         largestPhaseAbsSum (tables.bs1770, bs1770Phases) });
        tables.gainBound = gainBoundMargin * largest;
        return tables;
    }
} // namespace

std::array<float, sinc8xPhases * sinc8xTapsPerPhase> designSinc8x()
{
    return designPolyphaseSinc<sinc8xPhases * sinc8xTapsPerPhase> (sinc8xPhases);
}

std::array<float, sinc4xPhases * sinc4xTapsPerPhase> designSinc4x()
{
    return designPolyphaseSinc<sinc4xPhases * sinc4xTapsPerPhase> (sinc4xPhases);
}

const TruePeakTables& TruePeakTables::get()
{
    static const TruePeakTables tables = buildTables();
    return tables;
}
} // namespace tarvo
