/*
 * Produces a per-sample gain that fades to silence, stays there and fades back in along a raised
 * cosine. A state and a linear position between 0 and 1 carry the fade across blocks. Once faded,
 * the gain stays at zero until a hold is started, which leads into the fade-in by itself, or the
 * fade-out is abandoned.
 */
#include "product/engine/LatencyFade.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace tarvo
{
void LatencyFade::prepare (double sampleRate) noexcept
{
    step = (float) (1.0 / (sampleRate * fadeSeconds));
    reset();
}

void LatencyFade::reset() noexcept
{
    state = FadeState::running;
    position = 1.0f;
}

bool LatencyFade::canFadeOut() const noexcept
{
    return state == FadeState::running || state == FadeState::fadingOut || state == FadeState::fadingIn;
}

void LatencyFade::abandonFadeOut() noexcept
{
    // The position is kept, so the gain turns round where it stands without a jump.
    if (state == FadeState::fadingOut || state == FadeState::faded)
        state = FadeState::fadingIn;
}

void LatencyFade::holdSilence (int samples) noexcept
{
    if (state == FadeState::faded || state == FadeState::muteHold)
    {
        state = FadeState::muteHold;
        muteCountdown = samples;
    }
}

// At position 0.5 and step 0.125 this gives 4 + 1 = 5; the extra sample leaves room for rounding.
int LatencyFade::samplesUntilSilent() const noexcept { return (int) std::ceil ((double) position / (double) step) + 1; }

void LatencyFade::process (float* gains, int n) noexcept
{
    if (state == FadeState::running)
    {
        std::fill_n (gains, n, 1.0f);
        return;
    }

    for (int i = 0; i < n; ++i)
        gains[i] = advance();
}

float LatencyFade::advance() noexcept
{
    switch (state)
    {
        case FadeState::fadingOut:
            position = std::max (0.0f, position - step);
            if (position <= 0.0f)
                state = FadeState::faded;
            break;
        case FadeState::faded: return 0.0f;
        case FadeState::muteHold:
            // A count of 3 gives three silent samples; zero or less still gives one.
            if (--muteCountdown <= 0)
                state = FadeState::fadingIn;
            return 0.0f;
        case FadeState::fadingIn:
            position = std::min (1.0f, position + step);
            if (position >= 1.0f)
                state = FadeState::running;
            break;
        default: return 1.0f;
    }
    return 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * position);
}
} // namespace tarvo
