#pragma once

namespace tarvo
{
/** The per-Style constants that the configuration step and every chunk read.

    releaseFactor scales the release time, releaseDepthFactor is how far the release stretches
    with sustained reduction, lookaheadFactor scales the limiter window inside the fixed delay,
    softClip turns the clip stage's clipped share on, catchOffsetDb is how far below the
    ceiling the catch stage aims (dB, positive). Plain values; real-time safe.
*/
struct StyleSettings
{
    float releaseFactor = 1.0f;
    float releaseDepthFactor = 0.8f;
    float lookaheadFactor = 1.0f;
    bool softClip = false;
    float catchOffsetDb = 0.0f;

    /** The settings of a Style index (0 Transparent, 1 Punchy, 2 Loud, 3 Safe); any other index
        gives the neutral set. */
    static StyleSettings forStyle (int styleIndex) noexcept
    {
        switch (styleIndex)
        {
            case 0: return { 1.0f, 0.8f, 1.0f, false, 0.16f };
            case 1: return { 0.5f, 0.3f, 0.6f, false, 0.16f };
            case 2: return { 0.4f, 0.5f, 0.5f, true, 0.25f };
            case 3: return { 2.0f, 1.0f, 1.5f, false, 0.10f };
            default: return {};
        }
    }
};
} // namespace tarvo
