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

/** Yields the thread until condition() holds, for waits on other threads that need no message
    loop; the same hang guard as pumpMessagesUntil ends it with false. Any thread. */
bool yieldUntil (const std::function<bool()>& condition);

/** Lets the message loop deliver every message posted so far (MessageManager::callAsync and the
    like), however long that takes: messages arrive in order, so a marker posted now arrives after
    them. Timers are not messages until they fire. Message thread. */
void runPostedMessages();
} // namespace halvex::test
