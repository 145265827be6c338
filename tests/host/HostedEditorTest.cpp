// The built bundle's editor, opened and closed by a host in real windows (Xvfb when there is no display).
#include "tests/host/HostedBundle.h"
#include "tests/support/BandSignal.h"
#include "tests/support/DesktopHost.h"
#include "tests/support/HostWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
using halvex::test::HostWindow;
using halvex::test::pumpMessages;
using halvex::test::pumpMessagesUntil;

// Takes the owning pointer by reference, so the caller's editor is null afterwards and can't be
// deleted twice. The plug-in must outlive this call.
void closeEditor (juce::AudioPluginInstance& plugin, std::unique_ptr<juce::AudioProcessorEditor>& editor)
{
    // The plug-in has to hear of it while the pointer is still valid: JUCE then forgets its active
    // editor, and the next createEditorIfNeeded makes a new one instead of handing out the deleted
    // one.
    plugin.editorBeingDeleted (editor.get());
    editor.reset();
}
} // namespace

TEST (HostedEditor, OpensAndClosesRepeatedlyInAWindow)
{
    auto plugin = halvex::test::loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);

    for (int round = 0; round < 6; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr) << round;
        {
            // The inner scope ends the window before closeEditor runs, so the window never holds a
            // deleted editor.
            HostWindow window (*editor);
            pumpMessages (80);
            EXPECT_EQ (editor->getWidth(), 820) << round;
            EXPECT_EQ (editor->getHeight(), 600) << round;
        }
        closeEditor (*plugin, editor);
        // Messages left over from closing get a chance to run before the next round opens an
        // editor on the same instance.
        pumpMessages (20);
    }

    plugin->releaseResources();
}

TEST (HostedEditor, ReopensAtTheInterfaceScaleKeptInTheState)
{
    auto plugin = halvex::test::loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);

    // The host resizes the view to 1.5 times the design size within the plug-in's limits.
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        HostWindow window (*editor);
        pumpMessages (60);
        // 820 x 1.5 = 1230 and 600 x 1.5 = 900, so the aspect ratio of the design stays the same.
        editor->setSize (1230, 900);
        window.setSize (1230, 900);
        pumpMessages (60);
        // Here the window shares the editor's scope and is still alive when closeEditor runs, so
        // the editor is taken out of it first.
        window.removeAllChildren();
        closeEditor (*plugin, editor);
    }

    // The state is read after the editor has gone, so the size must have been kept by the plug-in
    // itself and not by the open view.
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    auto restored = halvex::test::loadBuiltPlugin();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (state.getData(), (int) state.getSize());

    // This instance was never resized: 1230 x 900 below can only come from the restored state, as
    // a new editor otherwise opens at 820 x 600.
    std::unique_ptr<juce::AudioProcessorEditor> editor (restored->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    {
        HostWindow window (*editor);
        pumpMessages (80);
        EXPECT_EQ (editor->getWidth(), 1230);
        EXPECT_EQ (editor->getHeight(), 900);
    }
    closeEditor (*restored, editor);
}

TEST (HostedEditor, TwoInstancesShowTheirEditorsAtOnce)
{
    auto first = halvex::test::loadBuiltPlugin();
    auto second = halvex::test::loadBuiltPlugin();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    std::unique_ptr<juce::AudioProcessorEditor> a (first->createEditorIfNeeded());
    std::unique_ptr<juce::AudioProcessorEditor> b (second->createEditorIfNeeded());
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);
    {
        HostWindow windowA (*a);
        HostWindow windowB (*b);
        pumpMessages (80);
    }

    closeEditor (*first, a);
    pumpMessages (20);
    {
        // The same editor moves into a second window after the other instance's editor has been
        // deleted. Anything the two shared must still work for the one that is left.
        HostWindow windowB (*b);
        pumpMessages (40);
    }
    closeEditor (*second, b);
}

TEST (HostedEditor, OpensResizesAndClosesRepeatedlyWhileAudioRunsOnAnotherThread)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;
    auto plugin = halvex::test::loadBuiltPlugin (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (sampleRate, blockSize);

    // The host's audio thread: music through the limiter until told to stop.
    std::atomic<bool> stop { false };
    // Serves as the test's clock: the message thread measures its waits in finished blocks, not in
    // milliseconds.
    std::atomic<long> blocksDone { 0 };
    std::atomic<bool> outputFinite { true };
    std::thread audio (
        [&]
        {
        // The band, the buffer and the MIDI list live on this thread alone. Only the plug-in and
        // the three atomics are shared with the message thread.
        halvex::test::Band band (sampleRate);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        while (! stop.load())
        {
            band.fill (buffer);
            plugin->processBlock (buffer, midi);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    if (! std::isfinite (buffer.getSample (c, i)))
                        outputFinite = false;
            // Counted after the samples have been looked at, so a counted block is a checked one.
            ++blocksDone;
        }
    });

    /** Lets the message loop run until the audio thread has done some more blocks, so that every
        step below overlaps with processing however the threads are scheduled. */
    auto whileAudioRuns = [&blocksDone]
    {
        // With 100 blocks done, for example, the wait ends once 108 are done.
        const auto target = blocksDone.load() + 8;
        return pumpMessagesUntil ([&] { return blocksDone.load() >= target; });
    };

    // Sizes a host may give the view: the design size, 0.75 and 2 times it.
    const juce::Point<int> sizes[] = { { 615, 450 }, { 1640, 1200 }, { 820, 600 } };
    for (int round = 0; round < 4; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr) << round;
        {
            HostWindow window (*editor);
            EXPECT_TRUE (whileAudioRuns()) << round;
            for (const auto size : sizes)
            {
                // The editor and its window are sized separately, as a host does it. The last size
                // is the design size again.
                editor->setSize (size.x, size.y);
                window.setSize (size.x, size.y);
                EXPECT_TRUE (whileAudioRuns()) << round;
                EXPECT_EQ (editor->getWidth(), size.x) << round;
                EXPECT_EQ (editor->getHeight(), size.y) << round;
            }
        }
        closeEditor (*plugin, editor);
        EXPECT_TRUE (whileAudioRuns()) << round;
    }

    // The thread must have ended before the flag is judged and before releaseResources, which must
    // not overlap with processBlock.
    stop = true;
    audio.join();
    EXPECT_TRUE (outputFinite.load());
    // Each of the 4 rounds waits 5 times (after opening, after each of the 3 sizes, after closing)
    // for 8 blocks: 160 in all.
    EXPECT_GT (blocksDone.load(), 4 * 5 * 8);
    plugin->releaseResources();
}
