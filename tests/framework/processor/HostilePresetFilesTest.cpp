// Preset files made outside the plug-in: hostile XML, pipes, devices and oversized files in the
// Presets folder, names longer than a file system allows, names holding line breaks.

#include "framework/processor/PresetFile.h"
#include "framework/processor/Snapshot.h"
#include "product/engine/TarvoProcessor.h"
#include "tests/framework/processor/HostileDocuments.h"
#include "tests/support/UserFolders.h"
#include "tests/support/PresetIndex.h"

#include <gtest/gtest.h>

#include <map>

#if JUCE_LINUX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{
using halvex::test::presetIndex;
using halvex::test::presetsFolder;
using halvex::test::productFolder;

juce::File favouritesFile() { return productFolder().getChildFile ("Favourites.txt"); }

// Keeps only the parameters that are RangedAudioParameters, keyed by paramID, with each 0 to 1
// value converted back to the parameter's own range. Tests compare whole maps, so a change to one
// parameter they didn't name still shows.
std::map<juce::String, float> plainValues (tarvo::TarvoProcessor& processor)
{
    std::map<juce::String, float> values;
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            values[ranged->paramID] = ranged->convertFrom0to1 (ranged->getValue());
    return values;
}

// Takes the value in the parameter's own units and converts it to 0 to 1 first. The id must name
// an existing parameter, because the looked-up pointer is dereferenced straight away.
void setPlain (tarvo::TarvoProcessor& processor, const char* id, float value)
{
    auto& parameter = *processor.parameters.getParameter (id);
    varnel::setWithGesture (parameter, parameter.convertTo0to1 (value));
}

void writeBytes (const juce::File& file, const std::string& bytes)
{
    file.replaceWithData (bytes.data(), bytes.size());
}

struct PresetFolderTest : ::testing::Test
{
    void SetUp() override
    {
        halvex::test::clearUserFolders();
        // Tests write files straight into this folder before they build a processor, so it has to
        // exist first. A failed assertion in SetUp keeps the test body from running.
        ASSERT_TRUE (presetsFolder().createDirectory());
    }

    void TearDown() override { halvex::test::clearUserFolders(); }

    /** A preset written by the plug-in itself, with Gain at gainDb. */
    void writeGoodPreset (const juce::String& name, float gainDb)
    {
        // A processor of its own, gone when the helper returns, so the gain set here can't leak
        // into the one under test. An ASSERT failing in here ends only this helper, not the
        // calling test.
        tarvo::TarvoProcessor writer;
        setPlain (writer, tarvo::ids::gain, gainDb);
        ASSERT_TRUE (varnel::presetFile::write (writer.parameters, "Tarvo", "a good one",
                                                presetsFolder().getChildFile (name + ".varnelpreset")));
    }
};
} // namespace

TEST_F (PresetFolderTest, HostileFilesAreListedAsUnreadablePresetsAndLoadingThemChangesNothing)
{
    juce::StringArray hostileNames;
    // The cap equals the preset size limit, so none of these files can be refused for its size;
    // what is inside has to be the reason. Each description doubles as the file name and the
    // expected list entry.
    for (const auto& document : halvex::test::hostileDocuments ("SNAPSHOT", (size_t) varnel::presetFile::maximumBytes))
    {
        writeBytes (presetsFolder().getChildFile (document.what + ".varnelpreset"), document.text);
        hostileNames.add (document.what);
    }

    // Valid XML followed by a full limit's worth of blanks, so the size is all that is wrong with
    // it. If it were loaded anyway, gain would turn 5 and the comparison with the values before
    // would fail.
    writeBytes (presetsFolder().getChildFile ("too large.varnelpreset"),
                R"(<SNAPSHOT><PARAM id="gain" value="5"/></SNAPSHOT>)"
                    + std::string ((size_t) varnel::presetFile::maximumBytes, ' '));
    hostileNames.add ("too large");

#if JUCE_LINUX
    // Opening a pipe that nobody writes to blocks a plain read, so a reader that doesn't look at
    // the file type first would hang here instead of failing.
    const auto pipe = presetsFolder().getChildFile ("a pipe.varnelpreset");
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    hostileNames.add ("a pipe");
    // The link gives the device a preset's name and extension. Reading /dev/zero never reaches an
    // end, so waiting for the end of the file would not work.
    ASSERT_EQ (symlink ("/dev/zero",
                        presetsFolder().getChildFile ("a device.varnelpreset").getFullPathName().toRawUTF8()),
               0);
    hostileNames.add ("a device");

    // A pipe as the favourites file and an exponential entity as the default preset: the
    // constructor reads both.
    ASSERT_EQ (mkfifo (favouritesFile().getFullPathName().toRawUTF8(), 0600), 0);
#endif
    // The entity document is about 600 bytes, well under 4096, and is found by its description. If
    // that wording changed, nothing would be written here, which the assertion after the loop
    // catches.
    for (const auto& document : halvex::test::hostileDocuments ("SNAPSHOT", 4096))
        if (document.what == "exponential entity expansion")
            writeBytes (productFolder().getChildFile ("Default.varnelpreset"), document.text);
    ASSERT_TRUE (productFolder().getChildFile ("Default.varnelpreset").existsAsFile());

    // Must come before the processor below, whose list is checked without a rescan. Writing it
    // also builds a processor that already meets all the files above.
    writeGoodPreset ("Good", 7.5f);

    tarvo::TarvoProcessor processor;
    auto& manager = processor.presetManager;

    // Unreadable files still count as entries; the 1 is the good preset. The pipe and the device
    // are in hostileNames only where they were made.
    EXPECT_EQ (manager.entries.size(), tarvo::TarvoProcessor::createFactoryPresets().size() + hostileNames.size() + 1);
    for (const auto& name : hostileNames)
    {
        const auto index = presetIndex (manager, name);
        ASSERT_GE (index, 0) << name;
        EXPECT_TRUE (manager.entries[(size_t) index].description.isEmpty()) << name;
    }

    // The hostile default preset applied nothing: every parameter is at its default.
    const auto defaults = plainValues (processor);
    EXPECT_NEAR (defaults.at (tarvo::ids::gain), 0.0f, 1.0e-4f);

    // Values away from the defaults, so that a refused load which reset the parameters can't pass
    // for one that changed nothing.
    setPlain (processor, tarvo::ids::gain, 3.0f);
    setPlain (processor, tarvo::ids::ceiling, -2.0f);
    const auto before = plainValues (processor);
    for (const auto& name : hostileNames)
    {
        // A refused preset still becomes the loaded one by name and counts as unedited; only the
        // values stay. Each round compares with the same map, so small drifts can't add up
        // unnoticed.
        manager.loadPresetAt (presetIndex (manager, name));
        EXPECT_EQ (plainValues (processor), before) << name;
        EXPECT_EQ (manager.getLoadedPresetName(), name);
        EXPECT_FALSE (manager.isPresetEdited()) << name;
    }

    manager.loadPresetAt (presetIndex (manager, "Good"));
    EXPECT_NEAR (plainValues (processor).at (tarvo::ids::gain), 7.5f, 1.0e-3f);
    EXPECT_EQ (manager.entries[(size_t) presetIndex (manager, "Good")].description, "a good one");

    // A rescan meets the same files again.
    manager.refreshPresetList();
    EXPECT_GE (presetIndex (manager, "Good"), 0);
}

TEST_F (PresetFolderTest, LongNamesAreCutByUtf8BytesAndAlwaysSaveAndLoadBack)
{
    // Three bytes in UTF-8, and the next one four, so a cut counted in characters and one counted
    // in bytes give different names.
    const auto cjk = juce::String (juce::CharPointer_UTF8 ("\xe6\xbc\xa2"));
    const auto emoji = juce::String (juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb8"));

    struct Case
    {
        const char* what;
        juce::String typed;
        juce::String saved;
    };
    // The expected names follow from 200 bytes and 128 characters, whichever is reached first. 66
    // CJK characters take 198 bytes and a 67th would make 201; 50 four-byte characters take
    // exactly 200. In the blank case the cut falls after 199 bytes, and the blank left at the end
    // is dropped too.
    const Case cases[] = {
        { "200 CJK characters", juce::String::repeatedString (cjk, 200), juce::String::repeatedString (cjk, 66) },
        { "100 characters beyond the first plane", juce::String::repeatedString (emoji, 100),
          juce::String::repeatedString (emoji, 50) },
        { "300 ASCII characters", juce::String::repeatedString ("x", 300), juce::String::repeatedString ("x", 128) },
        { "a cut that ends in a blank",
          juce::String::repeatedString (cjk, 66) + " " + juce::String::repeatedString (cjk, 5),
          juce::String::repeatedString (cjk, 66) },
        { "ASCII then CJK across the cut", "ab" + juce::String::repeatedString (cjk, 70),
          "ab" + juce::String::repeatedString (cjk, 66) },
        { "exactly the limit", juce::String::repeatedString (cjk, 66) + "xy",
          juce::String::repeatedString (cjk, 66) + "xy" },
    };

    tarvo::TarvoProcessor processor;
    auto& manager = processor.presetManager;

    // Each case saves a different gain, so loading another case's file would show.
    float gain = 1.0f;
    for (const auto& c : cases)
    {
        setPlain (processor, tarvo::ids::gain, gain);
        ASSERT_TRUE (manager.saveUserPreset (c.typed, {})) << c.what;
        EXPECT_EQ (manager.getLoadedPresetName(), c.saved) << c.what;
        EXPECT_LE (manager.getLoadedPresetName().getNumBytesAsUTF8(), varnel::PresetManager::maximumNameBytes);
        EXPECT_TRUE (presetsFolder().getChildFile (c.saved + ".varnelpreset").existsAsFile()) << c.what;

        // The opposite sign makes sure the value checked below comes from the file and not from
        // what was set before saving.
        setPlain (processor, tarvo::ids::gain, -gain);
        manager.loadPresetAt (presetIndex (manager, c.saved));
        EXPECT_NEAR (plainValues (processor).at (tarvo::ids::gain), gain, 1.0e-3f) << c.what;

        // Renaming to a long name is cut the same way.
        const auto prefix = juce::String::charToString ((juce::juce_wchar) ('a' + (int) gain));
        ASSERT_TRUE (manager.renameUserPreset (presetIndex (manager, c.saved), prefix + c.typed)) << c.what;
        EXPECT_LE (manager.getLoadedPresetName().getNumBytesAsUTF8(), varnel::PresetManager::maximumNameBytes);
        gain += 1.0f;
    }
}

TEST_F (PresetFolderTest, ANameHoldingALineBreakNeverSplitsTheFavouritesFile)
{
    // The favourites file holds one key per line, U: and the name. Written as it is, the first
    // name would give the lines U:A and U:B and so mark the real preset B, which is why B exists
    // here too.
    const juce::String splitting ("A\nU:B"), carriage ("C\rU:B");
    for (const auto& name : { splitting, carriage, juce::String ("B") })
        writeGoodPreset (name, 1.0f);

    {
        tarvo::TarvoProcessor processor;
        auto& manager = processor.presetManager;
        ASSERT_GE (presetIndex (manager, splitting), 0);

        for (const auto& name : { splitting, carriage })
        {
            manager.setFavourite (presetIndex (manager, name), true);
            EXPECT_FALSE (manager.isFavourite (presetIndex (manager, name))) << name.quoted();
            EXPECT_FALSE (manager.isFavourite (presetIndex (manager, "B")));
        }
        EXPECT_TRUE (manager.favourites.isEmpty());

        manager.setFavourite (presetIndex (manager, "B"), true);
        // A key with a line break that reached the list some other way is never written.
        manager.favourites.add ("U:" + splitting);
        manager.writeFavourites();
        EXPECT_EQ (favouritesFile().loadFileAsString(), "U:B\r\n");
    }

    // The first processor ended with the block above, so what this one knows about favourites
    // comes from the file.
    tarvo::TarvoProcessor reopened;
    auto& manager = reopened.presetManager;
    EXPECT_TRUE (manager.isFavourite (presetIndex (manager, "B")));
    EXPECT_FALSE (manager.isFavourite (presetIndex (manager, splitting)));
    EXPECT_FALSE (manager.isFavourite (presetIndex (manager, carriage)));
    EXPECT_EQ (manager.favourites, juce::StringArray ("U:B"));
}
