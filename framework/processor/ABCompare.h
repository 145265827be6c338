#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace varnel
{
/** The two comparison slots behind the header's A and B chips.

    A filled slot is a snapshot tree; an invalid tree is an empty slot. The active slot's
    contents are refreshed only when the user switches away from it; until then the live
    parameters stand for it. `slots` and `activeSlot` are guarded by `lock`, which host state
    saves and loads take as well. Slot actions run on the message thread; every change of the
    slots or of the active slot is followed by a change message. */
class ABCompare : public juce::ChangeBroadcaster
{
public:
    explicit ABCompare (juce::AudioProcessorValueTreeState& parameters);

    /** Switches to slot 0 (A) or 1 (B); a slot used for the first time starts from the settings
        being left. Selecting the active slot does nothing. One undo step, "A/B switch". */
    void selectSlot (int slotIndex);
    /** Copies the current settings into the inactive slot; the parameters don't change. */
    void copyToOtherSlot();
    /** Takes the slots from a loaded state's "AB_COMPARE" tree (possibly invalid). Host thread. */
    void restoreSlots (const juce::ValueTree& abCompareTree);
    /** The "AB_COMPARE" tree for a state block: "active" and a copy of the inactive slot when filled.
        Takes the lock; any thread. */
    juce::ValueTree createStateTree();

    juce::AudioProcessorValueTreeState* parameters = nullptr;
    std::array<juce::ValueTree, 2> slots;
    int activeSlot = 0;
    juce::CriticalSection lock;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ABCompare)
};
} // namespace varnel
