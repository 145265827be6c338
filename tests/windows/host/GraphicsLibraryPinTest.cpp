// The editor pins the graphics libraries that are loaded when it first opens, once per process:
// a host that unloads them (or the plug-in) later does not pull them from under anyone.
// Runs in a process of its own (scripts/test-windows.sh): an editor opened earlier in the same
// process has used up the one attempt.
#include "tests/host/HostedBundle.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace
{
/** True when nothing else in the process holds the library: loaded and freed, it is gone. */
bool unloadsWhenFreed (const wchar_t* name)
{
    FreeLibrary (LoadLibraryW (name));
    return GetModuleHandleW (name) == nullptr;
}
} // namespace

TEST (GraphicsLibraryPin, ALoadedGraphicsLibraryStaysLoadedAfterTheEditorOpenedOnce)
{
    auto plugin = halvex::test::loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);

    // Without the pin these would unload again (Wine ships its own d2d1, d3d11 and dwrite).
    std::vector<const wchar_t*> candidates;
    for (const auto* name : { L"d2d1.dll", L"d3d11.dll", L"dwrite.dll" })
        if (unloadsWhenFreed (name))
            candidates.push_back (name);
    ASSERT_FALSE (candidates.empty());

    std::vector<HMODULE> loaded;
    for (const auto* name : candidates)
        loaded.push_back (LoadLibraryW (name));

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    plugin->editorBeingDeleted (editor.get());
    editor.reset();
    halvex::test::runPostedMessages();

    for (auto module : loaded)
        FreeLibrary (module);
    for (const auto* name : candidates)
        EXPECT_NE (GetModuleHandleW (name), nullptr) << juce::String (name);

    // A library that was not loaded when the editor opened is left alone.
    if (unloadsWhenFreed (L"dcomp.dll"))
        SUCCEED();
    else
        ADD_FAILURE() << "dcomp.dll stays loaded: the pin loaded a library it should have left alone";
}
