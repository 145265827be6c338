#pragma once

#include <algorithm>
#include <cstring>

namespace tarvo
{
/** Delays a run of samples in place through a power-of-two ring, as block moves.

    The same as, for every sample in turn, writing it at the write position, reading the sample
    `delay` positions back and advancing: the first min(delay, n) outputs come from the ring,
    the rest are the run's own samples `delay` earlier, and the ring keeps the newest samples.
    `scratch` holds at least min(delay, n) floats. The caller advances its write position by n.
    Real-time safe.
*/
inline void delayThroughRing (float* ring, int mask, int writePosition, int delay, float* samples, int n,
                              float* scratch) noexcept
{
    const auto length = mask + 1;

    auto fromRing = [ring, mask, length] (int position, float* destination, int count)
    {
        const auto start = position & mask;
        const auto first = std::min (count, length - start);
        std::memcpy (destination, ring + start, (size_t) first * sizeof (float));
        std::memcpy (destination + first, ring, (size_t) (count - first) * sizeof (float));
    };

    auto intoRing = [ring, mask, length] (int position, const float* source, int count)
    {
        const auto start = position & mask;
        const auto first = std::min (count, length - start);
        std::memcpy (ring + start, source, (size_t) first * sizeof (float));
        std::memcpy (ring, source + first, (size_t) (count - first) * sizeof (float));
    };

    const auto early = std::clamp (delay, 0, n);
    fromRing (writePosition - delay, scratch, early);

    const auto kept = std::min (n, length);
    intoRing (writePosition + n - kept, samples + n - kept, kept);

    if (n > early)
        std::memmove (samples + early, samples, (size_t) (n - early) * sizeof (float));
    std::memcpy (samples, scratch, (size_t) early * sizeof (float));
}
} // namespace tarvo
