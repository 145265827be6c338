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

/** Which of a window's vertical-blank ticks are drawn: never more than `maximumFramesPerSecond`.
    JUCE 7 on Linux ticks from a timer at the display's rate, or at 100 Hz when the display
    reports none (as most X servers do); no display shows that many, so every second tick is
    drawn there. Every callback of one tick gets the same answer (they arrive within
    `sameTickSeconds`), so all animated components of a window repaint in the same frames and
    the window paints once per frame. Times in seconds, any monotonic clock. */
struct FramePacer
{
    static constexpr double maximumFramesPerSecond = 60.0;
    /** A tick that comes this much early still counts: timers jitter. */
    static constexpr double earlySeconds = 0.004;
    static constexpr double sameTickSeconds = 0.002;

    double lastFrameTime = -1.0; ///< the tick of the last frame; negative before the first

    /** Whether the tick at `nowSeconds` is a frame; remembers it when it is. */
    bool admit (double nowSeconds) noexcept;
};

/** Calls `onFrame` with a time stamp in seconds on the display frames while `owner` is on
    screen: the vertical-blank ticks that the owner's window's FramePacer admits. JUCE 7's
    vertical-blank callback carries no time stamp, so the high-resolution clock is read in the
    callback; tests call the owner's frame step with synthetic times instead. Message thread
    only. */
class FrameCallback
{
public:
    FrameCallback (juce::Component& owner, std::function<void (double nowSeconds)> onFrame);

private:
    void tick();

    juce::Component& owner;
    std::function<void (double)> onFrame;
    juce::VBlankAttachment attachment;

    JUCE_DECLARE_NON_COPYABLE (FrameCallback)
};
} // namespace varnel
