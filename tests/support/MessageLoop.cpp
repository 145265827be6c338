/*
 * Waits by polling: a condition is tested first, so one that already holds returns at once, and
 * between tests the thread either runs the message loop for a slice or just yields. Time is
 * checked only between tests.
 */
#include "tests/support/MessageLoop.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <thread>

namespace halvex::test
{
namespace
{
    constexpr int pumpSliceMs = 10;
    constexpr double hangGuardMs = 60000.0;
} // namespace

void pumpMessages (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

bool pumpMessagesUntil (const std::function<bool()>& condition)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() - start > hangGuardMs)
            return false;
        pumpMessages (pumpSliceMs);
    }
    return true;
}

bool yieldUntil (const std::function<bool()>& condition)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() - start > hangGuardMs)
            return false;
        std::this_thread::yield();
    }
    return true;
}

void runPostedMessages()
{
    // Shared with the callback because the wait can give up first; a late message then still
    // writes to a live flag.
    auto arrived = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([arrived] { *arrived = true; });
    pumpMessagesUntil ([&] { return arrived->load(); });
}
} // namespace halvex::test
