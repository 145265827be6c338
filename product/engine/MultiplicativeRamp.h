#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarvo
{
/** A gain that glides geometrically to its target over a fixed number of steps.

    Unlike juce::SmoothedValue (which compares targets with ==), a new target within float
    tolerance of the current one starts no ramp. The last step lands exactly on the target.
    Values are linear gains and must be positive. Real-time safe; one thread.
*/
class MultiplicativeRamp
{
public:
    /** Sets the ramp length in steps (samples); no ramp runs afterwards. */
    void setSteps (int numSteps) noexcept
    {
        steps = numSteps;
        setCurrentAndTarget (target);
    }

    /** Jumps value and target to `value`; no ramp runs. */
    void setCurrentAndTarget (float value) noexcept
    {
        current = target = value;
        countdown = 0;
    }

    /** Starts a ramp to `newTarget`, unless it is approximately the current target. */
    void setTarget (float newTarget) noexcept
    {
        const auto difference = std::abs (newTarget - target);
        const auto scale = std::max (std::abs (newTarget), std::abs (target));
        if (difference <= std::numeric_limits<float>::min()
            || difference <= std::numeric_limits<float>::epsilon() * scale)
            return;

        target = newTarget;
        if (steps <= 0)
        {
            setCurrentAndTarget (newTarget);
            return;
        }

        countdown = steps;
        factor = std::exp ((std::log (std::abs (target)) - std::log (std::abs (current))) / (float) steps);
    }

    /** Advances one step and returns the value. */
    float getNextValue() noexcept
    {
        if (countdown <= 0)
            return target;

        if (--countdown == 0)
            current = target;
        else
            current *= factor;
        return current;
    }

    bool isSmoothing() const noexcept { return countdown > 0; }
    float getCurrentValue() const noexcept { return countdown > 0 ? current : target; }
    float getTargetValue() const noexcept { return target; }

private:
    float current = 1.0f;
    float target = 1.0f;
    float factor = 1.0f;
    int steps = 0;
    int countdown = 0;
};
} // namespace tarvo
