/*
 * Checks the interpolator's coefficients against a second copy of the published table, typed out
 * below in double precision. One test compares the constant array, another the copy inside
 * TruePeakTables, which is stored in a different order. The remaining test looks only at the
 * published table itself and shows why the other two can ask for exact equality.
 */
#include "product/engine/Bs1770Interpolator.h"
#include "product/engine/TruePeakTables.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// ITU-R BS.1770-4, Annex 2: the 48-tap, 4-phase interpolating filter, phase by phase as published.
constexpr double published[4][12] = {
    { 0.0017089843750, 0.0109863281250, -0.0196533203125, 0.0332031250000, -0.0594482421875, 0.1373291015625,
      0.9721679687500, -0.1022949218750, 0.0476074218750, -0.0266113281250, 0.0148925781250, -0.0083007812500 },
    { -0.0291748046875, 0.0292968750000, -0.0517578125000, 0.0891113281250, -0.1665039062500, 0.4650878906250,
      0.7797851562500, -0.2003173828125, 0.1015625000000, -0.0582275390625, 0.0330810546875, -0.0189208984375 },
    { -0.0189208984375, 0.0330810546875, -0.0582275390625, 0.1015625000000, -0.2003173828125, 0.7797851562500,
      0.4650878906250, -0.1665039062500, 0.0891113281250, -0.0517578125000, 0.0292968750000, -0.0291748046875 },
    { -0.0083007812500, 0.0148925781250, -0.0266113281250, 0.0476074218750, -0.1022949218750, 0.9721679687500,
      0.1373291015625, -0.0594482421875, 0.0332031250000, -0.0196533203125, 0.0109863281250, 0.0017089843750 },
};
} // namespace

TEST (Bs1770Interpolator, EveryCoefficientIsThePublishedValue)
{
    // The loops below use literal 4 and 12, so a change of the table's shape must fail here before
    // they index it.
    static_assert (tarvo::bs1770Phases == 4 && tarvo::bs1770TapsPerPhase == 12);
    for (int p = 0; p < 4; ++p)
        for (int r = 0; r < 12; ++r)
            EXPECT_EQ ((double) tarvo::bs1770Interpolator[p][r], published[p][r]) << "phase " << p << " tap " << r;
}

TEST (Bs1770Interpolator, PublishedValuesAreExactInSinglePrecisionAndMirrorAcrossThePhases)
{
    // The published values are whole multiples of 2^-13, which single precision holds exactly; the
    // last two phases are the first two in reverse.
    for (int p = 0; p < 4; ++p)
        for (int r = 0; r < 12; ++r)
        {
            // Multiplying by 8192, which is 2^13, only shifts the exponent and adds no rounding:
            // 0.001708984375 becomes exactly 14. The largest value, 0.97216796875, becomes 7964,
            // which needs 13 bits of the 24 a float has.
            const auto scaled = published[p][r] * 8192.0;
            EXPECT_EQ (scaled, std::round (scaled)) << "phase " << p << " tap " << r;
            // Phase 0 tap 0 pairs with phase 3 tap 11, and phase 1 tap 0 with phase 2 tap 11.
            EXPECT_EQ (published[p][r], published[3 - p][11 - r]) << "phase " << p << " tap " << r;
        }
}

TEST (Bs1770Interpolator, TheDetectorTableHoldsThePublishedFilterTapByTap)
{
    const auto& tables = tarvo::TruePeakTables::get();
    // The detector table is flat, with the four phases of one tap side by side: phase 2 of tap 3
    // sits at 4 * 3 + 2 = 14. Swapping the two loops' roles in the index would scramble the
    // filter.
    for (int p = 0; p < 4; ++p)
        for (int r = 0; r < 12; ++r)
            EXPECT_EQ ((double) tables.bs1770[(size_t) (4 * r + p)], published[p][r]) << "phase " << p << " tap " << r;
}
