#pragma once

#include "framework/processor/Snapshot.h"
#include "framework/ui/LookAndFeel.h"
#include "product/engine/ParameterIds.h"
#include "product/engine/TarvoProcessor.h"
#include "tests/framework/ui/InterfaceDriver.h"
#include "tests/framework/ui/TestSkins.h"
#include "tests/support/PresetIndex.h"
#include "tests/support/ScopedPalette.h"
#include "tests/support/UserFolders.h"

#include <gtest/gtest.h>

#include <memory>

namespace halvex::test
{
/** The common ground of the header bar's and the preset browser's window tests: a limiter over
    empty user folders, in the black glass skin that the limiter forces, with the shared look and
    feel as the desktop default as the editor shell sets it (popup menus take it). Tear-down
    closes the menus and gives the default back; a test's own components go after that. */
struct PresetWindowTest : ::testing::Test
{
    struct Clean
    {
        Clean() { clearUserFolders(); }
    } clean;
    ScopedPalette palette;
    std::shared_ptr<varnel::LookAndFeel> lookAndFeel = varnel::sharedLookAndFeel();
    std::unique_ptr<tarvo::TarvoProcessor> processor = std::make_unique<tarvo::TarvoProcessor>();

    void SetUp() override
    {
        useSkin (varnel::Skin::blackGlass, *lookAndFeel);
        juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());
    }

    void TearDown() override
    {
        dismissMenus();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    varnel::PresetManager& presets() { return processor->presetManager; }

    int indexOf (const juce::String& name) { return presetIndex (presets(), name); }

    juce::RangedAudioParameter& gain() { return *processor->parameters.getParameter (tarvo::ids::gain); }

    float gainDb() { return gain().convertFrom0to1 (gain().getValue()); }

    /** Sets the gain as the user would: one gesture, one undo step. */
    void setGainDb (float db) { varnel::setWithGesture (gain(), gain().convertTo0to1 (db)); }
};
} // namespace halvex::test
