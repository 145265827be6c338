/*
 * Runs the preset manager against real files in the test user's folders: saving, listing,
 * renaming, deleting, stepping, searching, favourites, the default preset, and how loads interact
 * with undo and the edited marker. The fixture clears those folders and then builds a fresh
 * processor for each test, whose manager, parameters and undo history the helpers reach. Indices
 * refer to the manager's list, factory presets first and user presets after, and shift when it
 * changes, so the tests look them up by name again. Files written directly to disk need a refresh
 * or a new read before the manager knows them.
 */
#include "framework/processor/ParamBuilders.h"
#include "framework/processor/Snapshot.h"
#include "product/engine/TarvoProcessor.h"
#include "tests/support/UserFolders.h"
#include "tests/support/PresetIndex.h"

#include <gtest/gtest.h>

namespace
{
using halvex::test::presetsFolder;
using halvex::test::productFolder;
using halvex::test::trashFilesFolder;

// A product whose only factory preset switches automatic release on with a release above its minimum.
struct AutoReleaseProduct : varnel::VarnelProcessor
{
    AutoReleaseProduct() : varnel::VarnelProcessor (makeParameters(), "AutoStub", makePresets()) {}

    static ParameterList makeParameters()
    {
        ParameterList list;
        list.push_back (varnel::params::timeMs ("release", "Release", 1.0f, 1000.0f, 80.0f));
        list.push_back (varnel::params::toggleNoAutomation ("autoRelease", "Auto Release", false));
        return list;
    }

    static std::vector<varnel::FactoryPreset> makePresets()
    {
        // The preset asks for a release of 200 and for automatic release at once, so a test can
        // see which of the two wins.
        return { { "Auto", "Test", { { "autoRelease", 1.0f }, { "release", 200.0f } }, {} } };
    }

    // The overrides from here on are empty: the tests use only the parameters and presets of this
    // product and never need an editor or audio.
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    void prepareDsp (double, int) override {}
    void processDsp (juce::AudioBuffer<float>&, juce::AudioBuffer<float>*) override {}
};

struct PresetManagerTest : ::testing::Test
{
    // Before the processor, so every test starts without user files.
    struct Clean
    {
        Clean() { halvex::test::clearUserFolders(); }
    } clean;
    std::unique_ptr<tarvo::TarvoProcessor> processor = std::make_unique<tarvo::TarvoProcessor>();

    varnel::PresetManager& manager() { return processor->presetManager; }
    // The id must name an existing parameter, because the result is dereferenced without a check.
    juce::RangedAudioParameter& param (const char* id) { return *processor->parameters.getParameter (id); }
    // Parameters store 0 to 1; plain and setPlain work in the parameter's own units, such as dB or
    // ms, and convert on the way.
    float plain (const char* id) { return param (id).convertFrom0to1 (param (id).getValue()); }
    void setPlain (const char* id, float v) { varnel::setWithGesture (param (id), param (id).convertTo0to1 (v)); }

    // Gives -1 when no entry has the name, which the delete test relies on.
    int indexOf (const juce::String& name) { return halvex::test::presetIndex (manager(), name); }

    // Keeps the order of the manager's list, so joining the names also checks the sorting.
    juce::StringArray userNames()
    {
        juce::StringArray names;
        for (const auto& e : manager().entries)
            if (! e.isFactory)
                names.add (e.name);
        return names;
    }
};
} // namespace

TEST_F (PresetManagerTest, SavedNamesBecomeLegalFileNamesInsideThePresetsFolder)
{
    struct Case
    {
        const char* typed;
        const char* fileName;
    };
    // A null file name means the save must be refused, either because nothing usable is left of
    // the name or because, as with CON and nul.txt, Windows reserves it for a device.
    const Case cases[] = {
        { "Mix #2: A,B?", "Mix 2 AB" },
        { "  Warm  ", "Warm" },
        { "../../escape", "....escape" },
        { "a/b\\c", "abc" },
        { "..", nullptr },
        { "?:*", nullptr },
        { "   ", nullptr },
        { "tab\there\nline", "tabhereline" },
        { "CON", nullptr },
        { "nul.txt", nullptr },
        { ".hidden", "hidden" },
    };

    for (const auto& c : cases)
    {
        const bool saved = manager().saveUserPreset (c.typed, {});
        EXPECT_EQ (saved, c.fileName != nullptr) << c.typed;
        if (c.fileName == nullptr)
            continue;

        // The table's name takes the same clean-up and then loses its leading dots. For
        // ../../escape the slashes go first, leaving ....escape, and the file is called escape, so
        // the typed path cannot lead out of the folder.
        const auto expectedName = juce::File::createLegalFileName (c.fileName).trimCharactersAtStart (".");
        const auto file = presetsFolder().getChildFile (expectedName + ".varnelpreset");
        EXPECT_TRUE (file.existsAsFile()) << c.typed << " -> " << expectedName;
        EXPECT_EQ (manager().getLoadedPresetName(), expectedName);
        // A save also refreshes the list and makes the new entry the current one.
        EXPECT_EQ (manager().entries[(size_t) manager().currentIndex].name, expectedName);
    }

    // Nothing was written outside the presets folder.
    for (const auto& f : productFolder().getParentDirectory().findChildFiles (juce::File::findFiles, true))
        EXPECT_TRUE (f.isAChildOf (presetsFolder())) << f.getFullPathName();

    // A name above the limit is cut, not refused: 130 characters are saved as 128.
    const auto longName = juce::String::repeatedString ("x", 130);
    ASSERT_TRUE (manager().saveUserPreset (longName, {}));
    EXPECT_EQ (manager().getLoadedPresetName().length(), 128);
}

TEST_F (PresetManagerTest, UserPresetsSortIgnoringCaseAfterTheFactoryPresets)
{
    for (auto name : { "beta", "Alpha", "gamma", "Delta" })
        ASSERT_TRUE (manager().saveUserPreset (name, {}));
    // An extension in capitals still counts as a preset. The text file has the wrong extension and
    // the nested preset lies in a subfolder, so neither may show up in the list.
    presetsFolder().getChildFile ("Upper.VARNELPRESET").replaceWithText ("<SNAPSHOT/>");
    presetsFolder().getChildFile ("notes.txt").replaceWithText ("not a preset");
    presetsFolder().getChildFile ("sub").createDirectory();
    presetsFolder().getChildFile ("sub/Nested.varnelpreset").replaceWithText ("<SNAPSHOT/>");

    manager().refreshPresetList();
    // A comparison by character code would put every capital first, giving
    // Alpha,Delta,Upper,beta,gamma.
    EXPECT_EQ (userNames().joinIntoString (","), "Alpha,beta,Delta,gamma,Upper");
    EXPECT_TRUE (manager().entries[0].isFactory);
    // Nine factory presets fill indices 0 to 8, so 9 is the first user preset.
    EXPECT_EQ (manager().entries[9].category, "User");
}

TEST_F (PresetManagerTest, RenameKeepsFavouritesAndRefusesExistingNames)
{
    ASSERT_TRUE (manager().saveUserPreset ("One", {}));
    ASSERT_TRUE (manager().saveUserPreset ("Two", {}));
    manager().setFavourite (indexOf ("One"), true);

    // Five refusals: a name taken by another preset, the preset's own unchanged name, a path that
    // cleans up to the taken name Two, a factory preset at index 0, and a name with no legal
    // character left.
    EXPECT_FALSE (manager().renameUserPreset (indexOf ("One"), "Two"));
    EXPECT_FALSE (manager().renameUserPreset (indexOf ("One"), "One"));
    EXPECT_FALSE (manager().renameUserPreset (indexOf ("One"), "../Two"));
    EXPECT_FALSE (manager().renameUserPreset (0, "Factory renamed"));
    EXPECT_FALSE (manager().renameUserPreset (indexOf ("One"), "::"));

    ASSERT_TRUE (manager().renameUserPreset (indexOf ("One"), "Uno"));
    EXPECT_TRUE (presetsFolder().getChildFile ("Uno.varnelpreset").existsAsFile());
    EXPECT_FALSE (presetsFolder().getChildFile ("One.varnelpreset").exists());
    EXPECT_TRUE (manager().isFavourite (indexOf ("Uno")));
    // Favourites are stored by name, so a rename has to rewrite the entry or the mark would be
    // lost. The prefix U: marks a user preset and F: a factory one.
    EXPECT_EQ (productFolder().getChildFile ("Favourites.txt").loadFileAsString(), "U:Uno\r\n");
}

TEST_F (PresetManagerTest, DeleteMovesTheFileToTheTrashAndDropsItsFavourite)
{
    ASSERT_TRUE (manager().saveUserPreset ("Gone", {}));
    manager().setFavourite (indexOf ("Gone"), true);
    // The trash folder does not exist yet, so the delete below has to create it.
    ASSERT_FALSE (trashFilesFolder().exists());

    EXPECT_FALSE (manager().deleteUserPreset (0));
    ASSERT_TRUE (manager().deleteUserPreset (indexOf ("Gone")));
    EXPECT_FALSE (presetsFolder().getChildFile ("Gone.varnelpreset").exists());
    EXPECT_TRUE (trashFilesFolder().getChildFile ("Gone.varnelpreset").existsAsFile());
    // The freedesktop.org trash layout keeps an info folder beside the files folder, with one
    // .trashinfo record for each trashed file.
    EXPECT_TRUE (
        trashFilesFolder().getSiblingFile ("info").getChildFile ("Gone.varnelpreset.trashinfo").existsAsFile());
    // An emptied list is written as a single line break; the file itself stays.
    EXPECT_EQ (productFolder().getChildFile ("Favourites.txt").loadFileAsString(), "\r\n");
    EXPECT_EQ (indexOf ("Gone"), -1);

    // The loaded preset keeps its name, marked edited: nothing on disk holds it any more (Save
    // writes it back). Revert, with nothing to go back to, loads the default.
    EXPECT_EQ (manager().getLoadedPresetName(), "Gone");
    EXPECT_TRUE (manager().isPresetEdited());
    manager().revertPreset();
    EXPECT_EQ (manager().getLoadedPresetName(), "Default");
    EXPECT_NEAR (plain (tarvo::ids::gain), 0.0f, 1e-4f);
}

TEST_F (PresetManagerTest, SteppingWrapsAroundTheCatalogue)
{
    ASSERT_TRUE (manager().saveUserPreset ("Zed", {}));
    const auto n = (int) manager().entries.size();
    manager().loadInitPreset();

    struct Step
    {
        int delta;
        int expected;
    };
    // Init is not an entry in the list, so a step back must reach the last entry and a step
    // forward the first. Adding the delta to an index of -1 and wrapping would give n - 2 for the
    // step back.
    for (auto first : { Step { -1, n - 1 }, Step { 1, 0 } })
    {
        manager().loadInitPreset();
        manager().stepPreset (first.delta);
        EXPECT_EQ (manager().currentIndex, first.expected);
    }

    manager().loadPresetAt (n - 1);
    manager().stepPreset (1);
    EXPECT_EQ (manager().currentIndex, 0);
    manager().stepPreset (-1);
    EXPECT_EQ (manager().currentIndex, n - 1);
}

TEST_F (PresetManagerTest, AfterTheLoadedPresetIsDeletedTheStepsGoFromWhereItStood)
{
    for (const auto* name : { "Alpha", "beta", "Gamma" })
        ASSERT_TRUE (manager().saveUserPreset (name, {}));

    struct Case
    {
        const char* deleted;
        int delta;
        const char* expected;
    };
    // Names sort with letter case folded, as the catalogue lists them; past the last user preset
    // the catalogue wraps to its first (factory) entry.
    for (const auto& c : { Case { "beta", 1, "Gamma" }, Case { "beta", -1, "Alpha" }, Case { "Gamma", -1, "beta" },
                           Case { "Alpha", 1, "beta" } })
    {
        SCOPED_TRACE (juce::String (c.deleted) + " " + juce::String (c.delta));
        manager().loadPresetAt (indexOf (c.deleted));
        ASSERT_TRUE (manager().deleteUserPreset (indexOf (c.deleted)));
        ASSERT_EQ (manager().currentIndex, -1);
        // With no current index the manager has to work from the deleted name's place in the
        // sorting. With beta gone the list holds Alpha and Gamma, so a step forward gives Gamma
        // and a step back gives Alpha, without skipping either.
        manager().stepPreset (c.delta);
        EXPECT_EQ (manager().getLoadedPresetName(), c.expected);
        ASSERT_TRUE (manager().saveUserPreset (c.deleted, {})); // back for the next case
    }

    manager().loadPresetAt (indexOf ("Gamma"));
    // Gamma was the last entry, so there is nothing after its old place and the step wraps round
    // to the first factory preset.
    ASSERT_TRUE (manager().deleteUserPreset (indexOf ("Gamma")));
    manager().stepPreset (1);
    EXPECT_EQ (manager().currentIndex, 0);

    // Init and Default step from the catalogue's ends, as before.
    manager().loadInitPreset();
    manager().stepPreset (1);
    EXPECT_EQ (manager().currentIndex, 0);
}

TEST_F (PresetManagerTest, EditedMarkerFollowsChangesAboveTheThreshold)
{
    manager().loadPresetAt (indexOf ("Loud Master"));
    EXPECT_FALSE (manager().isPresetEdited());

    auto& gain = param (tarvo::ids::gain);
    // These are normalised steps. 0.0004 away from the loaded value is below the threshold; the
    // next step adds up to 0.0024, which is above it.
    gain.setValueNotifyingHost (gain.getValue() + 0.0004f);
    EXPECT_FALSE (manager().isPresetEdited());
    gain.setValueNotifyingHost (gain.getValue() + 0.002f);
    EXPECT_TRUE (manager().isPresetEdited());

    manager().revertPreset();
    EXPECT_FALSE (manager().isPresetEdited());
    manager().loadInitPreset();
    EXPECT_FALSE (manager().isPresetEdited());
    // After Init the marker compares with the parameters' defaults, so a single change of another
    // parameter is enough to set it.
    setPlain (tarvo::ids::link, 50.0f);
    EXPECT_TRUE (manager().isPresetEdited());
}

TEST_F (PresetManagerTest, ALoadIsOneUndoStep)
{
    setPlain (tarvo::ids::gain, 1.0f);
    setPlain (tarvo::ids::link, 30.0f);
    manager().loadPresetAt (indexOf ("Loud Master"));
    EXPECT_EQ (processor->undoManager.getUndoDescription(), "Load preset");

    // A single undo must bring back everything the load changed: the two values set above, and
    // also style and release, which this test never touched itself.
    processor->undoManager.undo();
    EXPECT_NEAR (plain (tarvo::ids::gain), 1.0f, 1e-4f);
    EXPECT_NEAR (plain (tarvo::ids::link), 30.0f, 1e-4f);
    EXPECT_NEAR (plain (tarvo::ids::style), 0.0f, 1e-4f);
    EXPECT_NEAR (plain (tarvo::ids::release), 80.0f, 1e-2f);

    // Each pair holds a pointer to a member function and the undo text it should leave, so both
    // loads run through the same steps.
    for (auto [load, name] : { std::pair<void (varnel::PresetManager::*)(), const char*> {
                                   &varnel::PresetManager::loadInitPreset, "Load init" },
                               { &varnel::PresetManager::loadDefaultPreset, "Load default" } })
    {
        // Moves gain off its default first, so the load has something to change and the undo
        // something to restore.
        setPlain (tarvo::ids::gain, 3.0f);
        (manager().*load)();
        EXPECT_EQ (processor->undoManager.getUndoDescription(), name);
        processor->undoManager.undo();
        EXPECT_NEAR (plain (tarvo::ids::gain), 3.0f, 1e-4f);
    }
}

TEST_F (PresetManagerTest, ASavedDefaultStartsNewInstancesWithNothingToUndo)
{
    setPlain (tarvo::ids::gain, 5.0f);
    setPlain (tarvo::ids::release, 1.0f);
    ASSERT_TRUE (manager().saveDefaultPreset());
    EXPECT_TRUE (manager().hasDefaultPreset());

    // Built after the default was saved and without any load call, so the saved values can only
    // come from its own construction.
    tarvo::TarvoProcessor next;
    auto& gain = *next.parameters.getParameter (tarvo::ids::gain);
    EXPECT_NEAR (gain.convertFrom0to1 (gain.getValue()), 5.0f, 1e-4f);
    // The default must be applied outside the undo history; otherwise the first undo in a new
    // instance would take it away.
    EXPECT_FALSE (next.undoManager.canUndo());
    EXPECT_EQ (next.presetManager.getLoadedPresetName(), "Default");
    EXPECT_FALSE (next.presetManager.isPresetEdited());

    ASSERT_TRUE (manager().clearDefaultPreset());
    EXPECT_FALSE (manager().hasDefaultPreset());
    // Clearing when there is no default file still reports success.
    EXPECT_TRUE (manager().clearDefaultPreset());
    // Without a saved default this load falls back to the parameters' own default values.
    manager().loadDefaultPreset();
    for (auto* p : processor->getParameters())
        EXPECT_NEAR (p->getValue(), p->getDefaultValue(), 1e-6f) << p->getName (32);
}

TEST_F (PresetManagerTest, AnUnreadablePresetChangesNothingButBecomesTheLoadedPreset)
{
    presetsFolder().createDirectory();
    // The XML stops in the middle of a tag, so it cannot be parsed, but the file is still listed
    // because of its extension.
    presetsFolder().getChildFile ("Broken.varnelpreset").replaceWithText ("<SNAPSHOT><PARAM id=\"gain\"");
    manager().refreshPresetList();
    setPlain (tarvo::ids::gain, 4.0f);

    manager().loadPresetAt (indexOf ("Broken"));
    // The usual reset to defaults must not happen for an unreadable file, or gain would be 0 here
    // instead of 4.
    EXPECT_NEAR (plain (tarvo::ids::gain), 4.0f, 1e-4f);
    EXPECT_EQ (manager().getLoadedPresetName(), "Broken");
    EXPECT_EQ (manager().currentIndex, indexOf ("Broken"));
}

TEST_F (PresetManagerTest, UserPresetsLoadAfterAResetAndCorrectAutoRelease)
{
    presetsFolder().createDirectory();
    presetsFolder()
        .getChildFile ("Auto.varnelpreset")
        .replaceWithText (
            R"(<SNAPSHOT><PARAM id="autoRelease" value="1"/><PARAM id="release" value="300"/><PARAM id="bypass" value="1"/></SNAPSHOT>)");
    manager().refreshPresetList();
    setPlain (tarvo::ids::gain, 4.0f);

    // Three rules show in one load. The file has no gain, so gain goes from 4 back to its default
    // 0; automatic release is on, so the release of 300 becomes the minimum 1; and the stored
    // bypass is not applied, so a preset cannot bypass the plug-in.
    manager().loadPresetAt (indexOf ("Auto"));
    EXPECT_NEAR (plain (tarvo::ids::gain), 0.0f, 1e-4f);
    EXPECT_NEAR (plain (tarvo::ids::release), 1.0f, 1e-4f);
    EXPECT_NEAR (plain ("bypass"), 0.0f, 1e-4f);
}

TEST_F (PresetManagerTest, FavouritesFileKeepsOrderAndDropsBlankLines)
{
    const auto file = productFolder().getChildFile ("Favourites.txt");
    productFolder().createDirectory();
    // Mixes all three line endings, a blank line and a line of spaces only. The space before the
    // second F: belongs to its entry and must survive the reading.
    file.replaceWithText ("F:Gentle Catch\r\n\r\n   \n F:Loud Master\rU:Missing\n");
    manager().readFavourites();
    EXPECT_EQ (manager().favourites.joinIntoString ("|"), "F:Gentle Catch| F:Loud Master|U:Missing");
    EXPECT_TRUE (manager().isFavourite (indexOf ("Gentle Catch")));
    // Entries are compared exactly, so the one with the leading space does not mark the preset.
    EXPECT_FALSE (manager().isFavourite (indexOf ("Loud Master")));

    manager().setFavourite (indexOf ("Loud Master"), true);
    // Marking the preset therefore appends a second entry without the space. The odd entry and the
    // one for a missing preset are written back in their old order, and all line endings become CR
    // LF.
    EXPECT_EQ (file.loadFileAsString(), "F:Gentle Catch\r\n F:Loud Master\r\nU:Missing\r\nF:Loud Master\r\n");

    // A list saved in an 8-bit code page keeps its entries.
    const char latin1[] = "F:Loud Master\r\nU:Caf\xe9\r\n";
    // The length leaves out the literal's terminating zero. A lone byte 0xE9 followed by CR is not
    // valid UTF-8, so the reader has to take it as the single character U+00E9, which is C3 A9 in
    // UTF-8.
    file.replaceWithData (latin1, sizeof (latin1) - 1);
    manager().readFavourites();
    ASSERT_EQ (manager().favourites.size(), 2);
    EXPECT_TRUE (manager().isFavourite (indexOf ("Loud Master")));
    EXPECT_EQ (manager().favourites[1], juce::String (juce::CharPointer_UTF8 ("U:Caf\xc3\xa9")));
}

TEST_F (PresetManagerTest, SearchCountsMatchesAndGroupsTheList)
{
    struct Case
    {
        const char* query;
        const char* heading;
    };
    // Without quotes each word is matched on its own, in any order and with any spacing, so loud
    // master finds 3 presets where the quoted phrase finds 1. Inside quotes the spacing counts, so
    // a doubled space finds nothing. The word factory finds nothing either: where a preset comes
    // from is not searched.
    const Case cases[] = {
        { "loud", "5 presets" },
        { "LOUD", "5 presets" },
        { "\"loud master\"", "1 preset" },
        { "loud master", "3 presets" },
        { "factory", "No presets match" },
        { "catch  mix", "1 preset" },
        { "Drums Catch", "1 preset" },
        // A phrase may run from the end of the name into the category; an unclosed quote runs to the end.
        { "\"safe mastering\"", "1 preset" },
        { "\"safe mastering", "1 preset" },
        { "\"safe  mastering\"", "No presets match" },
    };

    for (const auto& c : cases)
    {
        const auto rows = manager().buildBrowserRows (c.query);
        ASSERT_FALSE (rows.empty());
        EXPECT_TRUE (rows[0].isHeader);
        EXPECT_EQ (rows[0].text, c.heading) << c.query;
        // The first row is the heading with the count, so the other rows must match the search
        // results one for one; with no match the heading stands alone.
        EXPECT_EQ ((int) rows.size() - 1, (int) manager().searchPresets (c.query).size());
    }

    ASSERT_TRUE (manager().saveUserPreset ("Mine", {}));
    manager().setFavourite (indexOf ("Loud Master"), true);
    EXPECT_EQ (productFolder().getChildFile ("Favourites.txt").loadFileAsString(), "F:Loud Master\r\n");

    juce::StringArray headings;
    // A query of spaces only counts as no query and gives the list grouped by category instead of
    // search results.
    for (const auto& row : manager().buildBrowserRows ("   "))
        if (row.isHeader)
            headings.add (row.text);
    EXPECT_EQ (headings.joinIntoString (","), "Favourites,Mastering,Vocals,Drums,Mix,User");
    // Six headings, one row under Favourites and ten presets, nine factory ones and Mine. The
    // favourite is listed twice, once under Favourites and once in its category.
    EXPECT_EQ (manager().buildBrowserRows ("").size(), 6u + 1u + 10u);

    const auto found = manager().buildBrowserRows ("master");
    ASSERT_GE (found.size(), 3u);
    EXPECT_EQ (found[1].text, "Loud Master"); // a favourite comes first in search mode
}

TEST_F (PresetManagerTest, AUserPresetNamedLikeAFactoryPresetIsCurrentButRevertUsesTheFactoryOne)
{
    setPlain (tarvo::ids::gain, 9.0f);
    ASSERT_TRUE (manager().saveUserPreset ("Loud Master", {}));
    EXPECT_FALSE (manager().entries[(size_t) manager().currentIndex].isFactory);
    // It is the only user preset, so it comes last in the list.
    EXPECT_EQ (manager().currentIndex, (int) manager().entries.size() - 1);

    // The factory preset's values are the reference: gain 9 differs from its 6 dB.
    EXPECT_TRUE (manager().isPresetEdited());
    // The lookup by name prefers the factory preset, so the revert leaves the user entry and makes
    // index 2 current.
    manager().revertPreset();
    EXPECT_NEAR (plain (tarvo::ids::gain), 6.0f, 1e-4f);
    EXPECT_EQ (manager().currentIndex, 2);
    EXPECT_FALSE (manager().isPresetEdited());
}

TEST_F (PresetManagerTest, AFactoryPresetThatSwitchesAutoReleaseOnEndsWithTheReleaseAtItsMinimum)
{
    AutoReleaseProduct product;
    auto& release = *product.parameters.getParameter ("release");
    auto& autoRelease = *product.parameters.getParameter ("autoRelease");

    product.presetManager.loadPresetAt (0);
    EXPECT_GE (autoRelease.getValue(), 0.5f);
    // Normalised 0 is the low end of the range, 1 ms, so the 200 in the preset has been overridden
    // by the automatic release.
    EXPECT_EQ (release.getValue(), 0.0f);
    EXPECT_NEAR (release.convertFrom0to1 (release.getValue()), 1.0f, 1e-6f);
    EXPECT_EQ (product.presetManager.getLoadedPresetName(), "Auto");
}

TEST_F (PresetManagerTest, AUserPresetNamedInitOrDefaultIsListedButRevertAndTheMarkerTreatItAsThatState)
{
    // Without a default preset file both names stand for the parameters' defaults.
    for (const char* name : { "Init", "Default" })
    {
        setPlain (tarvo::ids::gain, 9.0f);
        ASSERT_TRUE (manager().saveUserPreset (name, {}));
        const int index = indexOf (name);
        ASSERT_GE (index, 0) << name;
        EXPECT_FALSE (manager().entries[(size_t) index].isFactory) << name;
        EXPECT_EQ (manager().currentIndex, index) << name;
        // Edited straight after the save: the name is taken as the built-in state, so the marker
        // compares gain 9 with the default 0 and not with the file just written.
        EXPECT_TRUE (manager().isPresetEdited()) << name;

        manager().revertPreset();
        EXPECT_NEAR (plain (tarvo::ids::gain), 0.0f, 1e-4f) << name;
        EXPECT_EQ (manager().getLoadedPresetName(), name);
        // The revert loads the built-in state, which is not a list entry, so no index is current
        // although an entry of that name exists.
        EXPECT_EQ (manager().currentIndex, -1) << name;
        EXPECT_FALSE (manager().isPresetEdited()) << name;

        // Loaded from the list, it sets its own values like any other user preset.
        manager().loadPresetAt (indexOf (name));
        EXPECT_NEAR (plain (tarvo::ids::gain), 9.0f, 1e-4f) << name;
        EXPECT_EQ (manager().currentIndex, indexOf (name)) << name;
    }
}

TEST_F (PresetManagerTest, AnEntryWithoutAValueLeavesItsParameterAtTheDefaultAndTheMarkerOff)
{
    const auto file = presetsFolder().getChildFile ("Sparse.varnelpreset");
    ASSERT_TRUE (presetsFolder().createDirectory());
    // The ceiling entry has no value attribute, while gain is complete and must still load.
    ASSERT_TRUE (file.replaceWithText (R"(<SNAPSHOT><PARAM id="ceiling"/><PARAM id="gain" value="5"/></SNAPSHOT>)"));
    manager().refreshPresetList();
    // Moves ceiling away from its default of -1, so a reset to the default can be told apart from
    // a parameter that was simply left alone.
    setPlain (tarvo::ids::ceiling, -6.0f);

    manager().loadPresetAt (indexOf ("Sparse"));
    EXPECT_NEAR (plain (tarvo::ids::gain), 5.0f, 1e-4f);
    EXPECT_NEAR (plain (tarvo::ids::ceiling), -1.0f, 1e-4f);
    // The marker has to read the missing value as the default too, or the preset would look edited
    // as soon as it was loaded.
    EXPECT_FALSE (manager().isPresetEdited());
}
