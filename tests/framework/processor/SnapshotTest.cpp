/*
 * Runs a real processor through capture, apply and reset of its parameter tree, and through
 * writing and reading preset files. Each test moves parameters in plain units, passes the tree to
 * the snapshot functions and compares the resulting snapshot, parameter values or file text with
 * fixed expectations. The fixture builds a fresh processor for each test, so no setting carries
 * over between tests, but rows inside one test share it.
 */
#include "framework/processor/PresetFile.h"
#include "framework/processor/Snapshot.h"
#include "product/engine/TarvoProcessor.h"
#include "tests/support/UserFolders.h"

#include <gtest/gtest.h>

namespace
{
// Counts host gestures of one processor.
struct GestureCounter : juce::AudioProcessorListener
{
    // Only gesture starts are counted; plain value changes without a gesture leave this at zero.
    int begins = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begins; }
};

// The processor member is constructed before SetUp runs, so the user folders are cleared after
// construction and before the test body.
struct SnapshotTest : ::testing::Test
{
    void SetUp() override { halvex::test::clearUserFolders(); }

    tarvo::TarvoProcessor processor;
    // Must stay declared after the processor, because members are initialised in declaration order
    // and this binds to a part of it.
    juce::AudioProcessorValueTreeState& tree = processor.parameters;

    // The ID must exist: getParameter returns null for an unknown one and the result is
    // dereferenced unchecked.
    juce::RangedAudioParameter& param (const char* id) { return *tree.getParameter (id); }
    float plain (const char* id) { return param (id).convertFrom0to1 (param (id).getValue()); }
    // Parameters hold normalised values from 0 to 1, so the plain value is converted before it is
    // set.
    void setPlain (const char* id, float v) { varnel::setWithGesture (param (id), param (id).convertTo0to1 (v)); }

    juce::ValueTree snapshotOf (const juce::String& paramsXml)
    {
        return juce::ValueTree::fromXml ("<SNAPSHOT>" + paramsXml + "</SNAPSHOT>");
    }
};
} // namespace

TEST_F (SnapshotTest, CapturesEveryParameterButBypassInOrderAsPlainValues)
{
    setPlain (tarvo::ids::gain, 5.0f);
    const auto snapshot = varnel::captureSnapshot (tree);
    EXPECT_TRUE (snapshot.hasType ("SNAPSHOT"));
    ASSERT_EQ (snapshot.getNumChildren(), 10);
    EXPECT_EQ (snapshot.getChild (0)["id"].toString(), "gain");
    // The plain 5 is stored, not its normalised form, which could not exceed 1.
    EXPECT_NEAR ((double) snapshot.getChild (0)["value"], 5.0, 1e-4);
    EXPECT_EQ (snapshot.getChild (9)["id"].toString(), "link");
    EXPECT_FALSE (snapshot.getChildWithProperty ("id", "bypass").isValid());
}

TEST_F (SnapshotTest, StoresAutoReleaseFromTheReleaseNotFromTheSwitch)
{
    struct Case
    {
        float releaseMs;
        float switchValue;
        double stored;
    };
    // Each row sets the switch against the release time. A release of 1 stores 1 although the
    // switch is off, and a release of 100 stores 0 although it is on.
    for (const auto& c : { Case { 1.0f, 0.0f, 1.0 }, Case { 100.0f, 1.0f, 0.0 } })
    {
        setPlain (tarvo::ids::release, c.releaseMs);
        param (tarvo::ids::autoRelease).setValueNotifyingHost (c.switchValue);
        const auto child = varnel::captureSnapshot (tree).getChildWithProperty ("id", "autoRelease");
        EXPECT_EQ ((double) child["value"], c.stored) << c.releaseMs;
    }
}

TEST_F (SnapshotTest, AppliesLimitedFiniteValuesAndNeverTouchesBypass)
{
    struct Case
    {
        const char* xml;
        const char* id;
        float expected;
    };
    // Out-of-range numbers land on the nearest limit, and nan, inf, text or an empty value end as
    // 0. A missing value or an ID in the wrong case leaves gain at 2. The element name is not
    // compared, so OTHER still sets gain. With autoRelease on, the release ends at 1 even though
    // the same snapshot asks for 300.
    const Case cases[] = {
        { R"(<PARAM id="gain" value="99"/>)", "gain", 30.0f },
        { R"(<PARAM id="gain" value="-99"/>)", "gain", -12.0f },
        { R"(<PARAM id="gain" value="nan"/>)", "gain", 0.0f },
        { R"(<PARAM id="gain" value="inf"/>)", "gain", 0.0f },
        { R"(<PARAM id="gain" value="text"/>)", "gain", 0.0f },
        { R"(<PARAM id="ceiling" value="nan"/>)", "ceiling", 0.0f },
        { R"(<OTHER id="gain" value="4"/>)", "gain", 4.0f },
        { R"(<PARAM id="Gain" value="4"/>)", "gain", 2.0f },
        { R"(<PARAM id="bypass" value="1"/>)", "bypass", 0.0f },
        { R"(<PARAM id="autoRelease" value="1"/><PARAM id="release" value="300"/>)", "release", 1.0f },
        { R"(<PARAM id="release" value="300"/>)", "release", 300.0f },
        { R"(<PARAM id="gain"/>)", "gain", 2.0f },
        { R"(<PARAM id="gain" value=""/>)", "gain", 0.0f },
    };

    for (const auto& c : cases)
    {
        // Starting from 2 tells an ignored entry, which stays at 2, from one that was applied as
        // 0.
        setPlain (tarvo::ids::gain, 2.0f);
        varnel::applySnapshot (tree, snapshotOf (c.xml));
        EXPECT_TRUE (std::isfinite (plain (c.id))) << c.xml;
        EXPECT_NEAR (plain (c.id), c.expected, 1e-3f) << c.xml;
        // The autoRelease row leaves the switch on. It has to be off again before the next row,
        // which expects a release of 300.
        param (tarvo::ids::autoRelease).setValueNotifyingHost (0.0f);
    }
}

TEST_F (SnapshotTest, ReapplyingTheCurrentSettingsSendsNoGesture)
{
    setPlain (tarvo::ids::gain, 3.0f);
    setPlain (tarvo::ids::style, 2.0f);
    const auto snapshot = varnel::captureSnapshot (tree);

    GestureCounter counter;
    // Added after the setup calls, so their own gestures are not counted.
    processor.addListener (&counter);
    varnel::applySnapshot (tree, snapshot);
    EXPECT_EQ (counter.begins, 0);

    varnel::resetToDefaults (tree);
    EXPECT_EQ (counter.begins, 2); // one gesture per changed parameter
    // The counter is a local and the processor outlives it, so it must be unregistered before the
    // test ends.
    processor.removeListener (&counter);

    for (auto* p : processor.getParameters())
        EXPECT_NEAR (p->getValue(), p->getDefaultValue(), 1e-6f);
}

TEST_F (SnapshotTest, WritesPresetFilesInTheirExactTextForm)
{
    const auto folder = halvex::test::presetsFolder();
    struct Case
    {
        const char* description;
        const char* expectedAttributes;
    };
    const Case cases[] = {
        { "", "plugin=Tarvo formatVersion=1 savedBy=1.0.12" },
        { "Warm", "plugin=Tarvo formatVersion=1 description=Warm savedBy=1.0.12" },
    };

    for (const auto& c : cases)
    {
        // Both rows write to the same path, so the second write has to replace the first file
        // completely.
        const auto file = folder.getChildFile ("Case.varnelpreset");
        ASSERT_TRUE (varnel::presetFile::write (tree, "Tarvo", c.description, file));
        const auto text = file.loadFileAsString();
        EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;
        // With the CR LF pairs removed, a remaining line feed would be one without its carriage
        // return.
        EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));
        EXPECT_TRUE (text.endsWith ("</SNAPSHOT>\r\n"));
        EXPECT_FALSE (text.contains ("bypass"));

        auto xml = juce::parseXML (text);
        ASSERT_NE (xml, nullptr);
        juce::StringArray attributes;
        // Joining the attributes in file order checks names, values and order at once. An empty
        // description must leave out the attribute altogether.
        for (int i = 0; i < xml->getNumAttributes(); ++i)
            attributes.add (xml->getAttributeName (i) + "=" + xml->getAttributeValue (i));
        EXPECT_EQ (attributes.joinIntoString (" "), c.expectedAttributes);
        EXPECT_EQ (xml->getNumChildElements(), 10);

        const auto read = varnel::presetFile::read (file);
        ASSERT_TRUE (read.has_value());
        EXPECT_EQ (read->getNumChildren(), 10);
    }
}

TEST_F (SnapshotTest, ReadsNothingFromDamagedOrMissingPresetFiles)
{
    const auto folder = juce::File::createTempFile ("presets");
    // createTempFile only picks an unused name, so the directory has to be created here.
    ASSERT_TRUE (folder.createDirectory());
    const auto binary = folder.getChildFile ("binary.varnelpreset");
    const unsigned char bytes[] = { 0x3c, 0xff, 0xfe, 0xc3, 0x28, 0x00, 0x80 };
    binary.replaceWithData (bytes, sizeof (bytes));
    folder.getChildFile ("broken.varnelpreset").replaceWithText ("<SNAPSHOT><PARAM id=");

    // These checks are non-fatal, so the folder is still deleted when one of them fails.
    EXPECT_FALSE (varnel::presetFile::read (binary).has_value());
    EXPECT_FALSE (varnel::presetFile::read (folder.getChildFile ("broken.varnelpreset")).has_value());
    EXPECT_FALSE (varnel::presetFile::read (folder.getChildFile ("missing.varnelpreset")).has_value());
    folder.deleteRecursively();
}
