// Loads the built VST3 bundle the way a host does, with this program's own copy of JUCE.

#include "tests/host/FactoryChecks.h"
#include "tests/host/HostedBundle.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/base/ipluginbase.h>

#include <random>

namespace
{
using halvex::test::findHostedParameter;

// Set while the program starts, before any test runs, so whether the bundle exists is checked
// later, in SetUp.
const juce::File bundle = halvex::test::getBuiltBundle();

// May return null: GoogleTest's ASSERT macros need a function returning void, so this one only
// records the failure and the caller has to stop.
std::unique_ptr<juce::AudioPluginInstance> loadPlugin()
{
    auto instance = halvex::test::loadBuiltPlugin();
    EXPECT_NE (instance, nullptr);
    return instance;
}

// Gives each test an instance of its own, so parameters, layouts and states set in one test don't
// reach the next. When an assertion in SetUp fails, GoogleTest skips the test's body, which is why
// the bodies use the plug-in without checking it.
struct HostedPlugin : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE (bundle.exists()) << bundle.getFullPathName();
        plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};
} // namespace

// Goes past JUCE's hosting classes and opens the library itself, in the order a VST3 host on Linux
// has to keep: ModuleEntry with the library's handle, then the factory, then ModuleExit.
TEST (HostedFactory, ReportsVendorClassesVersionCategoriesAndIds)
{
    // The place the VST3 bundle format gives the 64-bit Linux binary; this test is tied to that
    // platform.
    const auto library = bundle.getChildFile ("Contents/x86_64-linux/Halvex Limiter.so");
    ASSERT_TRUE (library.existsAsFile());

    juce::DynamicLibrary dll;
    ASSERT_TRUE (dll.open (library.getFullPathName()));
    using GetFactory = Steinberg::IPluginFactory* (*) ();
    auto getFactory = (GetFactory) dll.getFunction ("GetPluginFactory");
    ASSERT_NE (getFactory, nullptr);
    EXPECT_NE (dll.getFunction ("ModuleEntry"), nullptr);
    EXPECT_NE (dll.getFunction ("ModuleExit"), nullptr);

    using ModuleEntry = bool (*) (void*);
    using ModuleExit = bool (*)();
    ((ModuleEntry) dll.getFunction ("ModuleEntry")) (dll.getNativeHandle());

    {
        // The factory comes with a reference that the caller owns. The braces keep the pointer
        // from being used once the module has been shut down.
        auto* factory = getFactory();
        ASSERT_NE (factory, nullptr);
        // Hosts find a plug-in in saved projects by its class IDs, so a changed ID would make old
        // projects lose it.
        halvex::test::expectLimiterFactory (*factory,
                                            { "ABCDEF019182FAEB56726E6C56747276", "ABCDEF011234ABCD56726E6C56747276" });
        // Gives the reference back while the module is still initialised.
        factory->release();
    }

    ((ModuleExit) dll.getFunction ("ModuleExit"))();
}

TEST_F (HostedPlugin, SeesElevenParametersInOrderWithTheirFlagsAndIds)
{
    struct Row
    {
        const char* name;
        const char* id;
        const char* defaultText;
        bool automatable;
    };
    // In the order the host lists them; the loop below compares by index, so a moved parameter
    // fails as much as a renamed one.
    const Row rows[] = {
        { "Gain", "gain", "0.0 dB", true },
        { "Ceiling", "ceiling", "-1.0 dB", true },
        { "Release", "release", "80.0 ms", true },
        { "Lookahead", "lookahead", "1.50 ms", false },
        { "Style", "style", "Transparent", true },
        { "True Peak", "oversampling", "4x", false },
        { "Dither", "dither", "Off", true },
        { "Auto Release", "autoRelease", "Off", false },
        { "Noise Shaping", "noiseShaping", "Off", true },
        { "Stereo Link", "link", "100%", true },
        { "Bypass", "bypass", "Off", true },
    };

    const auto& list = plugin->getParameters();
    // Stops here on a wrong count, since the loop would otherwise read past the table.
    ASSERT_EQ (list.size(), (int) std::size (rows));

    for (int i = 0; i < list.size(); ++i)
    {
        auto* p = list[i];
        EXPECT_EQ (p->getName (64), rows[i].name);
        EXPECT_EQ (p->isAutomatable(), rows[i].automatable) << rows[i].name;
        EXPECT_EQ (p->getText (p->getDefaultValue(), 64), rows[i].defaultText) << rows[i].name;

        // VST3 parameter IDs are the Java-style string hash with the top bit cleared.
        juce::uint32 hash = 0;
        // For "gain" the hash runs 103, 3290, 102095, 3165055, the number expected by itself
        // further down.
        for (auto c : juce::String (rows[i].id))
            hash = hash * 31u + (juce::uint32) c;
        // Keeps the ID within 31 bits, so it is never negative as a signed number.
        hash &= 0x7fffffffu;

        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p);
        ASSERT_NE (hosted, nullptr);
        EXPECT_EQ (hosted->getParameterID(), juce::String (hash)) << rows[i].name;
    }

    EXPECT_EQ (list.getFirst()->getName (64), "Gain");
    // A written-out number, independent of the loop above: an error made alike in the plug-in and
    // in the test's hash would still show.
    EXPECT_EQ (juce::String (3165055),
               dynamic_cast<juce::HostedAudioProcessorParameter*> (list.getFirst())->getParameterID());
    EXPECT_EQ (plugin->getBypassParameter(), list.getLast());
}

TEST_F (HostedPlugin, ShowsAndReadsValueTextsThroughTheHost)
{
    // Turns a host's 0 to 1 value into the text the plug-in shows for it, with at most 64
    // characters.
    auto text = [&] (const char* name, float normalised)
    { return findHostedParameter (*plugin, name)->getText (normalised, 64); };
    EXPECT_EQ (text ("Gain", 1.0f), "+30.0 dB");
    EXPECT_EQ (text ("Ceiling", 0.0f), "-30.0 dB");
    // The middle of a logarithmic range: the square root of 1 ms x 1000 ms is 31.6 ms. A linear
    // range would show about 500 ms here.
    EXPECT_EQ (text ("Release", 0.5f), "31.6 ms");
    EXPECT_EQ (text ("Release", 1.0f), "1.00 s");
    EXPECT_EQ (text ("Release", 0.0f), "1.00 ms");
    EXPECT_EQ (text ("Lookahead", 1.0f), "5.00 ms");

    auto* release = findHostedParameter (*plugin, "Release");
    // There and back: the typed unit is taken into account, and the text comes back in the
    // plug-in's own form, 0.25 s as 250 ms.
    EXPECT_EQ (release->getText (release->getValueForText ("0.25 s"), 64), "250 ms");
    auto* lookahead = findHostedParameter (*plugin, "Lookahead");
    EXPECT_EQ (lookahead->getText (lookahead->getValueForText ("0.002 s"), 64), "2.00 ms");
    auto* ceiling = findHostedParameter (*plugin, "Ceiling");
    // A decimal comma is read like a point.
    EXPECT_EQ (ceiling->getText (ceiling->getValueForText ("-3,5 dB"), 64), "-3.5 dB");
    auto* link = findHostedParameter (*plugin, "Stereo Link");
    EXPECT_EQ (link->getText (link->getValueForText ("50 %"), 64), "50%");

    // Numbers too large for a double and texts that C's number parsing takes as not-a-number or
    // infinity must still give a finite value, for every parameter. Which value it is stays open.
    for (auto* p : plugin->getParameters())
        for (auto typed : { "1e999", "-1e999", "nan", "inf" })
            EXPECT_TRUE (std::isfinite (p->getValueForText (typed))) << p->getName (64) << " " << typed;
}

TEST_F (HostedPlugin, AcceptsMatchingMonoAndStereoLayoutsOnly)
{
    using Set = juce::AudioChannelSet;
    // One input bus and one output bus; the two sets are given separately so that unequal pairs
    // can be asked about.
    auto layout = [] (Set in, Set out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };

    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout (Set::stereo(), Set::stereo())));
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout (Set::mono(), Set::mono())));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layout (Set::mono(), Set::stereo())));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layout (Set::stereo(), Set::mono())));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layout (Set::create5point1(), Set::create5point1())));

    // JUCE's wrapper publishes a program list only for more than one program; whatever the host
    // sees must have a name.
    for (int i = 0; i < plugin->getNumPrograms(); ++i)
        EXPECT_TRUE (plugin->getProgramName (i).isNotEmpty());
    EXPECT_FALSE (plugin->acceptsMidi());
}

TEST_F (HostedPlugin, ProcessesVaryingBlocksInMonoAndStereoWithFiniteOutput)
{
    std::mt19937 rng (1234);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    // Large and small blocks in turn, none above the 512 announced to prepareToPlay. A size of 1
    // and odd sizes show whether the engine relies on round block lengths.
    const int blockSizes[] = { 1, 17, 64, 512, 333, 2 };

    for (auto channels : { 2, 1 })
    {
        // The layout is changed only while the plug-in isn't prepared. In the second pass it goes
        // from stereo to mono on the same instance.
        plugin->releaseResources();
        auto set = channels == 2 ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::mono();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        ASSERT_TRUE (plugin->setBusesLayout (layout));

        for (auto rate : { 44100.0, 48000.0, 96000.0 })
        {
            // Prepared once for each rate, so the block sizes below follow one another within one
            // run of processing.
            plugin->prepareToPlay (rate, 512);
            juce::MidiBuffer midi;

            for (auto blockSize : blockSizes)
            {
                juce::AudioBuffer<float> buffer (channels, blockSize);
                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        buffer.setSample (ch, i, noise (rng));

                // Works in place: the noise in the buffer is replaced by the output checked next.
                plugin->processBlock (buffer, midi);

                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
            }
            plugin->releaseResources();
        }
    }
}

TEST_F (HostedPlugin, StateRoundTripsInEveryProcessingStateIncludingBypass)
{
    auto* bypass = plugin->getBypassParameter();
    auto* gain = findHostedParameter (*plugin, "Gain");
    ASSERT_NE (bypass, nullptr);

    // Bypass is off by default, so finding it on in another instance proves that the state carried
    // it.
    bypass->setValueNotifyingHost (1.0f);
    gain->setValueNotifyingHost (0.75f);

    juce::MemoryBlock idleState;
    // Taken before prepareToPlay; the second state is taken after it, from the same settings.
    plugin->getStateInformation (idleState);

    plugin->prepareToPlay (48000.0, 256);
    juce::MemoryBlock activeState;
    plugin->getStateInformation (activeState);

    auto fresh = loadPlugin();
    ASSERT_NE (fresh, nullptr);
    // Prepared before the state arrives, so an active instance takes the active state. The idle
    // pair further down does the same without any prepareToPlay.
    fresh->prepareToPlay (48000.0, 256);
    fresh->setStateInformation (activeState.getData(), (int) activeState.getSize());
    // A switch counts as on from the middle of its range upwards.
    EXPECT_GE (fresh->getBypassParameter()->getValue(), 0.5f);
    EXPECT_NEAR (findHostedParameter (*fresh, "Gain")->getValue(), 0.75f, 1e-4f);
    fresh->releaseResources();

    auto idle = loadPlugin();
    idle->setStateInformation (idleState.getData(), (int) idleState.getSize());
    EXPECT_GE (idle->getBypassParameter()->getValue(), 0.5f);
    EXPECT_NEAR (findHostedParameter (*idle, "Gain")->getValue(), 0.75f, 1e-4f);
}

// No window here: creating the editor must already give it a size, before it is shown anywhere.
TEST_F (HostedPlugin, OpensAndClosesItsEditor)
{
    ASSERT_TRUE (plugin->hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_GT (editor->getWidth(), 0);
    EXPECT_GT (editor->getHeight(), 0);
    // Told before the editor is deleted, while the pointer still means something; the fixture's
    // plug-in outlives both steps.
    plugin->editorBeingDeleted (editor.get());
    editor.reset();
}
