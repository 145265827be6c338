// Damaged saved states sent to the built bundle exactly as hosts send them to IComponent::setState:
// through JUCE's hosting (a sizeable memory stream) and through a bare stream of our own. The
// plug-in side is JUCE's VST3 wrapper, which strips its "JUCEPrivateData" trailer before the
// processor sees the block:
//
//   [processor block: magic, text length, XML text, 0][int64 0][private data][int64 size]["JUCEPrivateData"]

#include "tests/host/HostedBundle.h"
#include "tests/host/PlainStream.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

namespace
{
using halvex::test::findHostedParameter;
using halvex::test::loadBuiltPlugin;
using halvex::test::PlainStream;

const juce::String trailerIdentifier ("JUCEPrivateData");
constexpr std::size_t identifierSize = 15;
constexpr std::size_t sizeFieldFromEnd = identifierSize + sizeof (std::uint64_t);
constexpr std::size_t trailerSize = sizeFieldFromEnd + sizeof (std::uint64_t);
constexpr std::size_t processorHeaderSize = 8; // copyXmlToBinary's magic number and text length
constexpr int blockSize = 64;
constexpr std::uint32_t seed = 20261217;

// Settings saved in the reference state, then moved away before each load so that a load shows.
const std::pair<const char*, float> savedSettings[] = {
    { "Gain", 0.75f }, { "Ceiling", 0.3f }, { "Release", 0.6f }, { "Style", 2.0f / 3.0f }, { "Stereo Link", 0.25f },
};

void writeSizeField (juce::MemoryBlock& block, std::uint64_t size)
{
    const auto littleEndian = juce::ByteOrder::swapIfBigEndian (size);
    std::memcpy (static_cast<char*> (block.getData()) + block.getSize() - sizeFieldFromEnd, &littleEndian,
                 sizeof littleEndian);
}

struct DamagedState : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE (halvex::test::getBuiltBundle().exists());
        plugin = loadBuiltPlugin (48000.0, blockSize);
        ASSERT_NE (plugin, nullptr);
        component = static_cast<Steinberg::Vst::IComponent*> (plugin->getPlatformSpecificData());
        ASSERT_NE (component, nullptr);

        for (auto [name, value] : savedSettings)
        {
            auto* parameter = findHostedParameter (*plugin, name);
            ASSERT_NE (parameter, nullptr) << name;
            parameter->setValueNotifyingHost (value);
        }

        juce::MemoryBlock hostState;
        plugin->getStateInformation (hostState);
        hostXml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        ASSERT_NE (hostXml, nullptr);
        auto* componentElement = hostXml->getChildByName ("IComponent");
        ASSERT_NE (componentElement, nullptr);
        ASSERT_TRUE (saved.fromBase64Encoding (componentElement->getAllSubText()));

        // The plug-in has its own bypass parameter, so the wrapper keeps no private data: the
        // trailer is exactly [int64 0][int64 0][identifier].
        ASSERT_GT (saved.getSize(), trailerSize + processorHeaderSize);
        const auto* bytes = static_cast<const char*> (saved.getData());
        ASSERT_EQ (juce::String (bytes + saved.getSize() - identifierSize, identifierSize), trailerIdentifier);
        std::uint64_t storedSize = 1;
        std::memcpy (&storedSize, bytes + saved.getSize() - sizeFieldFromEnd, sizeof storedSize);
        ASSERT_EQ (storedSize, 0u);

        plugin->prepareToPlay (48000.0, blockSize);
    }

    void TearDown() override
    {
        if (plugin != nullptr)
            plugin->releaseResources();
    }

    void moveSettingsAway()
    {
        for (auto [name, value] : savedSettings)
            findHostedParameter (*plugin, name)->setValueNotifyingHost (value > 0.5f ? 0.1f : 0.9f);
    }

    /** The host's own state call: JUCE's hosting wraps the component state in its XML, and hands
        exactly these bytes to IComponent::setState in a sizeable memory stream. */
    void sendThroughHost (const juce::MemoryBlock& componentState)
    {
        juce::XmlElement wrapped (*hostXml);
        auto* element = wrapped.getChildByName ("IComponent");
        element->deleteAllTextElements();
        element->addTextElement (componentState.toBase64Encoding());

        juce::MemoryBlock hostState;
        juce::AudioProcessor::copyXmlToBinary (wrapped, hostState);
        plugin->setStateInformation (hostState.getData(), (int) hostState.getSize());
    }

    /** A host with a stream of its own (no ISizeableStream), straight to the component; then a
        save and reload through the host, which refreshes the host's parameters from the plug-in. */
    void sendDirectlyThenReopen (const juce::MemoryBlock& componentState)
    {
        const auto* bytes = static_cast<const char*> (componentState.getData());
        PlainStream stream (std::vector<char> (bytes, bytes + componentState.getSize()));
        component->setState (&stream);

        juce::MemoryBlock reopened;
        plugin->getStateInformation (reopened);
        plugin->setStateInformation (reopened.getData(), (int) reopened.getSize());
    }

    ::testing::AssertionResult parametersAreFiniteAndInRange()
    {
        for (auto* parameter : plugin->getParameters())
        {
            const auto value = parameter->getValue();
            if (! std::isfinite (value) || value < 0.0f || value > 1.0f)
                return ::testing::AssertionFailure() << parameter->getName (64) << " = " << value;
        }
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult processesToFiniteOutput()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, noise (rng));

        juce::MidiBuffer midi;
        plugin->processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    return ::testing::AssertionFailure() << "sample " << i << " of channel " << ch;
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult savedSettingsAreLoaded()
    {
        for (auto [name, value] : savedSettings)
        {
            const auto loaded = findHostedParameter (*plugin, name)->getValue();
            if (std::abs (loaded - value) > 1.0e-3f)
                return ::testing::AssertionFailure() << name << " is " << loaded << ", saved " << value;
        }
        return ::testing::AssertionSuccess();
    }

    /** Both routes for one damaged state, each followed by the checks every damaged state must pass. */
    void loadAndCheck (const juce::MemoryBlock& damaged, const juce::String& what)
    {
        SCOPED_TRACE (what.toStdString());

        sendThroughHost (damaged);
        ASSERT_TRUE (parametersAreFiniteAndInRange());
        ASSERT_TRUE (processesToFiniteOutput());

        sendDirectlyThenReopen (damaged);
        ASSERT_TRUE (parametersAreFiniteAndInRange());
        ASSERT_TRUE (processesToFiniteOutput());
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    Steinberg::Vst::IComponent* component = nullptr;
    std::unique_ptr<juce::XmlElement> hostXml;
    juce::MemoryBlock saved;
    std::mt19937 rng { seed };
    std::uniform_real_distribution<float> noise { -1.0f, 1.0f };
};

// Random damage to the XML makes the plug-in's JUCE assert in Debug (its parser checks names,
// String checks UTF-8, ValueTree refuses text elements); this suite is registered without the
// assertion pattern (tests/CMakeLists.txt) and judges the outcome instead.
struct DamagedStateFuzz : DamagedState
{};
} // namespace

TEST_F (DamagedState, TheUndamagedStateLoadsThroughBothRoutes)
{
    moveSettingsAway();
    sendThroughHost (saved);
    EXPECT_TRUE (savedSettingsAreLoaded());

    moveSettingsAway();
    sendDirectlyThenReopen (saved);
    EXPECT_TRUE (savedSettingsAreLoaded());
}

TEST_F (DamagedState, AStoredTrailerSizeThatDoesNotFitHandsTheProcessorTheWholeBlock)
{
    const auto blockBytes = (std::uint64_t) saved.getSize();
    const auto largestThatFits = blockBytes - trailerSize;

    struct Row
    {
        const char* what;
        std::uint64_t storedSize;
        bool loadsSettings;
    };
    const Row rows[] = {
        { "0 (as saved)", 0, true },
        // Fits: the wrapper takes it as private data and passes on what is left before it.
        { "1", 1, true },
        { "all but the trailer", largestThatFits, false },
        // Does not fit: the processor gets the whole block and reads its own length field.
        { "one more than fits", largestThatFits + 1, true },
        { "the block size", blockBytes, true },
        { "the block size + 1", blockBytes + 1, true },
        { "2^31", std::uint64_t { 1 } << 31, true },
        { "2^63", std::uint64_t { 1 } << 63, true },
        { "2^64 - 1", ~std::uint64_t { 0 }, true },
    };

    for (const auto& row : rows)
    {
        auto damaged = saved;
        writeSizeField (damaged, row.storedSize);

        moveSettingsAway();
        loadAndCheck (damaged, juce::String ("stored size ") + row.what);
        if (row.loadsSettings)
        {
            EXPECT_TRUE (savedSettingsAreLoaded()) << row.what;

            moveSettingsAway();
            sendThroughHost (damaged);
            EXPECT_TRUE (savedSettingsAreLoaded()) << row.what << " (through the host)";
        }
    }
}

TEST_F (DamagedState, ADamagedTrailerWithADamagedProcessorLengthStaysInsideTheBlock)
{
    // Sizes that made the unpatched wrapper pass the processor a length far beyond the block; the
    // processor's own length field is damaged too, so nothing else bounds the read.
    const auto blockBytes = (std::uint64_t) saved.getSize();
    for (std::uint64_t claimedLength : { blockBytes + 4096, std::uint64_t { 0x7fff0000 } })
    {
        auto damaged = saved;
        writeSizeField (damaged, blockBytes - trailerSize - claimedLength);
        const auto hugeTextLength = juce::ByteOrder::swapIfBigEndian ((std::uint32_t) 0x7fffffff);
        std::memcpy (static_cast<char*> (damaged.getData()) + 4, &hugeTextLength, sizeof hugeTextLength);

        loadAndCheck (damaged, "claimed length " + juce::String ((juce::int64) claimedLength));
    }
}

TEST_F (DamagedState, BlocksNoLongerThanATrailerLoadNothing)
{
    for (std::size_t length = identifierSize; length <= trailerSize + processorHeaderSize; ++length)
    {
        for (std::uint64_t storedSize : { std::uint64_t { 0 }, std::uint64_t { 8 }, ~std::uint64_t { 0 } })
        {
            juce::MemoryBlock block (length, true);
            std::memcpy (static_cast<char*> (block.getData()) + length - identifierSize, trailerIdentifier.toRawUTF8(),
                         identifierSize);
            if (length >= sizeFieldFromEnd)
                writeSizeField (block, storedSize);

            moveSettingsAway();
            juce::MemoryBlock before;
            plugin->getStateInformation (before);

            loadAndCheck (block, juce::String ((int) length) + " bytes, stored size "
                                     + juce::String ((juce::int64) storedSize));

            juce::MemoryBlock after;
            plugin->getStateInformation (after);
            EXPECT_EQ (before, after) << length << " bytes";
        }
    }
}

TEST_F (DamagedStateFuzz, SeededByteFlipsAndTruncationsNeverCrashOrLeaveBadParametersOrOutput)
{
    const auto size = saved.getSize();
    const auto textEnd = size - trailerSize; // the processor's text and its terminating zero end here
    std::uniform_int_distribution<std::size_t> anywhere (0, size - 1);
    std::uniform_int_distribution<std::size_t> inTrailer (textEnd, size - 1);
    std::uniform_int_distribution<int> flipCount (1, 3);
    std::uniform_int_distribution<int> mask (1, 255);

    constexpr int flippedStates = 1500;
    for (int n = 0; n < flippedStates; ++n)
    {
        auto damaged = saved;
        auto* bytes = static_cast<unsigned char*> (damaged.getData());
        juce::String what ("flips");

        for (int flips = flipCount (rng); --flips >= 0;)
        {
            // A third of the flips land in the wrapper's trailer, the rest anywhere.
            const auto position = (rng() % 3 == 0) ? inTrailer (rng) : anywhere (rng);
            const auto flip = mask (rng);
            bytes[position] ^= (unsigned char) flip;
            what << " " << (int) position << "^" << flip;
        }

        loadAndCheck (damaged, what);
        if (HasFatalFailure())
            return;
    }

    // Every cut through the headers and the trailer, and a sample of cuts through the text.
    std::vector<std::size_t> cuts;
    for (std::size_t length = 0; length < size; ++length)
        if (length <= processorHeaderSize + trailerSize || length >= textEnd - 8 || rng() % 8 == 0)
            cuts.push_back (length);

    for (auto length : cuts)
    {
        juce::MemoryBlock truncated (saved.getData(), length);
        loadAndCheck (truncated, "truncated to " + juce::String ((int) length));
        if (HasFatalFailure())
            return;
    }
}
