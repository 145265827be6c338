/*
 * Keeps help text in the component's own property set and finds it by climbing the parents; a
 * stored empty text also ends the climb.
 */
#include "framework/ui/Help.h"

namespace varnel
{
void setHelp (juce::Component& component, const juce::String& text)
{
    component.getProperties().set (helpProperty, text);
    component.setDescription (text);
}

juce::String findHelp (const juce::Component* component)
{
    for (auto* c = component; c != nullptr; c = c->getParentComponent())
        if (const auto* help = c->getProperties().getVarPointer (helpProperty))
            return help->toString();

    return {};
}
} // namespace varnel
