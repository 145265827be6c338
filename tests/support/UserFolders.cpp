#include "tests/support/UserFolders.h"

namespace halvex::test
{
juce::File productFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Fenwar/Tarvo");
}

juce::File presetsFolder() { return productFolder().getChildFile ("Presets"); }

juce::File trashFilesFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/Trash/files");
}

void clearUserFolders()
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // Never touch a real user's files: the test main points HOME at a temporary folder.
    jassert (home.getFullPathName().contains ("halvex-test-home"));
    if (! home.getFullPathName().contains ("halvex-test-home"))
        return;

    productFolder().getParentDirectory().deleteRecursively();
    trashFilesFolder().getParentDirectory().deleteRecursively();
}
} // namespace halvex::test
