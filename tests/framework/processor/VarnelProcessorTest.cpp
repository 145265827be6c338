/*
 * Checks the processor's behaviour towards a host and its controls: grouping parameter gestures
 * into undo steps, accepting bus layouts, answering fixed queries and feeding level meters. In the
 * undo tests a gesture opens a transaction, value changes fall inside it, and undo or redo is then
 * read back from the live parameter. Changes made without a gesture, or from another thread, reach
 * the state tree later through its timer, so those tests pump messages before looking at the
 * history. The meter test stands apart and uses no processor.
 */
#include "product/engine/TarvoProcessor.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using Layout = juce::AudioProcessor::BusesLayout;

// Builds a layout with exactly one bus in each direction; a disabled set still counts as a bus.
Layout makeLayout (juce::AudioChannelSet input, juce::AudioChannelSet output)
{
    Layout layout;
    layout.inputBuses.add (input);
    layout.outputBuses.add (output);
    return layout;
}

struct VarnelProcessorTest : ::testing::Test
{
    tarvo::TarvoProcessor processor;

    juce::RangedAudioParameter& param (const char* id) { return *processor.parameters.getParameter (id); }

    // Reads the state tree's copy, which can lag behind the live parameter. An unknown id yields
    // an invalid tree, and its value reads as 0.
    float storedValue (const char* id) { return processor.parameters.state.getChildWithProperty ("id", id)["value"]; }

    // The tree's timer copies parameter values into the tree on the message thread, when it gets to it.
    bool waitUntilStored (const char* id, float plainValue)
    {
        return halvex::test::pumpMessagesUntil ([&] { return std::abs (storedValue (id) - plainValue) < 1e-4f; });
    }

    // Takes a value in the parameter's own units and brackets the change with begin and end, which
    // is what makes the processor record it as undoable.
    void gestureTo (juce::RangedAudioParameter& p, float plainValue)
    {
        p.beginChangeGesture();
        p.setValueNotifyingHost (p.convertTo0to1 (plainValue));
        p.endChangeGesture();
    }
};
} // namespace

TEST_F (VarnelProcessorTest, AGestureIsOneUndoStepThatRestoresTheValue)
{
    auto& gain = param (tarvo::ids::gain);
    gestureTo (gain, 6.0f);
    EXPECT_NEAR (gain.convertFrom0to1 (gain.getValue()), 6.0f, 1e-4f);
    ASSERT_TRUE (processor.undoManager.canUndo());

    processor.undoManager.undo();
    EXPECT_NEAR (gain.convertFrom0to1 (gain.getValue()), 0.0f, 1e-4f);
    // Nothing may be left to undo: a second step here would mean the gesture had been split, or
    // that construction had left an entry behind.
    EXPECT_FALSE (processor.undoManager.canUndo());

    processor.undoManager.redo();
    EXPECT_NEAR (gain.convertFrom0to1 (gain.getValue()), 6.0f, 1e-4f);
}

TEST_F (VarnelProcessorTest, UndoAfterAutomationRestoresTheAutomatedValueNotAnOlderOne)
{
    // Automation reaches the state tree only when the tree next flushes; a gesture that starts
    // before that must still undo to the value the user saw.
    auto& gain = param (tarvo::ids::gain);
    // Sent without a gesture, so it must not become an undo step of its own.
    gain.setValueNotifyingHost (gain.convertTo0to1 (9.0f));
    gestureTo (gain, 3.0f);

    // Gain went from 0 to 9 by automation and then to 3 by gesture. Undo must give 9; a stale tree
    // value would give 0.
    processor.undoManager.undo();
    EXPECT_NEAR (gain.convertFrom0to1 (gain.getValue()), 9.0f, 1e-4f);
    EXPECT_FALSE (processor.undoManager.canUndo());
}

TEST_F (VarnelProcessorTest, OverlappingGesturesFormOneTransaction)
{
    auto& gain = param (tarvo::ids::gain);
    auto& ceiling = param (tarvo::ids::ceiling);

    gain.beginChangeGesture();
    gain.setValueNotifyingHost (gain.convertTo0to1 (4.0f));
    // Starts while the gain gesture is still open, so it has to join that transaction rather than
    // begin a second one.
    ceiling.beginChangeGesture();
    ceiling.setValueNotifyingHost (ceiling.convertTo0to1 (-3.0f));
    gain.setValueNotifyingHost (gain.convertTo0to1 (5.0f));
    // Gain is released first while ceiling is still held; the transaction spans both until the
    // last gesture ends.
    gain.endChangeGesture();
    ceiling.endChangeGesture();

    processor.undoManager.undo();
    EXPECT_NEAR (gain.convertFrom0to1 (gain.getValue()), 0.0f, 1e-4f);
    EXPECT_NEAR (ceiling.convertFrom0to1 (ceiling.getValue()), -1.0f, 1e-4f);
    EXPECT_FALSE (processor.undoManager.canUndo());
}

TEST_F (VarnelProcessorTest, TwoControlsDraggedAtOnceThroughAttachmentsAreOneUndoStep)
{
    // JUCE's attachment would begin a transaction of its own on every gesture; controls leave the
    // transactions to the processor's gesture listener instead.
    auto& gain = param (tarvo::ids::gain);
    auto& ceiling = param (tarvo::ids::ceiling);
    // The null third argument is the undo manager. Without one the attachment starts no
    // transaction, and the empty callback is enough because the test reads the parameters
    // directly.
    juce::ParameterAttachment gainControl (
        gain, [] (float) {}, nullptr);
    juce::ParameterAttachment ceilingControl (
        ceiling, [] (float) {}, nullptr);

    gainControl.beginGesture();
    gainControl.setValueAsPartOfGesture (8.0f);
    ceilingControl.beginGesture();
    ceilingControl.setValueAsPartOfGesture (-6.0f);
    gainControl.setValueAsPartOfGesture (10.0f);
    gainControl.endGesture();
    // Moves ceiling after gain has been released, to show that the remaining gesture still writes
    // into the shared step.
    ceilingControl.setValueAsPartOfGesture (-7.0f);
    ceilingControl.endGesture();

    processor.undoManager.undo();
    EXPECT_NEAR (gain.convertFrom0to1 (gain.getValue()), 0.0f, 1e-4f);
    EXPECT_NEAR (ceiling.convertFrom0to1 (ceiling.getValue()), -1.0f, 1e-4f);
    EXPECT_FALSE (processor.undoManager.canUndo());

    // Redo brings back the final values, 10 and -7, and not the 8 and -6 passed on the way.
    processor.undoManager.redo();
    EXPECT_NEAR (gain.convertFrom0to1 (gain.getValue()), 10.0f, 1e-4f);
    EXPECT_NEAR (ceiling.convertFrom0to1 (ceiling.getValue()), -7.0f, 1e-4f);
}

TEST_F (VarnelProcessorTest, RepeatedBeginForTheSameParameterStartsANewTransaction)
{
    // JUCE's parameter asserts on a nested gesture, so the host's calls are made on the listener directly.
    auto& gain = param (tarvo::ids::gain);
    const auto index = gain.getParameterIndex();

    processor.audioProcessorParameterChangeGestureBegin (&processor, index);
    gain.setValueNotifyingHost (gain.convertTo0to1 (3.0f));
    // A second begin with no end in between must close the step that took gain from 0 to 3, so the
    // move to 9 lands in a new one.
    processor.audioProcessorParameterChangeGestureBegin (&processor, index);
    gain.setValueNotifyingHost (gain.convertTo0to1 (9.0f));
    processor.audioProcessorParameterChangeGestureEnd (&processor, index);

    // The first undo returns to 3 and the second to 0, which proves there were two separate steps.
    processor.undoManager.undo();
    EXPECT_NEAR (gain.convertFrom0to1 (gain.getValue()), 3.0f, 1e-4f);
    ASSERT_TRUE (processor.undoManager.canUndo());
    processor.undoManager.undo();
    EXPECT_NEAR (gain.convertFrom0to1 (gain.getValue()), 0.0f, 1e-4f);
}

TEST_F (VarnelProcessorTest, AutomationFromAnotherThreadLeavesTheUndoHistoryAlone)
{
    auto& gain = param (tarvo::ids::gain);
    // Even a complete gesture must go unrecorded when it comes from a thread other than the
    // message thread.
    std::thread audio (
        [&]
        {
        gain.beginChangeGesture();
        gain.setValueNotifyingHost (gain.convertTo0to1 (12.0f));
        gain.endChangeGesture();
    });
    audio.join();

    // Waiting for the tree to take the value matters: checked earlier, the history could be empty
    // simply because the change had not been copied yet.
    ASSERT_TRUE (waitUntilStored (tarvo::ids::gain, 12.0f));
    EXPECT_FALSE (processor.undoManager.canUndo());
}

TEST_F (VarnelProcessorTest, ChangesWithoutAGestureAreNotRecorded)
{
    auto& gain = param (tarvo::ids::gain);
    gain.setValueNotifyingHost (gain.convertTo0to1 (2.0f));
    // Same wait as in the threaded test, but here the change comes from the message thread and
    // lacks a gesture.
    ASSERT_TRUE (waitUntilStored (tarvo::ids::gain, 2.0f));
    EXPECT_FALSE (processor.undoManager.canUndo());
}

TEST_F (VarnelProcessorTest, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    using Set = juce::AudioChannelSet;
    EXPECT_TRUE (processor.checkBusesLayoutSupported (makeLayout (Set::stereo(), Set::stereo())));
    EXPECT_TRUE (processor.checkBusesLayoutSupported (makeLayout (Set::mono(), Set::mono())));
    EXPECT_FALSE (processor.checkBusesLayoutSupported (makeLayout (Set::mono(), Set::stereo())));
    EXPECT_FALSE (processor.checkBusesLayoutSupported (makeLayout (Set::stereo(), Set::mono())));
    // Matching input and output is not enough; the set itself must be mono or stereo.
    EXPECT_FALSE (processor.checkBusesLayoutSupported (makeLayout (Set::create5point1(), Set::create5point1())));
    EXPECT_FALSE (processor.checkBusesLayoutSupported (makeLayout (Set::disabled(), Set::stereo())));

    auto withSecondInput = [] (Set second)
    {
        auto layout = makeLayout (Set::stereo(), Set::stereo());
        layout.inputBuses.add (second);
        return layout;
    };
    // Calls isBusesLayoutSupported directly, because checkBusesLayoutSupported also compares the
    // number of buses and would refuse a second input on that count alone. The extra input may be
    // disabled or mono beside a stereo main pair, but not 5.1.
    EXPECT_TRUE (processor.isBusesLayoutSupported (withSecondInput (Set::disabled())));
    EXPECT_TRUE (processor.isBusesLayoutSupported (withSecondInput (Set::mono())));
    EXPECT_FALSE (processor.isBusesLayoutSupported (withSecondInput (Set::create5point1())));
}

TEST_F (VarnelProcessorTest, AnswersTheHostsFixedQuestions)
{
    EXPECT_EQ (processor.getName(), "Halvex Limiter");
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    // Index 7 lies beyond the single program, yet gives the same name.
    EXPECT_EQ (processor.getProgramName (7), "Default");
    // Selecting program 3 has no effect, so the current program stays 0.
    processor.setCurrentProgram (3);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getBypassParameter(), processor.parameters.getParameter ("bypass"));
    // Bypass must stay the last parameter, in line with its place in the saved state.
    EXPECT_EQ (processor.getParameters().getLast(), processor.getBypassParameter());
}

TEST (LevelMeterSource, AccumulatesBetweenReadingsAndTakesByExchange)
{
    varnel::LevelMeterSource meter;
    juce::AudioBuffer<float> block (2, 4);
    block.clear();
    block.setSample (0, 1, 0.5f);
    block.setSample (1, 2, -0.25f);
    meter.push (block);
    // Replaces the 0.5 in the same buffer, while the right channel's -0.25 stays and is pushed a
    // second time.
    block.setSample (0, 1, -0.25f);
    meter.push (block);

    const auto left = meter.takeChannel (0);
    // Two pushes of four samples give 8. The peak is the larger magnitude, 0.5, and the squares
    // add up to 0.25 + 0.0625 = 0.3125.
    EXPECT_EQ (left.sampleCount, 8);
    EXPECT_FLOAT_EQ (left.peak, 0.5f);
    EXPECT_FLOAT_EQ (left.sumSquares, 0.25f + 0.0625f);
    // Taking a reading empties that channel only: left now reports 0 samples, while right still
    // holds its 8.
    EXPECT_EQ (meter.takeChannel (0).sampleCount, 0);
    const auto right = meter.takeChannel (1);
    EXPECT_EQ (right.sampleCount, 8);
    // The sample was -0.25, so the peak is an absolute value.
    EXPECT_FLOAT_EQ (right.peak, 0.25f);

    // A block with two channels but no samples must leave the channel count at 2.
    juce::AudioBuffer<float> empty (2, 0);
    meter.push (empty);
    EXPECT_EQ (meter.numChannels.load(), 2);

    juce::AudioBuffer<float> mono (1, 3);
    mono.clear();
    // The channel count follows the latest block, so it drops from 2 to 1.
    meter.push (mono);
    EXPECT_EQ (meter.numChannels.load(), 1);
}
