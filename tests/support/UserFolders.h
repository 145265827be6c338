#pragma once

#include <juce_core/juce_core.h>

namespace halvex::test
{
/** The limiter's folder in the user's documents ("Fenwar/Tarvo"): its presets and favourites. */
juce::File productFolder();

/** The limiter's user presets ("Fenwar/Tarvo/Presets" in the user's documents). */
juce::File presetsFolder();

/** The files folder of the user's trash, where deleted presets go. */
juce::File trashFilesFolder();

/** Removes the preset folders ("Documents/Fenwar") and the trash of the temporary home, so
    that a test starts from no user files even when tests share one process. */
void clearUserFolders();

/** No user files while it lives: the folders are cleared when it is made and again when it goes.
    A test fixture declares it before anything that scans them (a processor). */
struct EmptyUserFolders
{
    EmptyUserFolders() { clearUserFolders(); }
    ~EmptyUserFolders() { clearUserFolders(); }
};
} // namespace halvex::test
