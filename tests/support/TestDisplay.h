#pragma once

#include <string>
#include <sys/types.h>

namespace halvex::test
{
/** Points HOME (and the XDG folders) at a fresh temporary folder for this process, so that
    no test reads or writes a real user's presets, settings or trash. */
void useTemporaryHome();

/** A private X server (Xvfb) started by startPrivateDisplay(). */
struct PrivateDisplay
{
    pid_t serverPid = -1; ///< -1: no server could be started
    std::string name;     ///< the DISPLAY value, ":N"
};

/** Starts an Xvfb on a free display number of its own choosing and returns once it accepts
    connections (no time limit: it waits for the server's own word, or for its exit). The server
    is told to end when the calling thread ends, however that happens (exit, abort, a signal), so
    it never outlives the test process; call this on the main thread. Does not touch DISPLAY. */
PrivateDisplay startPrivateDisplay();

/** Makes sure an X display exists: when DISPLAY is unset, starts a private Xvfb for this
    process (stopped at exit, and ended by the kernel when the process dies) and points DISPLAY
    at it. Also creates the window-manager atoms that JUCE expects on a bare server. Main thread. */
void ensureDisplay();

/** True when ensureDisplay started a private Xvfb for this process (DISPLAY was unset), so that
    synthetic input can't disturb anyone else's display. */
bool usesPrivateDisplay();
} // namespace halvex::test
