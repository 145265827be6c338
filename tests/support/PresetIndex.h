#pragma once

#include "framework/processor/PresetManager.h"

namespace halvex::test
{
/** The index of the first preset entry named `name` in the manager's list, or -1. */
inline int presetIndex (const varnel::PresetManager& manager, const juce::String& name)
{
    for (size_t i = 0; i < manager.entries.size(); ++i)
        if (manager.entries[i].name == name)
            return (int) i;
    return -1;
}
} // namespace halvex::test
