#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace varnel
{
/** The component property that holds a component's help text, shown by the footer bar. */
inline const juce::Identifier helpProperty { "varnelHelp" };

/** Sets a component's help text: the "varnelHelp" property and, with the same text, its
    accessibility description. Message thread only. */
void setHelp (juce::Component& component, const juce::String& text);

/** The help text of `component` or of its nearest ancestor that has one; empty when none has.
    Message thread only. */
juce::String findHelp (const juce::Component* component);
} // namespace varnel
