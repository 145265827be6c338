/*
 * Closes a share of the remaining gap set by elapsed time: about 63 percent when dtSeconds equals
 * tauMs.
 */
#include "framework/ui/Animated.h"

#include <cmath>

namespace varnel
{
bool Animated::advance (float dtSeconds) noexcept
{
    if (current == target)
        return false;

    current += (target - current) * (1.0f - std::exp (-dtSeconds * 1000.0f / tauMs));
    if (std::abs (target - current) <= snapDistance)
        current = target;

    return true;
}
} // namespace varnel
