#include "tests/support/MessageLoop.h"

#include <juce_events/juce_events.h>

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
} // namespace halvex::test
