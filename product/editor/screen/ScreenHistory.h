#pragma once

#include "product/editor/screen/TraceRepaints.h"
#include "product/engine/MeterFifo.h"
#include "product/engine/MeterPoint.h"

#include <array>
#include <cstdint>

namespace tarvo
{
/** The meter screen's history: the newest meter points in a fixed ring, and the display position
    that scrolls through them.

    The engine pushes about 120 points per second in bursts of one audio block; every display
    frame drains its queue into the ring (drain) and paces the display position against the number
    of points received (pace), so the picture scrolls steadily, never passes the newest point and
    trails it by at most `lag` points. Once a second the pace rate is nudged from the smallest
    backlog seen, keeping the display about two points behind.

    Positions count points since the screen was built: point n is the n-th received one (from 0),
    and the display position p shows point p - 1 at the plot's right edge.

    Knows nothing of components or painting; times are plain seconds, so tests drive it with
    synthetic steps. Message thread only; allocates nothing after construction. */
class ScreenHistory
{
public:
    static constexpr int visiblePoints = 720;        ///< six seconds at 120 points per second
    static constexpr double pointsPerSecond = 120.0; ///< nominal rate of the engine's points
    static constexpr int lag = 48;                   ///< most points the display may trail by (0.4 s)
    static constexpr int capacity = visiblePoints + lag + 2;

    /** Moves every point waiting in `fifo` into the ring; returns how many. */
    int drain (MeterFifo& fifo) noexcept;

    /** Advances the display position by `dt` seconds at the pace rate, within the received points
        and at most `lag` behind them, and adjusts the rate once a second. Returns whether the
        position moved. */
    bool pace (double dt) noexcept;

    /** The point k places behind the newest received one; beyond the oldest stored, the oldest. */
    const MeterPoint& pointBehind (int k) const noexcept { return view().behind (k); }

    /** Point n (counted from the first received) clamped into what the ring holds. */
    const MeterPoint& point (std::int64_t n) const noexcept;

    /** The ring as TraceRepaints reads it. */
    TraceRepaints::History view() const noexcept
    {
        return { ring.data(), capacity, (writeIndex + capacity - 1) % capacity };
    }

    /** Points the display trails the newest received one by (0 to lag). */
    double backlog() const noexcept { return received - position; }

    /** What the history shows around a place `back` points left of the plot's right edge: the
        highest peaks and the deepest reduction within `halfWindow` points each side, and the
        short-term loudness of the place itself. */
    struct Summary
    {
        float inputPeakDb = MeterPoint::silenceDb;
        float outputPeakDb = MeterPoint::silenceDb;
        float gainReductionDb = 0.0f;
        float shortTermLufs = MeterPoint::silenceDb;
    };
    Summary summarise (float back, int halfWindow) const noexcept;

    double getPointsReceived() const noexcept { return received; }
    double getDisplayPosition() const noexcept { return position; }
    double getPaceRate() const noexcept { return rate; }

private:
    alignas (32) std::array<MeterPoint, capacity> ring;
    int writeIndex = 0;
    double received = 0.0;
    double position = 0.0;
    double rate = 1.0;
    double minBacklog = 1.0e9;
    double rateTimer = 0.0;
};
} // namespace tarvo
