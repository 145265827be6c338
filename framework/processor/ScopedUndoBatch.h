#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace varnel
{
class VarnelProcessor;

/** The processor's undo manager when the tree belongs to a VarnelProcessor, else the tree's own. */
juce::UndoManager* findUndoManager (juce::AudioProcessorValueTreeState& parameters);

/** Groups the gesture-wrapped changes of one framework action (a preset load, an A/B switch)
    into a single undo transaction under the given name, for the lifetime of this object.

    Does nothing when the tree's processor is not a VarnelProcessor or off the message thread.
    Message thread. */
class ScopedUndoBatch
{
public:
    ScopedUndoBatch (juce::AudioProcessorValueTreeState& parameters, const juce::String& transactionName);
    ~ScopedUndoBatch();

private:
    VarnelProcessor* processor = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ScopedUndoBatch)
};
} // namespace varnel
