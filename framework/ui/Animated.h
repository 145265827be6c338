#pragma once

namespace varnel
{
/** A display value that eases exponentially toward its target, advanced once per display
    frame. Message thread only. */
struct Animated
{
    /** Within this distance of the target the value snaps to it and stops moving. */
    static constexpr float snapDistance = 1.0e-4f;

    float current = 0.0f; ///< the value shown now
    float target = 0.0f;  ///< where it is heading
    float tauMs = 50.0f;  ///< time constant in milliseconds

    /** Moves `current` toward `target` over `dtSeconds`. Returns true when it moved (the
        owner repaints), false once it has arrived. */
    bool advance (float dtSeconds) noexcept;

    /** Sets both the target and the current value: a jump with no easing. */
    void snapTo (float value) noexcept
    {
        current = value;
        target = value;
    }
};
} // namespace varnel
