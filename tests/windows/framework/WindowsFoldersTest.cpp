// Where the framework keeps its files on Windows: presets under Documents, settings under AppData.
#include "framework/ui/VarnelEditor.h"
#include "product/engine/TarvoProcessor.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

namespace
{
// Gives an empty File when the folder can't be found, which fails the callers' isDirectory()
// check.
juce::File knownFolder (const KNOWNFOLDERID& id)
{
    wchar_t* path = nullptr;
    juce::File result;
    if (SUCCEEDED (SHGetKnownFolderPath (id, 0, nullptr, &path)))
        result = juce::File (juce::String (path));
    // The path buffer is the caller's to free even when the call fails; CoTaskMemFree accepts
    // null.
    CoTaskMemFree (path);
    return result;
}
} // namespace

TEST (WindowsFolders, UserPresetsFavouritesAndTheDefaultLandInTheDocumentsFolder)
{
    const auto documents = knownFolder (FOLDERID_Documents);
    ASSERT_TRUE (documents.isDirectory()) << documents.getFullPathName();
    const auto root = documents.getChildFile ("Fenwar").getChildFile ("Tarvo");
    // Cleared before the processor exists, so it starts without earlier presets and the files
    // found below come from this run.
    root.getParentDirectory().deleteRecursively();

    tarvo::TarvoProcessor processor;
    auto& presets = processor.presetManager;
    EXPECT_EQ (presets.getPresetsRoot(), root);
    EXPECT_EQ (presets.getUserPresetsFolder(), root.getChildFile ("Presets"));

    ASSERT_TRUE (presets.saveUserPreset ("Windows Folder", {}));
    EXPECT_TRUE (root.getChildFile ("Presets").getChildFile ("Windows Folder.varnelpreset").existsAsFile());
    ASSERT_TRUE (presets.saveDefaultPreset());
    EXPECT_TRUE (root.getChildFile ("Default.varnelpreset").existsAsFile());
    presets.setFavourite (0, true);
    // No save call comes between, so setFavourite() itself must have written the file.
    EXPECT_TRUE (root.getChildFile ("Favourites.txt").existsAsFile());

    root.getParentDirectory().deleteRecursively();
}

TEST (WindowsFolders, TheInterfaceSettingsLandInTheApplicationDataFolder)
{
    const auto appData = knownFolder (FOLDERID_RoamingAppData);
    ASSERT_TRUE (appData.isDirectory()) << appData.getFullPathName();
    const auto expected = appData.getChildFile ("Fenwar").getChildFile ("settings.xml");

    auto& settings = varnel::uiSettings();
    EXPECT_EQ (settings.getFile(), expected);
    settings.setValue ("skin", "dark");
    ASSERT_TRUE (settings.saveIfNeeded());
    // saveIfNeeded() also returns true when there was nothing to write, so the file itself is
    // checked.
    ASSERT_TRUE (expected.existsAsFile());
    const auto xml = juce::parseXML (expected);
    ASSERT_NE (xml, nullptr);
    // PROPERTIES is the root tag of a JUCE properties file in XML form.
    EXPECT_TRUE (xml->hasTagName ("PROPERTIES"));
    EXPECT_NE (expected.loadFileAsString().indexOf ("dark"), -1);

    // The settings object is shared and its file stays on disk, so the test value is removed from
    // both.
    settings.removeValue ("skin");
    settings.saveIfNeeded();
}
