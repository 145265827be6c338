#pragma once

#include "framework/ui/tessel/GlassDropdown.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace varnel::tessel
{
/** Binds a GlassDropdown to a choice parameter: the dropdown shows the current choice, lists every
    choice in its menu (the current one ticked), writes a choice as one complete gesture and carries
    the help text of the current choice. The dropdown's hooks point at this attachment, so it must
    live while the dropdown is in use; its destructor empties the hooks it set.

    Pass no undo manager when the parameter belongs to a varnel::VarnelProcessor: its gesture
    listener records the undo steps, and a second transaction from here would split them.
    Message thread only. */
class ChoiceAttachment
{
public:
    /** Fills the dropdown's hooks, sets its title to the parameter's name (at most 32 characters) and
        shows the current value. `helpTexts` has one text per choice and may be shorter or empty. */
    ChoiceAttachment (GlassDropdown& dropdown, juce::AudioParameterChoice& parameter, juce::UndoManager* undoManager,
                      const juce::StringArray& helpTexts);
    ~ChoiceAttachment();

    /** Writes choice `index` (clamped to the choices) as one complete gesture, also when it is the
        current choice, so a host sees the user's touch. */
    void choose (int index);

private:
    void valueChanged();

    juce::Component::SafePointer<GlassDropdown> dropdown;
    juce::AudioParameterChoice* parameter;
    juce::StringArray helpTexts;
    juce::ParameterAttachment attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChoiceAttachment)
};
} // namespace varnel::tessel
