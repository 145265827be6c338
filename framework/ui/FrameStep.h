#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace varnel
{
/** The time step between display frames, the same rule for every animated component: 1/60 s
    on the first frame, 0 when the clock ran backwards, at most 0.1 s. Message thread only. */
struct FrameStep
{
    static constexpr double firstFrameSeconds = 1.0 / 60.0;
    static constexpr double longestStepSeconds = 0.1;

    double lastFrameTime = 0.0; ///< time stamp of the previous frame in seconds; 0 before the first

    /** Returns the step to the frame at `nowSeconds` and remembers that frame. */
    double next (double nowSeconds) noexcept;
};

/** Calls `onFrame` with a time stamp in seconds on every display frame while `owner` is on
    screen. JUCE 7's vertical-blank callback carries no time stamp, so the high-resolution
    clock is read in the callback; tests call the owner's frame step with synthetic times
    instead. Message thread only. */
class FrameCallback
{
public:
    FrameCallback (juce::Component& owner, std::function<void (double nowSeconds)> onFrame);

private:
    std::function<void (double)> onFrame;
    juce::VBlankAttachment attachment;

    JUCE_DECLARE_NON_COPYABLE (FrameCallback)
};
} // namespace varnel
