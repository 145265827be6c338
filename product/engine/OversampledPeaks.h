#pragma once

namespace tarvo
{
/** The largest magnitude over the channels and the 2^shift oversampled samples of each host sample
    (the peak between the host samples when shift > 0, the sample peak when it is 0), times the
    host sample's gain when `gains` is not null. Writes n values to `peaks`.

    The meters' common measure: the input after Gain and the output are both read through it, so a
    signal that passes unchanged reads the same on both. Real-time safe.
*/
void largestPerHostSample (const float* const* oversampled, int numChannels, int n, int shift, const float* gains,
                           float* peaks) noexcept;
} // namespace tarvo
