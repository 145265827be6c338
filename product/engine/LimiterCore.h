#pragma once

#include "product/engine/ClipLowpass.h"
#include "product/engine/GainEnvelope.h"
#include "product/engine/Oversampler.h"
#include "product/engine/TruePeakDetector.h"

namespace tarvo
{
/** The limiter's DSP units, owned by the processor through one allocation at construction.

    The main limiter (oversampler, linked and per-channel envelopes at the oversampled rate, the
    clip low-pass) and the catch stage (true-peak detector, linked and per-channel envelopes at
    the host rate). The linked envelope of each stage carries the audio of both channels through
    its delay line; the per-channel envelopes only compute gains.
*/
struct LimiterCore
{
    static constexpr int maxChannels = 2;

    Oversampler oversampler;
    GainEnvelope mainLinked;
    GainEnvelope mainChannel[maxChannels];
    ClipLowpass clipLowpass;
    TruePeakDetector detector;
    GainEnvelope catchLinked;
    GainEnvelope catchChannel[maxChannels];
};
} // namespace tarvo
