#include "framework/ui/FrameStep.h"

namespace varnel
{
double FrameStep::next (double nowSeconds) noexcept
{
    const double step =
        lastFrameTime > 0.0 ? juce::jlimit (0.0, longestStepSeconds, nowSeconds - lastFrameTime) : firstFrameSeconds;
    lastFrameTime = nowSeconds;
    return step;
}

FrameCallback::FrameCallback (juce::Component& owner, std::function<void (double)> callback)
    : onFrame (std::move (callback)),
      attachment (&owner, [this] { onFrame (juce::Time::getMillisecondCounterHiRes() * 0.001); })
{}
} // namespace varnel
