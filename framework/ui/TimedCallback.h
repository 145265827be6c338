#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace varnel
{
/** A timer that runs a function: JUCE 7 has no TimedCallback of its own. The callback runs on the
    message thread; start, stop and destroy it there too. */
class TimedCallback : private juce::Timer
{
public:
    explicit TimedCallback (std::function<void()> callbackToRun = {}) : callback (std::move (callbackToRun)) {}
    ~TimedCallback() override { stopTimer(); }

    /** Starts (or restarts) the countdown: the callback runs every `intervalMs` milliseconds. */
    void startTimer (int intervalMs) { juce::Timer::startTimer (intervalMs); }
    /** Starts (or restarts) the countdown at `hz` calls per second. */
    void startTimerHz (int hz) { juce::Timer::startTimerHz (hz); }
    /** Stops the timer; a callback that is due does not run. */
    void stopTimer() noexcept { juce::Timer::stopTimer(); }
    /** True while the timer counts down. */
    bool isTimerRunning() const noexcept { return juce::Timer::isTimerRunning(); }
    /** The interval in milliseconds; 0 while stopped. */
    int getTimerInterval() const noexcept { return juce::Timer::getTimerInterval(); }

    /** The function run on every tick. */
    std::function<void()> callback;

private:
    void timerCallback() override
    {
        if (callback)
            callback();
    }

    JUCE_DECLARE_NON_COPYABLE (TimedCallback)
};
} // namespace varnel
