#include "framework/ui/FrameStep.h"

#include <vector>

namespace varnel
{
double FrameStep::next (double nowSeconds) noexcept
{
    const double step =
        lastFrameTime > 0.0 ? juce::jlimit (0.0, longestStepSeconds, nowSeconds - lastFrameTime) : firstFrameSeconds;
    lastFrameTime = nowSeconds;
    return step;
}

bool FramePacer::admit (double nowSeconds) noexcept
{
    const auto since = nowSeconds - lastFrameTime;
    if (lastFrameTime >= 0.0 && since >= 0.0 && since < sameTickSeconds)
        return true; // another callback of the tick just admitted

    if (lastFrameTime >= 0.0 && since >= 0.0 && since < 1.0 / maximumFramesPerSecond - earlySeconds)
        return false;

    lastFrameTime = nowSeconds;
    return true;
}

namespace
{
    /** One pacer per window (its peer), shared by every frame callback in it. */
    FramePacer& pacerFor (const juce::ComponentPeer* peer)
    {
        struct Entry
        {
            const juce::ComponentPeer* peer;
            FramePacer pacer;
        };
        static std::vector<Entry> entries;

        for (auto& e : entries)
            if (e.peer == peer)
                return e.pacer;

        // A closed window's entry may be taken over by the next window (peers come and go
        // with editors); only the live ones matter, and the list stays as long as the most
        // windows that were ever open at once.
        for (auto& e : entries)
            if (! juce::ComponentPeer::isValidPeer (e.peer))
            {
                e = { peer, {} };
                return e.pacer;
            }

        entries.push_back ({ peer, {} });
        return entries.back().pacer;
    }
} // namespace

FrameCallback::FrameCallback (juce::Component& ownerToAnimate, std::function<void (double)> callback)
    : owner (ownerToAnimate), onFrame (std::move (callback)), attachment (&ownerToAnimate, [this] { tick(); })
{}

void FrameCallback::tick()
{
    const auto now = juce::Time::getMillisecondCounterHiRes() * 0.001;
    if (pacerFor (owner.getPeer()).admit (now))
        onFrame (now);
}
} // namespace varnel
