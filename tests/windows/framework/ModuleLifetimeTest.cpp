// The Windows DLL as a host scanning, loading and unloading it again and again sees it: each round
// initialises the module, makes a processor, lets it go and unloads the DLL completely.
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <windows.h>

TEST (WindowsModule, LoadsMakesAProcessorAndUnloadsCompletelyRoundAfterRound)
{
    const auto path = juce::String (HALVEX_VST3_BINARY_DIR) + "\\Halvex Limiter.vst3";
    const Steinberg::TUID componentIid = INLINE_UID (0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        HMODULE module = LoadLibraryW (path.toWideCharPointer());
        ASSERT_NE (module, nullptr) << path;

        using DllFunction = bool (PLUGIN_API*)();
        using GetFactory = Steinberg::IPluginFactory*(PLUGIN_API*) ();
        auto initDll = reinterpret_cast<DllFunction> (GetProcAddress (module, "InitDll"));
        auto exitDll = reinterpret_cast<DllFunction> (GetProcAddress (module, "ExitDll"));
        auto getFactory = reinterpret_cast<GetFactory> (GetProcAddress (module, "GetPluginFactory"));
        ASSERT_TRUE (initDll != nullptr && exitDll != nullptr && getFactory != nullptr);
        ASSERT_TRUE (initDll());

        auto* factory = getFactory();
        ASSERT_NE (factory, nullptr);
        Steinberg::PClassInfo processorClass {};
        ASSERT_EQ (factory->getClassInfo (0, &processorClass), Steinberg::kResultOk);

        Steinberg::Vst::IComponent* component = nullptr;
        ASSERT_EQ (factory->createInstance (processorClass.cid, componentIid, (void**) &component),
                   Steinberg::kResultOk);
        ASSERT_NE (component, nullptr);
        EXPECT_EQ (component->initialize (nullptr), Steinberg::kResultOk);
        EXPECT_EQ (component->getBusCount (Steinberg::Vst::kAudio, Steinberg::Vst::kInput), 1);
        EXPECT_EQ (component->getBusCount (Steinberg::Vst::kAudio, Steinberg::Vst::kOutput), 1);
        EXPECT_EQ (component->setActive (true), Steinberg::kResultOk);
        EXPECT_EQ (component->setActive (false), Steinberg::kResultOk);
        EXPECT_EQ (component->terminate(), Steinberg::kResultOk);
        component->release();
        factory->release();

        EXPECT_TRUE (exitDll());
        ASSERT_TRUE (FreeLibrary (module));
        // Nothing of the plug-in (a thread, a pinned handle) keeps the DLL in the process.
        EXPECT_EQ (GetModuleHandleW (path.toWideCharPointer()), nullptr);
    }
}
