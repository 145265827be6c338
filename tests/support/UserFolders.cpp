#include "tests/support/UserFolders.h"

#include <juce_core/juce_core.h>

namespace halvex::test
{
void clearUserFolders()
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // Never touch a real user's files: the test main points HOME at a temporary folder.
    jassert (home.getFullPathName().contains ("halvex-test-home"));
    if (! home.getFullPathName().contains ("halvex-test-home"))
        return;

    juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Fenwar").deleteRecursively();
    home.getChildFile (".local/share/Trash").deleteRecursively();
}
} // namespace halvex::test
