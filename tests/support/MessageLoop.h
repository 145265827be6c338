#pragma once

#include <functional>

namespace halvex::test
{
/** Lets the message loop run for a while (timers, repaints, X events). Message thread. */
void pumpMessages (int milliseconds);

/** Lets the message loop run until condition() holds, checked between short runs of the loop: as
    long as that takes on a loaded machine, so that no test depends on how soon a timer fires or a
    window appears. Only a hang guard far beyond any healthy wait ends it early; then it returns
    false, so that a broken test fails instead of hanging. Message thread. */
bool pumpMessagesUntil (const std::function<bool()>& condition);
} // namespace halvex::test
