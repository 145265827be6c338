#pragma once

#include "framework/processor/Decibels.h"

namespace tarvo
{
/** One point of the meter screen's history, condensed from about 1/120 s of processed audio.
    -120 stands for silence or no value. Plain data, copied across the meter FIFO. */
struct MeterPoint
{
    static constexpr float silenceDb = varnel::floorDb;

    float inputPeakDb = silenceDb;   ///< input peak after Gain, dBFS, decaying with 70 ms
    float outputPeakDb = silenceDb;  ///< output sample peak after dither, dBFS, decaying with 70 ms
    float gainReductionDb = 0.0f;    ///< deepest total gain reduction of the interval, dB (0 or negative)
    float shortTermLufs = silenceDb; ///< highest short-term loudness seen in the interval, LUFS
};
} // namespace tarvo
