/*
 * Switches between an installed tick function and the system counter; tick is never left null,
 * because now() calls it without a check.
 */
#include "framework/processor/MillisecondClock.h"

namespace varnel
{
void MillisecondClock::setTickFunction (TickFunction function, void* functionContext) noexcept
{
    jassert (function != nullptr);
    tick = function != nullptr ? function : systemTicks;
    context = functionContext;
}

void MillisecondClock::useSystemCounter() noexcept
{
    tick = systemTicks;
    context = nullptr;
}

juce::uint32 MillisecondClock::systemTicks (void*) noexcept { return juce::Time::getMillisecondCounter(); }
} // namespace varnel
