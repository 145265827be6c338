#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tarvo
{
/** Appends the points of a trace (x rising) to a path, leaving out the inner points of every run
    of equal heights: such a run becomes one straight segment from its first to its last point, so
    a change is drawn where it happened and flat stretches cost two vertices. The path looks the
    same as one through every point (the points left out lie on the segment). Message thread;
    appending to a path that kept its storage does not allocate. */
class TraceBuilder
{
public:
    explicit TraceBuilder (juce::Path& target) noexcept : path (target) {}

    /** Adds a point: continues the current sub-path, or starts one after a lift. */
    void add (float x, float y);

    /** Ends the current sub-path (a gap in the trace); the next point starts a new one. */
    void lift();

    /** Writes the last point of a pending run; call before the path is used or extended. */
    void finish();

private:
    juce::Path& path;
    bool penDown = false;
    bool runPending = false; ///< a point of the current run is held back
    float heldX = 0.0f;
    float lastY = 0.0f;
};
} // namespace tarvo
