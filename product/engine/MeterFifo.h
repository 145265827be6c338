#pragma once

#include "product/engine/MeterPoint.h"

#include <juce_core/juce_core.h>

#include <array>

namespace tarvo
{
/** Single-producer, single-consumer queue of meter points from the audio thread (the only
    writer) to the meter screen (the only reader), synchronised by juce::AbstractFifo's atomic
    indices. A full queue drops new points: the writer never blocks and the reader never loses
    the order. Lock-free and allocation-free after construction.

    juce::AbstractFifo keeps one slot free to tell full from empty, so at most capacity - 1
    points wait at once.
*/
class MeterFifo
{
public:
    static constexpr int capacity = 2048;

    /** Every point starts as the fresh point (-120, -120, 0, -120). */
    MeterFifo();

    /** Writer side (audio thread): stores the point when there is room; returns false when the
        queue is full and the point was dropped. Real-time safe. */
    bool push (const MeterPoint& point) noexcept;

    /** Reader side (message thread): moves up to maxPoints of the oldest points into dest and
        returns how many were read. Real-time safe. */
    int pop (MeterPoint* dest, int maxPoints) noexcept;

    /** Points waiting to be read (a snapshot; the writer may add more at any time). */
    int getNumReady() const noexcept { return fifo.getNumReady(); }

    juce::AbstractFifo fifo { capacity };
    std::array<MeterPoint, capacity> points;

private:
    JUCE_DECLARE_NON_COPYABLE (MeterFifo)
};
} // namespace tarvo
