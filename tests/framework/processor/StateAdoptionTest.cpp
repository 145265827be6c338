// Adopting a loaded state on the message thread: in place, once per child, with the parameter
// tree bound to the live children afterwards.

#include "framework/processor/Snapshot.h"
#include "product/engine/TarvoProcessor.h"
#include "tests/support/UserFolders.h"

#include <gtest/gtest.h>

namespace
{
// Used both to build the crowded state and to list the IDs expected after saving, so the two stay
// in step.
constexpr int unknownEntries = 5000;
constexpr int duplicateEntries = 3000;

juce::MemoryBlock blockFromXml (const juce::XmlElement& xml)
{
    // Uses the processor's own binary wrapping of XML, the counterpart of getXmlFromBinary in
    // saved().
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

/** A state with thousands of entries for no parameter, duplicates of a real one and a child of
    another type that carries a parameter's ID. */
juce::MemoryBlock crowdedState()
{
    juce::XmlElement root ("VARNEL_STATE");
    root.setAttribute ("presetName", "Crowded");
    for (int i = 0; i < unknownEntries; ++i)
    {
        auto* entry = root.createNewChildElement ("PARAM");
        entry->setAttribute ("id", "unknown" + juce::String (i));
        entry->setAttribute ("value", i);
    }

    // The first gain entry says 6 and the later ones 9, so the loaded value shows which one won.
    auto* gain = root.createNewChildElement ("PARAM");
    gain->setAttribute ("id", "gain");
    gain->setAttribute ("value", 6.0);
    for (int i = 0; i < duplicateEntries; ++i)
    {
        auto* duplicate = root.createNewChildElement ("PARAM");
        duplicate->setAttribute ("id", "gain");
        duplicate->setAttribute ("value", 9.0);
    }

    // Carries a valid parameter ID under another element name. Were it accepted, ceiling would
    // load as -7. State loading is stricter here than applySnapshot, which takes entries of any
    // element name.
    auto* impostor = root.createNewChildElement ("OTHER");
    impostor->setAttribute ("id", "ceiling");
    impostor->setAttribute ("value", -7.0);
    return blockFromXml (root);
}

// Holds gain alone, so loading it also shows what happens to entries the previous state had and
// this one lacks.
juce::MemoryBlock plainState (float gainDb)
{
    juce::XmlElement root ("VARNEL_STATE");
    root.setAttribute ("presetName", "Plain");
    auto* gain = root.createNewChildElement ("PARAM");
    gain->setAttribute ("id", "gain");
    gain->setAttribute ("value", gainDb);
    return blockFromXml (root);
}

// Notes the name of each changed property in call order, without its value or the child it belongs
// to.
struct RecordingListener : juce::ValueTree::Listener
{
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
    {
        changed.add (property.toString());
    }

    juce::StringArray changed;
};

struct StateAdoption : ::testing::Test
{
    void SetUp() override { halvex::test::clearUserFolders(); }

    tarvo::TarvoProcessor processor;

    juce::RangedAudioParameter& param (const char* id) { return *processor.parameters.getParameter (id); }
    float plain (const char* id) { return param (id).convertFrom0to1 (param (id).getValue()); }
    void setPlain (const char* id, float value)
    {
        varnel::setWithGesture (param (id), param (id).convertTo0to1 (value));
    }

    void load (const juce::MemoryBlock& block)
    {
        processor.setStateInformation (block.getData(), (int) block.getSize());
    }

    // Returns null when the saved block does not parse back to XML, so check it before use if that
    // is possible.
    std::unique_ptr<juce::XmlElement> saved()
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    }

    // Counts by type because getParameters returns base class pointers, and only ranged parameters
    // have the paramID used here.
    int numRangedParameters()
    {
        int count = 0;
        for (auto* p : processor.getParameters())
            count += dynamic_cast<juce::RangedAudioParameter*> (p) != nullptr ? 1 : 0;
        return count;
    }
};
} // namespace

TEST_F (StateAdoption, CrowdedStatesLoadTheFirstEntryPerParameterAndCarryTheRestAlong)
{
    load (crowdedState());
    EXPECT_NEAR (plain (tarvo::ids::gain), 6.0f, 1.0e-4f);
    // Neither -7 from the OTHER entry nor any other stored value reaches ceiling.
    EXPECT_NEAR (plain (tarvo::ids::ceiling), -1.0f, 1.0e-4f);

    const auto xml = saved();
    ASSERT_NE (xml, nullptr);

    // The parameters first in the processor's order, then the unknown entries in stored order.
    juce::StringArray expectedIds;
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            expectedIds.add (ranged->paramID);
    for (int i = 0; i < unknownEntries; ++i)
        expectedIds.add ("unknown" + juce::String (i));
    // Stands for one last child without an id attribute, for which getStringAttribute returns an
    // empty string.
    expectedIds.add ({});

    juce::StringArray savedIds;
    for (auto* child : xml->getChildIterator())
        savedIds.add (child->getStringAttribute ("id"));
    // Comparing the whole list also proves that the 3000 duplicates are gone, since gain may
    // appear only once.
    EXPECT_EQ (savedIds, expectedIds);
    EXPECT_EQ (expectedIds[numRangedParameters() - 1], "bypass");
    EXPECT_NE (xml->getChildByName ("AB_COMPARE"), nullptr);
    EXPECT_EQ (xml->getChildByName ("OTHER"), nullptr);

    // A plain state afterwards replaces all of it.
    load (plainState (2.0f));
    EXPECT_NEAR (plain (tarvo::ids::gain), 2.0f, 1.0e-4f);
    EXPECT_EQ (processor.parameters.state.getNumChildren(), numRangedParameters());
    // The saved XML has one element more than the live tree, which holds just one child per
    // parameter.
    EXPECT_EQ (saved()->getNumChildElements(), numRangedParameters() + 1);
}

TEST_F (StateAdoption, TheLiveTreeStaysTheSameObjectBoundToTheParameters)
{
    // Copying a ValueTree copies a handle to the same shared data. If loading swapped in a new
    // tree, this handle would stay on the old one and the comparison below would fail.
    auto heldCopy = processor.parameters.state;
    RecordingListener onTree, onCopy;
    processor.parameters.state.addListener (&onTree);
    // Listeners belong to the handle they were added through, so each handle gets its own and is
    // later asked to remove it.
    heldCopy.addListener (&onCopy);

    load (crowdedState());
    load (plainState (-3.0f));

    EXPECT_EQ (heldCopy, processor.parameters.state);
    EXPECT_TRUE (onTree.changed.contains ("presetName"));
    EXPECT_TRUE (onCopy.changed.contains ("presetName"));
    EXPECT_EQ (heldCopy.getProperty ("presetName").toString(), "Plain");

    // Host changes reach the live children, and changes of the children reach the parameters.
    param (tarvo::ids::ceiling).setValueNotifyingHost (param (tarvo::ids::ceiling).convertTo0to1 (-4.0f));
    // Called for its side effect: it writes pending parameter values into the tree before copying.
    // Without it the child might still hold the old value, as that normally happens on a timer.
    processor.parameters.copyState();
    EXPECT_NEAR ((float) heldCopy.getChildWithProperty ("id", tarvo::ids::ceiling).getProperty ("value"), -4.0f,
                 1.0e-4f);

    // The opposite direction: writing the property moves the parameter at once, and the null undo
    // manager keeps it out of the history.
    heldCopy.getChildWithProperty ("id", tarvo::ids::gain).setProperty ("value", 5.0f, nullptr);
    EXPECT_NEAR (plain (tarvo::ids::gain), 5.0f, 1.0e-4f);

    processor.parameters.state.removeListener (&onTree);
    heldCopy.removeListener (&onCopy);
}

TEST_F (StateAdoption, UndoActsOnTheLiveParametersAfterACrowdedLoad)
{
    // Gain goes from 0 to 4 here and the load then makes it 6. The last undo must give 0, the
    // value before this edit, so the load neither clears the history nor adds a step of its own.
    setPlain (tarvo::ids::gain, 4.0f);
    load (crowdedState());
    EXPECT_NEAR (plain (tarvo::ids::gain), 6.0f, 1.0e-4f);

    setPlain (tarvo::ids::ceiling, -6.0f);
    // Takes back only the ceiling edit, returning to the -1 that was in force after the load.
    processor.undoManager.undo();
    EXPECT_NEAR (plain (tarvo::ids::ceiling), -1.0f, 1.0e-4f);

    // The change made before the load still acts on the same, live child.
    processor.undoManager.undo();
    EXPECT_NEAR (plain (tarvo::ids::gain), 0.0f, 1.0e-4f);
}
