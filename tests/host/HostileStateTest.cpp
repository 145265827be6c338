// Crafted XML sent to the built bundle as a host would send it (a project file that someone
// made to break the host), and crafted preset files waiting in the user's Presets folder when
// the plug-in is opened.

#include "tests/framework/processor/HostileDocuments.h"
#include "tests/host/HostedBundle.h"
#include "tests/host/PlainStream.h"
#include "tests/support/UserFolders.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <cmath>

#if JUCE_LINUX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{
using halvex::test::componentBlock;
using halvex::test::findHostedParameter;
using halvex::test::loadBuiltPlugin;
using halvex::test::productFolder;

constexpr int blockSize = 64;
// The processor ignores blocks above 16 MiB; its header and the closing zero take nine bytes.
constexpr size_t largestStateText = 16 * 1024 * 1024 - 9;
// The rest of what JUCE's wrapper stores after the processor's block when the plug-in keeps no
// private data: [int64 0][int64 0]["JUCEPrivateData"].
const std::string wrapperTrailer = std::string (16, '\0') + "JUCEPrivateData";
// What a host sends through its own XML wrapping as well (the larger ones only directly).
constexpr size_t largestThroughTheHost = 1024 * 1024;

/** The component's block as the processor writes it and the wrapper stores it. */
std::vector<char> componentState (const std::string& text)
{
    const auto block = halvex::test::stateBlockBytes (text) + wrapperTrailer;
    return { block.begin(), block.end() };
}

void sendThroughHost (juce::AudioPluginInstance& plugin, const std::vector<char>& state)
{
    halvex::test::setComponentBlock (plugin, juce::MemoryBlock (state.data(), state.size()));
}

/** A host with a stream of its own, straight to the component; then a save and reload through
    JUCE's hosting, which refreshes the host's view of the parameters from the plug-in. */
void sendDirectly (juce::AudioPluginInstance& plugin, const std::vector<char>& state)
{
    auto* component = static_cast<Steinberg::Vst::IComponent*> (plugin.getPlatformSpecificData());
    halvex::test::PlainStream stream (state);
    component->setState (&stream);

    juce::MemoryBlock reopened;
    plugin.getStateInformation (reopened);
    plugin.setStateInformation (reopened.getData(), (int) reopened.getSize());
}

::testing::AssertionResult parametersAreFiniteAndInRange (juce::AudioPluginInstance& plugin)
{
    for (auto* parameter : plugin.getParameters())
    {
        const auto value = parameter->getValue();
        if (! std::isfinite (value) || value < 0.0f || value > 1.0f)
            return ::testing::AssertionFailure() << parameter->getName (64) << " = " << value;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult processesToFiniteOutput (juce::AudioPluginInstance& plugin)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (1414);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

    juce::MidiBuffer midi;
    plugin.processBlock (buffer, midi);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return ::testing::AssertionFailure() << "sample " << i << " of channel " << ch;
    return ::testing::AssertionSuccess();
}

std::unique_ptr<juce::AudioPluginInstance> preparedPlugin()
{
    auto plugin = loadBuiltPlugin (48000.0, blockSize);
    if (plugin != nullptr)
        plugin->prepareToPlay (48000.0, blockSize);
    return plugin;
}
} // namespace

TEST (HostileState, CraftedStatesNeverCrashAndLeaveTheSettingsAsTheyWere)
{
    auto plugin = preparedPlugin();
    ASSERT_NE (plugin, nullptr);

    for (auto [name, value] : { std::pair { "Gain", 0.7f }, { "Ceiling", 0.3f }, { "Release", 0.6f } })
        findHostedParameter (*plugin, name)->setValueNotifyingHost (value);
    const auto before = componentBlock (*plugin);
    ASSERT_GT (before.getSize(), 0u);

    for (const auto& document : halvex::test::hostileDocuments ("VARNEL_STATE", largestStateText))
    {
        SCOPED_TRACE (document.what);
        const auto state = componentState (document.text);

        sendDirectly (*plugin, state);
        ASSERT_TRUE (parametersAreFiniteAndInRange (*plugin));
        EXPECT_EQ (componentBlock (*plugin), before);
        ASSERT_TRUE (processesToFiniteOutput (*plugin));

        if (state.size() <= largestThroughTheHost)
        {
            sendThroughHost (*plugin, state);
            ASSERT_TRUE (parametersAreFiniteAndInRange (*plugin));
            EXPECT_EQ (componentBlock (*plugin), before);
        }
    }

    plugin->releaseResources();
}

TEST (HostileState, AStateCrowdedUpToTheLimitsStillLoads)
{
    auto plugin = preparedPlugin();
    ASSERT_NE (plugin, nullptr);

    // Just inside the element limit: thousands of entries for no parameter, and duplicates.
    std::string text = R"(<VARNEL_STATE presetName="Crowded"><PARAM id="gain" value="6"/>)";
    for (int i = 0; i < 9000; ++i)
        text += i % 2 == 0 ? R"(<PARAM id="unknown" value="1"/>)" : R"(<PARAM id="gain" value="-9"/>)";
    text += "</VARNEL_STATE>";

    const auto state = componentState (text);
    for (auto send : { &sendDirectly, &sendThroughHost })
    {
        findHostedParameter (*plugin, "Gain")->setValueNotifyingHost (0.0f);
        send (*plugin, state);
        ASSERT_TRUE (parametersAreFiniteAndInRange (*plugin));
        auto* gain = findHostedParameter (*plugin, "Gain");
        EXPECT_NEAR (gain->getValue(), gain->getValueForText ("6"), 1.0e-4f) << gain->getText (gain->getValue(), 32);
        ASSERT_TRUE (processesToFiniteOutput (*plugin));
    }

    plugin->releaseResources();
}

TEST (HostilePresetFolder, ThePluginOpensWithHostileFilesInItsFolders)
{
    halvex::test::clearUserFolders();
    const auto presets = productFolder().getChildFile ("Presets");
    ASSERT_TRUE (presets.createDirectory());

    for (const auto& document : halvex::test::hostileDocuments ("SNAPSHOT", 4 * 1024 * 1024))
    {
        const auto file = presets.getChildFile (juce::String (document.what) + ".varnelpreset");
        ASSERT_TRUE (file.replaceWithData (document.text.data(), document.text.size()));
    }

    // The default preset is applied while the plug-in is constructed: an entity bomb there
    // would stop every instance from opening.
    for (const auto& document : halvex::test::hostileDocuments ("SNAPSHOT", 4096))
        if (document.what == "a self-referencing entity")
            productFolder()
                .getChildFile ("Default.varnelpreset")
                .replaceWithData (document.text.data(), document.text.size());

#if JUCE_LINUX
    // A pipe waits for ever for a writer; a device never ends.
    ASSERT_EQ (mkfifo (presets.getChildFile ("a pipe.varnelpreset").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_EQ (mkfifo (productFolder().getChildFile ("Favourites.txt").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_EQ (symlink ("/dev/zero", presets.getChildFile ("a device.varnelpreset").getFullPathName().toRawUTF8()), 0);
#endif

    for (int instance = 0; instance < 2; ++instance)
    {
        auto plugin = preparedPlugin();
        ASSERT_NE (plugin, nullptr);

        auto* gain = findHostedParameter (*plugin, "Gain");
        ASSERT_NE (gain, nullptr);
        EXPECT_NEAR (gain->getValue(), gain->getDefaultValue(), 1.0e-6f) << "the hostile default preset set nothing";
        EXPECT_TRUE (parametersAreFiniteAndInRange (*plugin));
        EXPECT_TRUE (processesToFiniteOutput (*plugin));
        plugin->releaseResources();
    }

    halvex::test::clearUserFolders();
}
