// The built bundle's editor, opened and closed by a host in real windows (Xvfb when there is no display).
#include "tests/host/HostedBundle.h"
#include "tests/support/DesktopHost.h"

#include <gtest/gtest.h>

namespace
{
using halvex::test::pumpMessages;

/** A host's window around a plug-in view. */
struct HostWindow : juce::Component
{
    explicit HostWindow (juce::Component& view)
    {
        setBounds (50, 50, view.getWidth(), view.getHeight());
        addAndMakeVisible (view);
        addToDesktop (0);
        setVisible (true);
    }

    ~HostWindow() override
    {
        removeAllChildren();
        removeFromDesktop();
    }
};

void closeEditor (juce::AudioPluginInstance& plugin, std::unique_ptr<juce::AudioProcessorEditor>& editor)
{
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
            HostWindow window (*editor);
            pumpMessages (80);
            EXPECT_EQ (editor->getWidth(), 820) << round;
            EXPECT_EQ (editor->getHeight(), 600) << round;
        }
        closeEditor (*plugin, editor);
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
        editor->setSize (1230, 900);
        window.setSize (1230, 900);
        pumpMessages (60);
        window.removeAllChildren();
        closeEditor (*plugin, editor);
    }

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    auto restored = halvex::test::loadBuiltPlugin();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (state.getData(), (int) state.getSize());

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
        HostWindow windowB (*b);
        pumpMessages (40);
    }
    closeEditor (*second, b);
}
