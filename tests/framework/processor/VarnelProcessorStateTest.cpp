/*
 * Checks how the processor saves itself to a state block and restores from one. Tests set
 * parameters through the fixture or write XML by hand, pack it into JUCE's binary form, pass it to
 * setStateInformation and then read back parameters, tree properties, undo history or a second
 * save. Hand-written XML reaches cases a normal save would not produce, such as non-finite
 * numbers, duplicates and old versions. The first two groups of checks fix the saved layout and
 * the round trip; later ones cover refused blocks, undo, migration and the UI scale.
 */
#include "framework/processor/Snapshot.h"
#include "product/engine/TarvoProcessor.h"
#include "tests/support/UserFolders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
using tarvo::TarvoProcessor;

// Records the versions it is asked to migrate, in call order.
struct MigratingProcessor : TarvoProcessor
{
    std::vector<int> migrated;
    // Leaves the tree as it is, so the list reflects only which versions the load passes in and in
    // what order.
    void migrateState (juce::ValueTree&, int storedVersion) override { migrated.push_back (storedVersion); }
};

// Gives hand-written XML the same binary framing that a real save has, so it takes the normal load
// path. The text must be well-formed XML.
juce::MemoryBlock blockFromXml (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    auto xml = juce::parseXML (xmlText);
    EXPECT_NE (xml, nullptr);
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

void load (juce::AudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

struct StateBlockTest : ::testing::Test
{
    // GoogleTest constructs the fixture before calling SetUp, so the processor member already
    // exists when the folders are cleared; the test body starts afterwards.
    void SetUp() override { halvex::test::clearUserFolders(); }

    TarvoProcessor processor;

    // The id must name an existing parameter, because the looked-up pointer is dereferenced
    // without a check.
    juce::RangedAudioParameter& param (const char* id) { return *processor.parameters.getParameter (id); }
    // Parameters hold a normalised 0 to 1 value; this converts it to the parameter's own units, so
    // a gain of 7.5 reads as 7.5.
    float plain (const char* id)
    {
        auto& p = param (id);
        return p.convertFrom0to1 (p.getValue());
    }
    // Goes through a gesture rather than a bare value change, because the undo test needs each
    // call to leave an undoable step.
    void setPlain (const char* id, float value)
    {
        varnel::setWithGesture (param (id), param (id).convertTo0to1 (value));
    }

    juce::MemoryBlock save()
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }
};
} // namespace

TEST_F (StateBlockTest, AFreshBlockIsBinaryXmlWithVersionParametersInOrderAndAnEmptyAB)
{
    const auto block = save();
    // JUCE's binary XML starts with eight bytes, a marker and a text length, so a block must be
    // longer than that to hold any XML.
    ASSERT_GT (block.getSize(), 8u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (block.getData()), 0x21324356u);

    auto xml = xmlOf (block);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("VARNEL_STATE"));
    EXPECT_EQ (xml->getStringAttribute ("stateVersion"), "1");
    EXPECT_EQ (xml->getStringAttribute ("savedBy"), "1.0.12");

    // The order is part of the check: child i must carry the i-th id, so adding or moving a
    // parameter means changing this list and the counts below.
    const char* expectedOrder[] = { "gain",   "ceiling",     "release",      "lookahead", "style", "oversampling",
                                    "dither", "autoRelease", "noiseShaping", "link",      "bypass" };
    // Eleven parameters plus the AB_COMPARE child, which comes last at index 11.
    ASSERT_EQ (xml->getNumChildElements(), 12);
    for (int i = 0; i < 11; ++i)
    {
        auto* child = xml->getChildElement (i);
        EXPECT_TRUE (child->hasTagName ("PARAM"));
        EXPECT_EQ (child->getStringAttribute ("id"), expectedOrder[i]);
    }

    auto* ab = xml->getChildElement (11);
    EXPECT_TRUE (ab->hasTagName ("AB_COMPARE"));
    EXPECT_EQ (ab->getStringAttribute ("active"), "0");
    EXPECT_EQ (ab->getNumChildElements(), 0);

    // The live tree never carries the block's own marks.
    EXPECT_FALSE (processor.parameters.state.hasProperty ("stateVersion"));
    EXPECT_FALSE (processor.parameters.state.getChildWithName ("AB_COMPARE").isValid());
}

TEST_F (StateBlockTest, RoundTripsEveryParameterAndInstanceProperty)
{
    // autoRelease is not set here, since its saved value follows from release, as the next test
    // shows.
    setPlain (tarvo::ids::gain, 7.5f);
    setPlain (tarvo::ids::ceiling, -3.0f);
    setPlain (tarvo::ids::release, 250.0f);
    setPlain (tarvo::ids::lookahead, 3.0f);
    setPlain (tarvo::ids::style, 2.0f);
    setPlain (tarvo::ids::oversampling, 4.0f);
    setPlain (tarvo::ids::dither, 1.0f);
    setPlain (tarvo::ids::noiseShaping, 1.0f);
    setPlain (tarvo::ids::link, 40.0f);
    setPlain ("bypass", 1.0f);
    processor.setUiScale (1.25f);
    // These properties sit on the root of the state tree. The null undo manager keeps the writes
    // out of the undo history.
    processor.parameters.state.setProperty ("presetName", "Loud Master", nullptr);
    processor.parameters.state.setProperty ("tesselFinish", 0, nullptr);
    processor.parameters.state.setProperty ("grRange", 12, nullptr);

    TarvoProcessor restored;
    load (restored, save());

    // Compares normalised values, so a single tolerance suits parameters with different units and
    // ranges.
    for (auto* p : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        EXPECT_NEAR (restored.parameters.getParameter (ranged->paramID)->getValue(), ranged->getValue(), 1e-5f)
            << ranged->paramID;
    }
    EXPECT_FLOAT_EQ (restored.getUiScale(), 1.25f);
    EXPECT_EQ (restored.parameters.state["presetName"].toString(), "Loud Master");
    EXPECT_EQ ((int) restored.parameters.state["tesselFinish"], 0);
    EXPECT_EQ ((int) restored.parameters.state["grRange"], 12);
}

TEST_F (StateBlockTest, SavesAutoReleaseFromTheReleaseAtItsMinimum)
{
    struct Case
    {
        float releaseMs;
        float autoReleaseSwitch;
        const char* saved;
    };
    // Crosses both release values with both switch positions. A release of 1 saves "1" and a
    // release of 80 saves "0" whichever way the switch is set, so the switch has no say in what is
    // saved.
    const Case cases[] = { { 1.0f, 0.0f, "1" }, { 80.0f, 1.0f, "0" }, { 1.0f, 1.0f, "1" }, { 80.0f, 0.0f, "0" } };

    for (const auto& c : cases)
    {
        setPlain (tarvo::ids::release, c.releaseMs);
        // The switch is written last, so the result cannot come from a later release change
        // overwriting it.
        param (tarvo::ids::autoRelease).setValueNotifyingHost (c.autoReleaseSwitch);
        auto xml = xmlOf (save());
        auto* child = xml->getChildByAttribute ("id", "autoRelease");
        ASSERT_NE (child, nullptr);
        EXPECT_EQ (child->getStringAttribute ("value"), c.saved) << c.releaseMs;
    }
}

TEST_F (StateBlockTest, LoadingAppliesAutoReleaseDefaultsAndLimitsEveryValue)
{
    struct Case
    {
        const char* paramsXml;
        const char* id;
        float expected;
    };
    // A missing parameter takes its default, such as 100 for link or -1 for ceiling. A value that
    // is not a finite number ends up as 0 held within the range instead: 0 for gain and ceiling, 1
    // for release. A gain of 99 is held to 30, the first of two duplicates wins, and
    // autoRelease="1" puts release at 1 even though 200 is stored.
    const Case cases[] = {
        { R"(<PARAM id="autoRelease" value="1"/><PARAM id="release" value="200"/>)", "release", 1.0f },
        { R"(<PARAM id="autoRelease" value="0"/><PARAM id="release" value="200"/>)", "release", 200.0f },
        { R"(<PARAM id="gain" value="3"/>)", "link", 100.0f },
        { R"(<PARAM id="gain" value="3"/>)", "gain", 3.0f },
        { R"(<PARAM id="gain" value="nan"/>)", "gain", 0.0f },
        { R"(<PARAM id="gain" value="inf"/>)", "gain", 0.0f },
        { R"(<PARAM id="gain" value="-inf"/>)", "gain", 0.0f },
        { R"(<PARAM id="gain" value="1e999"/>)", "gain", 0.0f },
        { R"(<PARAM id="gain" value="loud"/>)", "gain", 0.0f },
        { R"(<PARAM id="gain" value="99"/>)", "gain", 30.0f },
        { R"(<PARAM id="ceiling" value="nan"/>)", "ceiling", 0.0f },
        { R"(<PARAM id="release" value="nan"/>)", "release", 1.0f },
        { R"(<PARAM id="gain" value="5"/><PARAM id="gain" value="9"/>)", "gain", 5.0f },
        // Only "PARAM" children set parameters, whatever other children carry the same ID.
        { R"(<PARAM id="gain" value="3"/><OTHER id="gain" value="nan"/>)", "gain", 3.0f },
        { R"(<OTHER id="gain" value="7"/><PARAM id="gain" value="3"/>)", "gain", 3.0f },
        { R"(<OTHER id="ceiling" value="-9"/>)", "ceiling", -1.0f },
    };

    // Hosts restore state on the message thread or on one of their own.
    for (const bool otherThread : { false, true })
        for (const auto& c : cases)
        {
            // Each case gets its own processor, so an id missing from the XML cannot pick up a
            // value loaded by an earlier case.
            TarvoProcessor fresh;
            setPlain (tarvo::ids::gain, 11.0f);
            const auto block =
                blockFromXml (juce::String ("<VARNEL_STATE stateVersion=\"1\">") + c.paramsXml + "</VARNEL_STATE>");
            // Joining at once keeps the captured references valid and makes sure the load has
            // finished before the values are read.
            if (otherThread)
                std::thread ([&] { load (fresh, block); }).join();
            else
                load (fresh, block);

            auto& p = *fresh.parameters.getParameter (c.id);
            const auto value = p.convertFrom0to1 (p.getValue());
            EXPECT_TRUE (std::isfinite (value)) << c.paramsXml << " other thread " << otherThread;
            EXPECT_NEAR (value, c.expected, 1e-3f) << c.paramsXml << " other thread " << otherThread;
        }
}

TEST_F (StateBlockTest, IgnoresBlocksThatAreNotItsOwnState)
{
    setPlain (tarvo::ids::gain, 6.0f);
    // Fills the other comparison slot, so that the whole-block comparison below would also notice
    // a load that disturbed it.
    processor.abCompare.copyToOtherSlot();
    processor.parameters.state.setProperty ("presetName", "Mine", nullptr);
    const auto before = save();

    // The first byte is 11, while the expected marker, stored little-endian, begins with 0x56, so
    // this block fails at the header.
    juce::MemoryBlock garbage (64);
    for (size_t i = 0; i < garbage.getSize(); ++i)
        garbage[i] = (char) (i * 37 + 11);
    // Overwrites text from byte 12 on and leaves the eight header bytes intact. The byte 0xff
    // never occurs in valid UTF-8, so the refusal has to come from reading the text.
    juce::MemoryBlock badUtf8 (before);
    for (size_t i = 12; i < 40; ++i)
        badUtf8[i] = (char) 0xff;
    // Keeps the header and only 12 bytes of text, so the XML breaks off before its root element is
    // complete.
    juce::MemoryBlock truncated (before.getData(), 20);

    // The first entry is valid XML with a different root tag; its gain of -5 would show up if the
    // tag were not checked.
    const juce::MemoryBlock blocks[] = {
        blockFromXml (R"(<SNAPSHOT plugin="Tarvo"><PARAM id="gain" value="-5"/></SNAPSHOT>)"),
        garbage,
        badUtf8,
        truncated,
        juce::MemoryBlock(),
    };

    for (const auto& block : blocks)
    {
        load (processor, block);
        EXPECT_NEAR (plain (tarvo::ids::gain), 6.0f, 1e-4f);
        // Comparing complete saves covers the preset name and comparison slots as well as the
        // parameters.
        EXPECT_EQ (save(), before);
    }
    // No expectation follows: a null pointer with a non-zero size only has to return without
    // crashing.
    processor.setStateInformation (nullptr, 100);
}

TEST_F (StateBlockTest, LoadingLeavesTheUndoHistoryUsable)
{
    setPlain (tarvo::ids::gain, 4.0f);
    ASSERT_TRUE (processor.undoManager.canUndo());
    // Taken before the load, so the later comparison shows that loading adds no action to the open
    // transaction.
    const auto undoCount = processor.undoManager.getNumActionsInCurrentTransaction();

    load (processor, blockFromXml (R"(<VARNEL_STATE><PARAM id="gain" value="9"/></VARNEL_STATE>)"));
    EXPECT_NEAR (plain (tarvo::ids::gain), 9.0f, 1e-4f);
    EXPECT_TRUE (processor.undoManager.canUndo());
    EXPECT_EQ (processor.undoManager.getNumActionsInCurrentTransaction(), undoCount);

    // The history still acts on the live parameters after the load.
    setPlain (tarvo::ids::ceiling, -6.0f);
    processor.undoManager.undo();
    EXPECT_NEAR (plain (tarvo::ids::ceiling), -1.0f, 1e-4f);
    // This step was recorded as gain going from 0 to 4. The load to 9 is not in the history, so
    // undo takes gain from 9 straight to 0.
    processor.undoManager.undo();
    EXPECT_NEAR (plain (tarvo::ids::gain), 0.0f, 1e-4f);
}

TEST (StateMigration, RunsEveryStoredVersionUpToZeroInOrderAndBoundsDamagedVersions)
{
    struct Case
    {
        const char* versionAttribute;
        std::vector<int> expected;
    };
    // Migration runs from the stored version up to 0: -2 gives -2, -1, 0, while 1 and 2 give no
    // calls. A missing or unreadable version counts as 0.
    const Case cases[] = {
        { "", { 0 } },
        { R"(stateVersion="-2")", { -2, -1, 0 } },
        { R"(stateVersion="0")", { 0 } },
        { R"(stateVersion="1")", {} },
        { R"(stateVersion="2")", {} },
        { R"(stateVersion="nan")", { 0 } },
    };

    for (const auto& c : cases)
    {
        MigratingProcessor processor;
        load (processor, blockFromXml (juce::String ("<VARNEL_STATE ") + c.versionAttribute + "/>"));
        EXPECT_EQ (processor.migrated, c.expected) << c.versionAttribute;
    }

    // Stepping from -2000000000 one version at a time would take two billion calls. The run must
    // be capped at 1000, yet still ascend and finish at 0.
    MigratingProcessor damaged;
    load (damaged, blockFromXml (R"(<VARNEL_STATE stateVersion="-2000000000"/>)"));
    ASSERT_FALSE (damaged.migrated.empty());
    EXPECT_LE (damaged.migrated.size(), 1000u);
    EXPECT_EQ (damaged.migrated.back(), 0);
    EXPECT_TRUE (std::is_sorted (damaged.migrated.begin(), damaged.migrated.end()));
}

TEST_F (StateBlockTest, UiScaleDefaultsToOneAndRejectsNonNumbers)
{
    EXPECT_FLOAT_EQ (processor.getUiScale(), 1.0f);
    processor.setUiScale (1.5f);
    EXPECT_FLOAT_EQ (processor.getUiScale(), 1.5f);
    // A NaN passed to the setter is ignored and the earlier 1.5 stays.
    processor.setUiScale (std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ (processor.getUiScale(), 1.5f);

    // Loading differs from the setter: an unusable stored scale resets to 1 instead of keeping the
    // current one. The first pass shows this, as it starts from 1.5.
    for (auto stored : { "nan", "inf", "-inf", "big" })
    {
        load (processor, blockFromXml (juce::String ("<VARNEL_STATE uiScale=\"") + stored + "\"/>"));
        EXPECT_FLOAT_EQ (processor.getUiScale(), 1.0f) << stored;
    }
}
