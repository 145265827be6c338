/*
 * Checks that moving files to the trash keeps their content and records where they came from,
 * using the Linux desktop layout of a "files" and an "info" folder. The fixture clears the user
 * folders before each test, so the trash can be built from nothing. One test sends three files of
 * the same name through it; the other covers a missing file and a data folder named by
 * XDG_DATA_HOME.
 */
#include "framework/processor/Trash.h"
#include "tests/support/UserFolders.h"

#include <gtest/gtest.h>

namespace
{
struct TrashTest : ::testing::Test
{
    void SetUp() override { halvex::test::clearUserFolders(); }

    // Members are initialised before SetUp runs, so these are only paths; nothing may rely on the
    // folders existing yet.
    juce::File home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    juce::File trash = home.getChildFile (".local/share/Trash");
};
} // namespace

TEST_F (TrashTest, CreatesTheTrashFoldersAndRecordsWhereEachFileCameFrom)
{
    ASSERT_FALSE (trash.exists());
    const auto folder = home.getChildFile ("Documents/a folder");
    ASSERT_TRUE (folder.createDirectory());

    for (int round = 0; round < 3; ++round)
    {
        const auto file = folder.getChildFile ("Mix 1.varnelpreset");
        ASSERT_TRUE (file.replaceWithText ("round " + juce::String (round)));
        ASSERT_TRUE (varnel::moveToTrash (file));
        EXPECT_FALSE (file.exists());
    }

    // Three items of the same name, none lost, each with its info entry.
    const auto trashed = trash.getChildFile ("files").findChildFiles (juce::File::findFiles, false);
    ASSERT_EQ (trashed.size(), 3);
    juce::StringArray contents;
    for (const auto& f : trashed)
    {
        contents.add (f.loadFileAsString());
        const auto info = trash.getChildFile ("info").getChildFile (f.getFileName() + ".trashinfo");
        ASSERT_TRUE (info.existsAsFile()) << f.getFileName();
        const auto text = info.loadFileAsString();
        EXPECT_TRUE (text.startsWith ("[Trash Info]\nPath=")) << text;
        // The recorded path is percent-encoded: spaces become %20 while the slashes stay.
        EXPECT_TRUE (text.contains ("/Documents/a%20folder/Mix%201.varnelpreset")) << text;
        EXPECT_TRUE (text.contains ("DeletionDate="));
    }
    // The folder search promises no order, so the contents are sorted before they are compared.
    contents.sort (false);
    EXPECT_EQ (contents.joinIntoString ("|"), "round 0|round 1|round 2");
}

TEST_F (TrashTest, AMissingFileCountsAsMovedAndXdgDataHomeIsRespected)
{
    EXPECT_TRUE (varnel::moveToTrash (home.getChildFile ("never there.txt")));

    const auto previous = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    const auto custom = home.getChildFile ("custom-data");
    setenv ("XDG_DATA_HOME", custom.getFullPathName().toRawUTF8(), 1);
    const auto file = home.getChildFile ("note.txt");
    file.replaceWithText ("x");
    EXPECT_TRUE (varnel::moveToTrash (file));
    EXPECT_TRUE (custom.getChildFile ("Trash/files/note.txt").existsAsFile());
    EXPECT_TRUE (custom.getChildFile ("Trash/info/note.txt.trashinfo").existsAsFile());
    setenv ("XDG_DATA_HOME", previous.toRawUTF8(), 1);
    custom.deleteRecursively();
}
