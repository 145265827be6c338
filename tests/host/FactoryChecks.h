#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <pluginterfaces/base/ipluginbase.h>

namespace halvex::test
{
/** The bytes as upper-case hex, two digits each. */
inline juce::String bytesToHex (const char* bytes, int count)
{
    juce::String hex;
    for (int i = 0; i < count; ++i)
        hex << juce::String::toHexString ((int) (unsigned char) bytes[i]).paddedLeft ('0', 2).toUpperCase();
    return hex;
}

/** Checks what a host reads from the limiter's factory: the vendor, the processor and controller
    classes with their categories, subcategories, version and SDK, and their class IDs, given as
    the hex of their 16 bytes in the platform's byte order. */
inline void expectLimiterFactory (Steinberg::IPluginFactory& factory, const char* const (&expectedIds)[2])
{
    Steinberg::PFactoryInfo info {};
    ASSERT_EQ (factory.getFactoryInfo (&info), Steinberg::kResultOk);
    EXPECT_STREQ (info.vendor, "Fenwar");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");
    EXPECT_EQ (info.flags, Steinberg::PFactoryInfo::kUnicode);

    ASSERT_EQ (factory.countClasses(), 2);

    Steinberg::IPluginFactory2* factory2 = nullptr;
    ASSERT_EQ (factory.queryInterface (Steinberg::IPluginFactory2::iid, (void**) &factory2), Steinberg::kResultOk);

    const char* expectedCategories[] = { "Audio Module Class", "Component Controller Class" };
    for (int i = 0; i < 2; ++i)
    {
        Steinberg::PClassInfo2 classInfo {};
        EXPECT_EQ (factory2->getClassInfo2 (i, &classInfo), Steinberg::kResultOk);
        EXPECT_STREQ (classInfo.name, "Halvex Limiter");
        EXPECT_STREQ (classInfo.category, expectedCategories[i]);
        EXPECT_STREQ (classInfo.subCategories, "Fx|Fx|Dynamics|Mastering");
        EXPECT_STREQ (classInfo.version, "1.0.12");
        EXPECT_STREQ (classInfo.vendor, "Fenwar");
        // The wrapper reports the SDK it was built with.
        EXPECT_TRUE (juce::String (classInfo.sdkVersion).startsWith ("VST 3.")) << classInfo.sdkVersion;
        EXPECT_EQ (classInfo.cardinality, Steinberg::PClassInfo::kManyInstances);
        EXPECT_EQ (classInfo.classFlags, 0u);
        EXPECT_EQ (bytesToHex (classInfo.cid, 16), expectedIds[i]);
    }

    factory2->release();
}
} // namespace halvex::test
