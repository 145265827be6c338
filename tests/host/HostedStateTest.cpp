// State blocks through the VST3 boundary: what the host stores and gives back.

#include "tests/host/HostedBundle.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
using halvex::test::componentBlock;
using halvex::test::findHostedParameter;
using halvex::test::loadBuiltPlugin;
using halvex::test::setComponentBlock;
} // namespace

TEST (HostedState, AFreshInstanceStoresItsVersionedBlockWithParametersInOrder)
{
    auto plugin = loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);

    const auto block = componentBlock (*plugin);
    // JUCE's binary form of XML starts with two 32-bit words, a marker and the text length, so a
    // block with any text in it is longer than eight bytes. This also covers the four-byte read
    // that follows.
    ASSERT_GT (block.getSize(), 8u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (block.getData()), 0x21324356u);

    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("VARNEL_STATE"));
    EXPECT_EQ (xml->getStringAttribute ("stateVersion"), "1");
    // Compared with a literal, so a change to the version string the plug-in writes needs the same
    // change here.
    EXPECT_EQ (xml->getStringAttribute ("savedBy"), "1.0.12");

    int params = 0;
    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
    {
        juce::ignoreUnused (child);
        ++params;
    }
    // The count and the indexes below depend on each other: eleven PARAM entries take the
    // zero-based places 0 to 10, so bypass is the last of them and AB_COMPARE follows at 11. A new
    // parameter shifts all three numbers.
    EXPECT_EQ (params, 11);
    EXPECT_EQ (xml->getChildElement (10)->getStringAttribute ("id"), "bypass");
    auto* ab = xml->getChildElement (11);
    ASSERT_NE (ab, nullptr);
    EXPECT_TRUE (ab->hasTagName ("AB_COMPARE"));
    EXPECT_EQ (ab->getStringAttribute ("active"), "0");
    EXPECT_EQ (ab->getNumChildElements(), 0);
}

TEST (HostedState, EveryParameterAndPropertyComesBackInAFreshInstance)
{
    auto plugin = loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);

    const auto& list = plugin->getParameters();
    // Discrete parameters go to their top end, because a value between two steps might not come
    // back unchanged. The others get a value that depends on their index, for example 0.5 at index
    // 4, so that two swapped parameters would show up. The formula stays within 0..1 up to index
    // 14.
    for (int i = 0; i < list.size(); ++i)
        list[i]->setValueNotifyingHost (list[i]->isDiscrete() || list[i]->isBoolean() ? 1.0f
                                                                                      : 0.3f + 0.05f * (float) i);

    // Instance properties only the interface sets: put them in through the host boundary.
    auto block = componentBlock (*plugin);
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    xml->setAttribute ("presetName", "Loud Master");
    xml->setAttribute ("uiScale", 1.5);
    xml->setAttribute ("tesselFinish", 0);
    xml->setAttribute ("grRange", 24);
    xml->setAttribute ("loudnessLine", 1);
    juce::MemoryBlock edited;
    juce::AudioProcessor::copyXmlToBinary (*xml, edited);
    setComponentBlock (*plugin, edited);

    auto fresh = loadBuiltPlugin();
    ASSERT_NE (fresh, nullptr);
    // The block is taken from the first instance again, not from the edited copy. The added
    // attributes therefore have to survive a load and a save there before the fresh instance sees
    // them.
    setComponentBlock (*fresh, componentBlock (*plugin));

    // The tolerance leaves room for rounding when a value is converted for storage and back.
    for (int i = 0; i < list.size(); ++i)
        EXPECT_NEAR (fresh->getParameters()[i]->getValue(), list[i]->getValue(), 1e-3f) << list[i]->getName (64);

    // These attributes are not in the parameter list, so they are checked in the block that the
    // fresh instance saves.
    const auto back = componentBlock (*fresh);
    auto restored = juce::AudioProcessor::getXmlFromBinary (back.getData(), (int) back.getSize());
    ASSERT_NE (restored, nullptr);
    EXPECT_EQ (restored->getStringAttribute ("presetName"), "Loud Master");
    EXPECT_EQ (restored->getDoubleAttribute ("uiScale"), 1.5);
    EXPECT_EQ (restored->getStringAttribute ("tesselFinish"), "0");
    EXPECT_EQ (restored->getStringAttribute ("grRange"), "24");
    EXPECT_EQ (restored->getStringAttribute ("loudnessLine"), "1");
}

TEST (HostedState, AutoReleaseAndMissingParametersLoadAsStored)
{
    auto plugin = loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);
    // Moved away from 100% first. The block below has no entry for this parameter, so reading 100%
    // afterwards shows that loading replaces the old value instead of keeping it.
    findHostedParameter (*plugin, "Stereo Link")->setValueNotifyingHost (0.2f);

    // Two entries disagree on purpose: autoRelease is on while release says 200. The expected 1.00
    // ms shows that autoRelease wins. The gain is not a number and has to load as 0.0 dB.
    auto xml = juce::parseXML (
        R"(<VARNEL_STATE stateVersion="1"><PARAM id="autoRelease" value="1"/><PARAM id="release" value="200"/><PARAM id="gain" value="nan"/></VARNEL_STATE>)");
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    setComponentBlock (*plugin, block);

    EXPECT_EQ (
        findHostedParameter (*plugin, "Release")->getText (findHostedParameter (*plugin, "Release")->getValue(), 64),
        "1.00 ms");
    EXPECT_EQ (findHostedParameter (*plugin, "Stereo Link")
                   ->getText (findHostedParameter (*plugin, "Stereo Link")->getValue(), 64),
               "100%");
    EXPECT_EQ (findHostedParameter (*plugin, "Gain")->getText (findHostedParameter (*plugin, "Gain")->getValue(), 64),
               "0.0 dB");

    // Release at its minimum is stored as automatic release.
    const auto saved = componentBlock (*plugin);
    auto savedXml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (savedXml, nullptr);
    EXPECT_EQ (savedXml->getChildByAttribute ("id", "autoRelease")->getStringAttribute ("value"), "1");
}
