#pragma once

#include <juce_core/juce_core.h>

namespace varnel
{
/** The millisecond tick count with which block processing measures the time between blocks
    (transport gaps, de-click). Reads juce::Time::getMillisecondCounter() unless a test installs a
    tick function of its own, which lets time be stepped by hand.

    Real-time safe: now() is a plain call through a function pointer. Install a tick function
    before processing starts, never while the audio thread runs.
*/
class MillisecondClock
{
public:
    /** A tick source: returns milliseconds, wrapping like a 32-bit counter. */
    using TickFunction = juce::uint32 (*) (void* context) noexcept;

    /** The current tick count in milliseconds. */
    juce::uint32 now() const noexcept { return tick (context); }

    /** Replaces the tick source; context is handed to it on every call. */
    void setTickFunction (TickFunction function, void* functionContext) noexcept;

    /** Goes back to the system's millisecond counter. */
    void useSystemCounter() noexcept;

private:
    static juce::uint32 systemTicks (void*) noexcept;

    TickFunction tick = systemTicks;
    void* context = nullptr;
};
} // namespace varnel
