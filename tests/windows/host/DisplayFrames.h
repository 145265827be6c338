#pragma once

namespace halvex::test
{
/** Display frames for JUCE's Windows windows where DXGI gives none. JUCE 7.0.5 ticks a window's
    frames (vertical-blank callbacks, and with them the repaints its components asked for) from
    IDXGIOutput::WaitForVBlank; Wine 8 answers that with an error at once, so under Wine nothing
    animates and no asked-for repaint reaches the window. While this lives, WaitForVBlank of every
    DXGI output in the process (the plug-in's among them) waits for the next tick of a 60 Hz clock
    instead. Where WaitForVBlank works it changes nothing. Make it before the windows that should
    animate. */
class ScopedDisplayFrames
{
public:
    ScopedDisplayFrames();
    ~ScopedDisplayFrames();

    /** True when DXGI outputs now wait for frames, their own or these. */
    bool available() const noexcept { return working; }

    ScopedDisplayFrames (const ScopedDisplayFrames&) = delete;
    ScopedDisplayFrames& operator= (const ScopedDisplayFrames&) = delete;

private:
    void** slot = nullptr;
    void* original = nullptr;
    bool working = false;
};
} // namespace halvex::test
