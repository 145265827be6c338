#pragma once

#include "framework/processor/VarnelProcessor.h"

namespace halvex::test
{
/** Stops the processor's millisecond clock, so that its blocks always arrive back to back.
    Block processing measures the wall-clock time between blocks (a long gap counts as a stopped
    transport and resets the engine; a reset shortly after a block is de-clicked): a test that
    processes audio must not change its result when a loaded machine stalls it between two blocks.
    Call before processing starts. */
inline void holdClockStill (varnel::VarnelProcessor& processor)
{
    constexpr juce::uint32 stillTick = 1000;
    processor.millisecondClock.setTickFunction ([] (void*) noexcept { return stillTick; }, nullptr);
}
} // namespace halvex::test
