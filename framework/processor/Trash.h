#pragma once

#include <juce_core/juce_core.h>

namespace varnel
{
/** Moves a file or folder into the user's trash, never deleting it outright.

    On Linux this is the XDG trash ($XDG_DATA_HOME/Trash, else ~/.local/share/Trash): the
    "files" and "info" folders are created when missing, the item gets a name that is free in
    both, and a ".trashinfo" entry records where it came from. Elsewhere JUCE's own trash is used.
    A file that is already gone counts as moved. Message thread; allocates. */
bool moveToTrash (const juce::File& item);

/** The trash folder used on this platform (Linux: the XDG trash folder). */
juce::File getTrashFolder();
} // namespace varnel
