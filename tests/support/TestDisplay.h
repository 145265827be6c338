#pragma once

namespace halvex::test
{
/** Points HOME (and the XDG folders) at a fresh temporary folder for this process, so that
    no test reads or writes a real user's presets, settings or trash. */
void useTemporaryHome();

/** Makes sure an X display exists: when DISPLAY is unset, starts a private Xvfb for this
    process (stopped at exit) and points DISPLAY at it. Also creates the window-manager atoms
    that JUCE expects on a bare server. */
void ensureDisplay();
} // namespace halvex::test
