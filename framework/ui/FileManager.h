#pragma once

#include <juce_core/juce_core.h>

namespace varnel
{
/** Shows a folder in the system's file manager; true when the request went out.

    The folder reaches the system as one item, never as text that a shell or command line could
    parse: on Linux its path is the single argument of xdg-open (no shell); on Windows the shell
    gets the folder's item id list with the verb "open" (no command line, no path parsing, no
    default verb), so spaces, ampersands or percent signs in a path never change what runs.
    Message thread. */
bool showFolderInFileManager (const juce::File& folder);
} // namespace varnel
