// The Windows DLL's entry points and factory, as a host that loads it by hand sees them.
#include "tests/host/FactoryChecks.h"
#include "tests/host/HostedBundle.h"

#include <gtest/gtest.h>

TEST (WindowsFactory, ExportsInitAndExitAndReportsVendorClassesAndIdsInTheWindowsLayout)
{
    const auto library = halvex::test::getBuiltBundle().getChildFile ("Contents/x86_64-win/Halvex Limiter.vst3");
    ASSERT_TRUE (library.existsAsFile()) << library.getFullPathName();

    juce::DynamicLibrary dll;
    ASSERT_TRUE (dll.open (library.getFullPathName()));
    using GetFactory = Steinberg::IPluginFactory*(PLUGIN_API*) ();
    using DllFunction = bool (PLUGIN_API*)();
    auto getFactory = (GetFactory) dll.getFunction ("GetPluginFactory");
    auto initDll = (DllFunction) dll.getFunction ("InitDll");
    auto exitDll = (DllFunction) dll.getFunction ("ExitDll");
    ASSERT_NE (getFactory, nullptr);
    ASSERT_NE (initDll, nullptr);
    ASSERT_NE (exitDll, nullptr);
    ASSERT_TRUE (initDll());

    {
        auto* factory = getFactory();
        ASSERT_NE (factory, nullptr);
        // The same FUIDs as on Linux, in the COM byte order Windows keeps them in.
        halvex::test::expectLimiterFactory (*factory,
                                            { "01EFCDAB8291EBFA56726E6C56747276", "01EFCDAB3412CDAB56726E6C56747276" });
        factory->release();
    }

    EXPECT_TRUE (exitDll());
}
