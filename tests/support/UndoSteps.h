#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace halvex::test
{
/** Undoes everything and returns how many steps that took; stops after `limit` steps, so that a
    history which never empties fails a test instead of hanging it. */
inline int undoAll (juce::UndoManager& undoManager, int limit = 1000)
{
    int steps = 0;
    while (undoManager.canUndo() && steps < limit)
    {
        undoManager.undo();
        ++steps;
    }
    return steps;
}
} // namespace halvex::test
