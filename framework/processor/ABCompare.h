#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace varnel
{
/** The two comparison slots behind the header's A and B chips. The slots and the active index
    are guarded by `lock`, which host state saves take as well. Message thread, except for the
    state block's reads under the lock. */
class ABCompare : public juce::ChangeBroadcaster
{
public:
    explicit ABCompare (juce::AudioProcessorValueTreeState& parameters);

    juce::AudioProcessorValueTreeState* parameters = nullptr;
    std::array<juce::ValueTree, 2> slots;
    int activeSlot = 0;
    juce::CriticalSection lock;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ABCompare)
};
} // namespace varnel
