/*
 * Passes meter points through a fixed array in slots handed out by juce::AbstractFifo, whose scope
 * objects advance the indices on destruction, after the points are copied.
 */
#include "product/engine/MeterFifo.h"

namespace tarvo
{
MeterFifo::MeterFifo() { points.fill (MeterPoint {}); }

bool MeterFifo::push (const MeterPoint& point) noexcept
{
    const auto scope = fifo.write (1);
    if (scope.blockSize1 + scope.blockSize2 < 1)
        return false;

    points[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)] = point;
    return true;
}

int MeterFifo::pop (MeterPoint* dest, int maxPoints) noexcept
{
    // A negative maxPoints reads nothing.
    const auto scope = fifo.read (juce::jmax (0, maxPoints));
    scope.forEach ([&] (int index) { *dest++ = points[(size_t) index]; });
    return scope.blockSize1 + scope.blockSize2;
}
} // namespace tarvo
