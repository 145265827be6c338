// The user's folders of the Windows test programs: those of the private Wine profile that
// scripts/test-windows.sh makes (the test main refuses to run anywhere else).
#include "tests/support/UserFolders.h"

namespace halvex::test
{
juce::File productFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Fenwar/Tarvo");
}

juce::File presetsFolder() { return productFolder().getChildFile ("Presets"); }

// Windows keeps deleted files in the Recycle Bin, which only the shell lists (tests/windows).
juce::File trashFilesFolder() { return {}; }

void clearUserFolders() { productFolder().getParentDirectory().deleteRecursively(); }
} // namespace halvex::test
