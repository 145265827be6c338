#include "product/editor/screen/ScreenHistory.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace tarvo
{
namespace
{
    // The rate timer compares against its period with a little slack, so that a whole number of
    // frames whose steps add up to the period in exact arithmetic also reaches it in doubles.
    constexpr double timerSlack = 1.0e-9;
    constexpr double rateAdjustSeconds = 1.0;
    constexpr double targetBacklog = 2.0; ///< points the display aims to trail the newest by
    constexpr double slowestRateChange = -0.05;
    constexpr double fastestRateChange = 0.1;
} // namespace

int ScreenHistory::drain (MeterFifo& fifo) noexcept
{
    int drained = 0;
    while (drained < MeterFifo::capacity)
    {
        // Straight into the ring, in at most two pieces per pass around it.
        const auto room = juce::jmin (capacity - writeIndex, MeterFifo::capacity - drained);
        const auto read = fifo.pop (ring.data() + writeIndex, room);
        writeIndex = (writeIndex + read) % capacity;
        drained += read;
        received += read;

        if (read < room)
            break;
    }
    return drained;
}

bool ScreenHistory::pace (double dt) noexcept
{
    const auto previous = position;
    const auto advance = position + pointsPerSecond * dt * rate;

    if (received - lag > advance)
        position = received - lag;
    else
        position = juce::jmin (received, advance);

    minBacklog = juce::jmin (minBacklog, received - position);

    rateTimer += dt;
    if (rateTimer >= rateAdjustSeconds - timerSlack)
    {
        rate =
            1.0 + juce::jlimit (slowestRateChange, fastestRateChange, (minBacklog - targetBacklog) / pointsPerSecond);
        minBacklog = lag;
        rateTimer = 0.0;
    }

    return position != previous;
}

const MeterPoint& ScreenHistory::point (std::int64_t n) const noexcept
{
    // Point n is received - 1 - n places behind the newest one.
    const auto behind = juce::jlimit ((std::int64_t) 0, (std::int64_t) capacity - 1, (std::int64_t) received - 1 - n);
    return pointBehind ((int) behind);
}

ScreenHistory::Summary ScreenHistory::summarise (float back, int halfWindow) const noexcept
{
    const auto centre = (int) std::lround (backlog() + back);

    Summary summary;
    for (int k = juce::jmax (0, centre - halfWindow); k <= centre + halfWindow; ++k)
    {
        const auto& p = pointBehind (k);
        summary.inputPeakDb = juce::jmax (summary.inputPeakDb, p.inputPeakDb);
        summary.outputPeakDb = juce::jmax (summary.outputPeakDb, p.outputPeakDb);
        summary.gainReductionDb = juce::jmin (summary.gainReductionDb, p.gainReductionDb);
    }
    summary.shortTermLufs = pointBehind (centre).shortTermLufs;
    return summary;
}
} // namespace tarvo
