/*
 * Checks the A/B comparison through a whole processor: switching and copying slots, saving and
 * restoring them, and the lock that a host save has to wait for. The tests rely on one model: the
 * active slot's settings live in the parameters, and a snapshot is held only for the inactive
 * slot. So the tests change parameters, switch slots, and look at both the parameter values and
 * whether a slot's tree is valid. The last test needs Linux, because it reads the saver thread's
 * state from /proc.
 */
#include "framework/processor/Snapshot.h"
#include "product/engine/TarvoProcessor.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/UserFolders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace
{
// True while the thread sleeps in the kernel on a futex, as a thread does that waits for a mutex.
bool isAsleepOnALock (pid_t thread)
{
    std::ifstream current ("/proc/self/task/" + std::to_string (thread) + "/syscall");
    // If the file can't be opened the value stays -1, and if the text is not a number the failed
    // extraction stores 0. Neither is the futex call number, so both count as not asleep.
    long number = -1;
    current >> number; // "running" when it is not in a system call
    return number == SYS_futex;
}

struct ABCompareTest : ::testing::Test
{
    void SetUp() override { halvex::test::clearUserFolders(); }

    tarvo::TarvoProcessor processor;
    // Must stay below processor, since members are initialised in the order of their declaration.
    varnel::ABCompare& ab = processor.abCompare;

    juce::RangedAudioParameter& param (const char* id) { return *processor.parameters.getParameter (id); }
    // Parameters store a normalised value from 0 to 1; this and setPlain convert, so the tests can
    // use real units.
    float plain (const char* id) { return param (id).convertFrom0to1 (param (id).getValue()); }
    void setPlain (const char* id, float v) { varnel::setWithGesture (param (id), param (id).convertTo0to1 (v)); }

    // Goes through getStateInformation(), the call a host makes to save, so the tests see the tree
    // as a host would store it. Each call returns a fresh XML tree owned by the caller.
    std::unique_ptr<juce::XmlElement> savedXml()
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    }
};
} // namespace

TEST_F (ABCompareTest, EachSlotKeepsItsOwnSettingsAndBStartsFromA)
{
    setPlain (tarvo::ids::gain, 3.0f);
    ab.selectSlot (1);
    EXPECT_EQ (ab.activeSlot, 1);
    EXPECT_NEAR (plain (tarvo::ids::gain), 3.0f, 1e-4f); // B starts as a copy of A

    setPlain (tarvo::ids::gain, 8.0f);
    // A second parameter is changed in B to show that a switch carries more than the gain.
    setPlain (tarvo::ids::style, 2.0f);
    ab.selectSlot (0);
    EXPECT_NEAR (plain (tarvo::ids::gain), 3.0f, 1e-4f);
    EXPECT_NEAR (plain (tarvo::ids::style), 0.0f, 1e-4f);

    ab.selectSlot (1);
    EXPECT_NEAR (plain (tarvo::ids::gain), 8.0f, 1e-4f);
    EXPECT_NEAR (plain (tarvo::ids::style), 2.0f, 1e-4f);

    // The switch is one undo step.
    processor.undoManager.undo();
    EXPECT_NEAR (plain (tarvo::ids::gain), 3.0f, 1e-4f);
    EXPECT_NEAR (plain (tarvo::ids::style), 0.0f, 1e-4f);
}

TEST_F (ABCompareTest, ClickingTheActiveSlotDoesNothing)
{
    setPlain (tarvo::ids::gain, 3.0f);
    // Drops whatever the gain change recorded, so canUndo() below can only turn true through the
    // selectSlot() calls.
    processor.undoManager.clearUndoHistory();
    ab.selectSlot (0);
    // An index below the range is expected to act like slot 0, which is already active, so it must
    // not store a snapshot either.
    ab.selectSlot (-5);
    EXPECT_FALSE (ab.slots[0].isValid());
    EXPECT_FALSE (ab.slots[1].isValid());
    EXPECT_FALSE (processor.undoManager.canUndo());
    EXPECT_NEAR (plain (tarvo::ids::gain), 3.0f, 1e-4f);
}

TEST_F (ABCompareTest, CopyFillsTheInactiveSlotWithoutChangingAnything)
{
    setPlain (tarvo::ids::gain, 5.0f);
    ab.copyToOtherSlot();
    ASSERT_TRUE (ab.slots[1].isValid());
    // Separates the copy from the live value. An unfilled slot would start from the current
    // settings and show 1, so reading 5 proves that the earlier copy was used.
    setPlain (tarvo::ids::gain, 1.0f);
    ab.selectSlot (1);
    EXPECT_NEAR (plain (tarvo::ids::gain), 5.0f, 1e-4f);
}

TEST_F (ABCompareTest, SavingWithBActiveStoresAAndLoadingRestoresBoth)
{
    setPlain (tarvo::ids::gain, 2.0f);
    ab.selectSlot (1);
    setPlain (tarvo::ids::gain, 9.0f);

    auto xml = savedXml();
    auto* abXml = xml->getChildByName ("AB_COMPARE");
    ASSERT_NE (abXml, nullptr);
    EXPECT_EQ (abXml->getStringAttribute ("active"), "1");
    // Only the inactive slot is written as a child, because B's values are already in the saved
    // parameters.
    ASSERT_EQ (abXml->getNumChildElements(), 1);
    EXPECT_EQ (abXml->getChildElement (0)->getChildByAttribute ("id", "gain")->getDoubleAttribute ("value"), 2.0);

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    tarvo::TarvoProcessor restored;
    restored.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (restored.abCompare.activeSlot, 1);
    // The active slot has no snapshot after loading either. Its 9 comes from the parameters, while
    // A's 2 waits in slot 0 until the switch below.
    EXPECT_FALSE (restored.abCompare.slots[1].isValid());
    auto& gain = *restored.parameters.getParameter (tarvo::ids::gain);
    EXPECT_NEAR (gain.convertFrom0to1 (gain.getValue()), 9.0f, 1e-4f);
    restored.abCompare.selectSlot (0);
    EXPECT_NEAR (gain.convertFrom0to1 (gain.getValue()), 2.0f, 1e-4f);
}

TEST_F (ABCompareTest, RestoringClampsTheActiveSlotAndUsesOnlyTheFirstChild)
{
    struct Case
    {
        const char* xml;
        int active;
        bool slotFilled[2];
    };
    // An index of 7 is cut to 1 and -3 to 0, and a missing one counts as 0. The first child goes
    // to the slot that is not active, so active 1 fills slot 0 and active 0 fills slot 1. A tree
    // of another type resets the state.
    const Case cases[] = {
        { R"(<AB_COMPARE active="7"><SNAPSHOT/><SNAPSHOT/></AB_COMPARE>)", 1, { true, false } },
        { R"(<AB_COMPARE active="-3"/>)", 0, { false, false } },
        { R"(<AB_COMPARE><SNAPSHOT/></AB_COMPARE>)", 0, { false, true } },
        { R"(<OTHER active="1"><SNAPSHOT/></OTHER>)", 0, { false, false } },
    };

    // The cases run on the same object in order, so they also check that old slots are emptied:
    // the last one expects slot 1 to be empty right after the third filled it.
    for (const auto& c : cases)
    {
        ab.restoreSlots (juce::ValueTree::fromXml (c.xml));
        EXPECT_EQ (ab.activeSlot, c.active) << c.xml;
        EXPECT_EQ (ab.slots[0].isValid(), c.slotFilled[0]) << c.xml;
        EXPECT_EQ (ab.slots[1].isValid(), c.slotFilled[1]) << c.xml;
    }
    ab.restoreSlots ({});
    EXPECT_EQ (ab.activeSlot, 0);
}

// The save has to run on its own thread. A JUCE critical section can be entered again by the
// thread that holds it, so a save from the test thread would pass without waiting.
TEST_F (ABCompareTest, HostStateSavesWaitForTheSlotLock)
{
    std::atomic<bool> saved { false };
    // 0 means that the thread has not stored its id yet; a real thread id is never 0.
    std::atomic<pid_t> saverThread { 0 };
    std::thread saver;

    {
        const juce::ScopedLock held (ab.lock);
        saver = std::thread (
            [&]
            {
            saverThread = gettid();
            juce::MemoryBlock block;
            processor.getStateInformation (block);
            saved = true;
        });

        // Until the saver has either finished (it did not take the lock) or gone to sleep on a
        // lock held elsewhere, however long the scheduler lets it wait to run.
        EXPECT_TRUE (halvex::test::yieldUntil (
            [&] {
            return saved.load() || (saverThread.load() != 0 && isAsleepOnALock (saverThread.load()));
        })) << "the saver neither finished nor slept on a lock";
        // Checked while the lock is still held; after this scope ends the saver may finish at any
        // moment.
        EXPECT_FALSE (saved.load());
    }

    // The join has to stay outside the locked scope: inside it, the test would wait for a thread
    // that is itself waiting for the lock.
    saver.join();
    EXPECT_TRUE (saved.load());
}
