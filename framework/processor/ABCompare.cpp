/*
 * Switches the live parameters between two stored snapshots and carries the slots through host
 * state. selectSlot stores the settings being left, applies the target's and then moves the active
 * index; createStateTree and restoreSlots exchange just the index and the inactive slot. The lock
 * covers slot access alone: parameters are applied and listeners notified after it is released.
 */
#include "framework/processor/ABCompare.h"

#include "framework/processor/Snapshot.h"
#include "framework/processor/StateKeys.h"
#include "framework/processor/ScopedUndoBatch.h"

namespace varnel
{
ABCompare::ABCompare (juce::AudioProcessorValueTreeState& parametersToUse) : parameters (&parametersToUse) {}

void ABCompare::selectSlot (int slotIndex)
{
    const auto target = juce::jlimit (0, 1, slotIndex);
    juce::ValueTree settings;

    {
        const juce::ScopedLock scope (lock);
        if (target == activeSlot)
            return;

        slots[(size_t) activeSlot] = captureSnapshot (*parameters);
        if (! slots[(size_t) target].isValid())
            slots[(size_t) target] = slots[(size_t) activeSlot].createCopy();
        // ValueTree assignment shares the underlying data, so a deep copy is needed to apply the
        // settings outside the lock without touching the slot's own tree.
        settings = slots[(size_t) target].createCopy();
    }

    {
        const ScopedUndoBatch batch (*parameters, "A/B switch");
        applySnapshot (*parameters, settings);
    }

    {
        const juce::ScopedLock scope (lock);
        activeSlot = target;
    }

    sendChangeMessage();
}

void ABCompare::copyToOtherSlot()
{
    auto current = captureSnapshot (*parameters);

    {
        const juce::ScopedLock scope (lock);
        slots[(size_t) (1 - activeSlot)] = current;
    }

    sendChangeMessage();
}

void ABCompare::restoreSlots (const juce::ValueTree& abCompareTree)
{
    {
        const juce::ScopedLock scope (lock);
        // Emptying both slots first means a tree of another type leaves slot 0 active with nothing
        // stored.
        slots = {};
        activeSlot = 0;

        if (abCompareTree.hasType (keys::abCompare))
        {
            // Reading through a string accepts a number or text: "1" selects slot 1 and puts the
            // child in slot 0, while 7 is clamped to 1.
            const auto stored = abCompareTree.getProperty (keys::active);
            activeSlot = juce::jlimit (0, 1, stored.isVoid() ? 0 : stored.toString().getIntValue());

            if (abCompareTree.getNumChildren() > 0)
                slots[(size_t) (1 - activeSlot)] = abCompareTree.getChild (0).createCopy();
        }
    }

    sendChangeMessage();
}

juce::ValueTree ABCompare::createStateTree()
{
    juce::ValueTree tree (keys::abCompare);
    juce::ValueTree inactive;
    int active = 0;

    {
        const juce::ScopedLock scope (lock);
        active = activeSlot;
        if (slots[(size_t) (1 - activeSlot)].isValid())
            inactive = slots[(size_t) (1 - activeSlot)].createCopy();
    }

    tree.setProperty (keys::active, active, nullptr);
    if (inactive.isValid())
        tree.appendChild (inactive, nullptr);
    return tree;
}
} // namespace varnel
