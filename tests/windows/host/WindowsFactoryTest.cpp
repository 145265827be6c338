// The Windows DLL's entry points and factory, as a host that loads it by hand sees them.
#include "tests/host/HostedBundle.h"

#include <gtest/gtest.h>
#include <pluginterfaces/base/ipluginbase.h>

namespace
{
juce::String bytesToHex (const char* bytes, int count)
{
    juce::String hex;
    for (int i = 0; i < count; ++i)
        hex << juce::String::toHexString ((int) (unsigned char) bytes[i]).paddedLeft ('0', 2).toUpperCase();
    return hex;
}
} // namespace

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

        Steinberg::PFactoryInfo info {};
        ASSERT_EQ (factory->getFactoryInfo (&info), Steinberg::kResultOk);
        EXPECT_STREQ (info.vendor, "Fenwar");
        EXPECT_EQ (info.flags, Steinberg::PFactoryInfo::kUnicode);
        ASSERT_EQ (factory->countClasses(), 2);

        Steinberg::IPluginFactory2* factory2 = nullptr;
        ASSERT_EQ (factory->queryInterface (Steinberg::IPluginFactory2::iid, (void**) &factory2), Steinberg::kResultOk);

        // The same FUIDs as on Linux, in the COM byte order Windows keeps them in.
        const char* expectedCategories[] = { "Audio Module Class", "Component Controller Class" };
        const char* expectedIds[] = { "01EFCDAB8291EBFA56726E6C56747276", "01EFCDAB3412CDAB56726E6C56747276" };

        for (int i = 0; i < 2; ++i)
        {
            Steinberg::PClassInfo2 classInfo {};
            ASSERT_EQ (factory2->getClassInfo2 (i, &classInfo), Steinberg::kResultOk);
            EXPECT_STREQ (classInfo.name, "Halvex Limiter");
            EXPECT_STREQ (classInfo.category, expectedCategories[i]);
            EXPECT_STREQ (classInfo.subCategories, "Fx|Fx|Dynamics|Mastering");
            EXPECT_STREQ (classInfo.version, "1.0.12");
            EXPECT_STREQ (classInfo.vendor, "Fenwar");
            EXPECT_EQ (classInfo.cardinality, Steinberg::PClassInfo::kManyInstances);
            EXPECT_EQ (bytesToHex (classInfo.cid, 16), expectedIds[i]);
        }

        factory2->release();
        factory->release();
    }

    EXPECT_TRUE (exitDll());
}
