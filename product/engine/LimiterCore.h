#pragma once

#include "product/engine/CatchStage.h"
#include "product/engine/CeilingPath.h"
#include "product/engine/ClipStage.h"
#include "product/engine/Dither.h"
#include "product/engine/LatencyFade.h"
#include "product/engine/MainLimiter.h"
#include "product/engine/MeterFeed.h"
#include "product/engine/Oversampler.h"

#include <vector>

namespace tarvo
{
/** The limiter's stages in chunk order, owned by the processor through one allocation at
    construction, with the per-sample records that the meter feed reads.

    inputPeak: per host sample, the input level after Gain (linear); reductionDb: per host sample,
    the total gain reduction of the main and catch stages (dB, 0 or negative); fadeGains: the
    latency-change fade's gain per host sample.
*/
struct LimiterCore
{
    CeilingPath ceilingPath;
    Oversampler oversampler;
    ClipStage clipStage;
    MainLimiter mainLimiter;
    CatchStage catchStage;
    LatencyFade fade;
    /** The output: ceiling restore, clamp and dither, with its own juce::Random. */
    Dither output;
    MeterFeed meterFeed;

    std::vector<float> inputPeak;
    std::vector<float> reductionDb;
    std::vector<float> fadeGains;
};
} // namespace tarvo
