#pragma once

namespace tarvo
{
/** The states of the latency-change fade. */
struct FadeState
{
    enum : int
    {
        running = 0,
        fadingOut = 1,
        faded = 2,
        muteHold = 3,
        fadingIn = 4
    };
};

/** Hides a latency change: a 5 ms raised-cosine fade-out under the old settings, silence for as
    many samples as the new latency, a 5 ms fade-in under the new settings.

    The configuration step starts the fade-out, abandons it when the change is undone and starts
    the hold when it applies the change; per host sample the fade advances and gives the gain.
    Plain state; real-time safe. Audio thread.
*/
class LatencyFade
{
public:
    static constexpr double fadeSeconds = 0.005;

    /** Sets the step for a host rate and restarts. */
    void prepare (double sampleRate) noexcept;
    /** Back to `running` at full gain. */
    void reset() noexcept;

    /** The current FadeState value. */
    int getState() const noexcept { return state; }

    /** Whether a fade-out may start or continue now (running, fading out or fading in). */
    bool canFadeOut() const noexcept;
    /** Starts (or continues) the fade-out. */
    void fadeOut() noexcept { state = FadeState::fadingOut; }
    /** A change undone before it was applied: fade back in from wherever the fade-out got. */
    void abandonFadeOut() noexcept;
    /** After a change was applied: while silent, hold the silence for `samples` more. */
    void holdSilence (int samples) noexcept;

    /** Samples until the fade-out has reached silence, plus the one after. */
    int samplesUntilSilent() const noexcept;

    /** Advances n host samples and writes the output gain of each. */
    void process (float* gains, int n) noexcept;

private:
    float advance() noexcept;

    int state = FadeState::running;
    float position = 1.0f; // 0 (silent) to 1 (full)
    int muteCountdown = 0;
    float step = 1.0f; // position change per host sample
};
} // namespace tarvo
