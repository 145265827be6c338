#include "framework/processor/UntrustedXml.h"
#include "product/engine/TarvoProcessor.h"
#include "tests/framework/processor/HostileDocuments.h"

#include <benchmark/benchmark.h>

#include <functional>

// Loading state blocks of up to the 16 MiB that the processor takes: the worst the guarded
// reader accepts (each limit filled, the rest of its document size limit in long values, text
// or blanks) and the worst it refuses (at the last byte, or at once; the refused kinds at the
// document limit and at 16 MiB). One iteration is one setStateInformation.
namespace
{
namespace limits = varnel::untrustedXml;

// The processor takes blocks of up to 16 MiB: its header and the closing zero take nine bytes.
constexpr size_t stateCapBytes = 16 * 1024 * 1024 - 9;
constexpr size_t acceptedBytes = limits::maximumDocumentBytes;

/** Children of the root up to the element limit, each with a value that fills its share of
    the size cap. */
std::string crowded (const std::string& idPrefix, bool sameId, size_t bytes = acceptedBytes)
{
    const int children = limits::maximumElements - 1;
    const auto valueBytes = juce::jmin ((size_t) limits::maximumAttributeValueBytes, bytes / (size_t) children - 40);
    std::string text = "<VARNEL_STATE>";
    text.reserve (bytes);
    const std::string value (valueBytes, '7');
    for (int i = 0; i < children; ++i)
        text += "<PARAM id=\"" + (sameId ? std::string ("gain") : idPrefix + std::to_string (i)) + "\" value=\"" + value
                + "\"/>";
    return text + "</VARNEL_STATE>";
}

/** Long values with the references spread over them, which JUCE's parser appends one by one to
    a string that it measures and copies each time. */
std::string spreadReferences()
{
    const int values = (int) (acceptedBytes / (size_t) limits::maximumAttributeValueBytes) - 1;
    const int referencesPerValue = limits::maximumReferences / values;
    const std::string reference = "&#12354;";
    const auto plain = (size_t) limits::maximumAttributeValueBytes - (size_t) referencesPerValue * reference.size();

    std::string text = "<VARNEL_STATE>";
    text.reserve (acceptedBytes);
    for (int i = 0; i < values; ++i)
    {
        text += "<PARAM id=\"r" + std::to_string (i) + "\" value=\"" + std::string (plain, 'x');
        for (int r = 0; r < referencesPerValue; ++r)
            text += reference;
        text += "\"/>";
    }
    return text + "</VARNEL_STATE>";
}

/** Elements carrying the most attributes, up to the document's attribute limit. */
std::string attributeHeavy()
{
    const int elements = limits::maximumAttributes / limits::maximumAttributesPerElement;
    const auto valueBytes = acceptedBytes / (size_t) limits::maximumAttributes - 12;
    const std::string value (valueBytes, 'v');
    std::string text = "<VARNEL_STATE>";
    text.reserve (acceptedBytes);
    for (int e = 0; e < elements; ++e)
    {
        text += "<E";
        for (int a = 0; a < limits::maximumAttributesPerElement; ++a)
            text += " a" + std::to_string (a) + "=\"" + value + "\"";
        text += "/>";
    }
    return text + "</VARNEL_STATE>";
}

/** Chains of elements as deep as accepted, up to the element limit. */
std::string deepChains()
{
    const int depth = limits::maximumDepth - 1;
    const int chains = (limits::maximumElements - 1) / depth;
    const auto valueBytes = acceptedBytes / (size_t) (chains * depth) - 16;
    const std::string value (valueBytes, 'd');
    std::string text = "<VARNEL_STATE>";
    text.reserve (acceptedBytes);
    for (int c = 0; c < chains; ++c)
    {
        for (int d = 0; d < depth; ++d)
            text += "<a v=\"" + value + "\">";
        for (int d = 0; d < depth; ++d)
            text += "</a>";
    }
    return text + "</VARNEL_STATE>";
}

std::string laughs()
{
    std::string text = "<!DOCTYPE VARNEL_STATE [<!ENTITY l0 \"lol\">";
    for (int i = 1; i <= 9; ++i)
    {
        text += "<!ENTITY l" + std::to_string (i) + " \"";
        for (int j = 0; j < 10; ++j)
            text += "&l" + std::to_string (i - 1) + ";";
        text += "\">";
    }
    return text + "]><VARNEL_STATE presetName=\"&l9;\"/>";
}

void load (tarvo::TarvoProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

/** Loads the states in turn, one per iteration. */
void loadStates (benchmark::State& state, const std::vector<std::string>& texts)
{
    juce::ScopedJuceInitialiser_GUI juce;
    tarvo::TarvoProcessor processor;

    std::vector<juce::MemoryBlock> blocks;
    for (const auto& text : texts)
    {
        const auto framed = halvex::test::stateBlockBytes (text);
        blocks.emplace_back (framed.data(), framed.size());
    }

    size_t next = 0, bytes = 0;
    for (auto _ : state)
    {
        load (processor, blocks[next]);
        bytes += blocks[next].getSize();
        next = (next + 1) % blocks.size();
    }

    state.SetBytesProcessed ((int64_t) bytes);
    state.counters["MB"] = (double) blocks.front().getSize() / (1024.0 * 1024.0);
}

void writtenState (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    tarvo::TarvoProcessor writer;
    writer.parameters.state.setProperty ("presetName", "Master bus", nullptr);
    juce::MemoryBlock block;
    writer.getStateInformation (block);

    tarvo::TarvoProcessor processor;
    for (auto _ : state)
        load (processor, block);
}

// Accepted: every child replaced at each load (two sets of IDs in turn), the worst case for the
// adoption; the same set again; every child naming one parameter; references; attributes; depth.
void acceptedChildrenReplaced (benchmark::State& s) { loadStates (s, { crowded ("u", false), crowded ("v", false) }); }
void acceptedChildrenReused (benchmark::State& s) { loadStates (s, { crowded ("u", false) }); }
void acceptedDuplicateParameters (benchmark::State& s) { loadStates (s, { crowded ({}, true) }); }
void acceptedSpreadReferences (benchmark::State& s) { loadStates (s, { spreadReferences() }); }
void acceptedAttributeHeavy (benchmark::State& s) { loadStates (s, { attributeHeavy() }); }
void acceptedDeepChains (benchmark::State& s) { loadStates (s, { deepChains() }); }

// Accepted: the rest of the size in text, a comment, CDATA or blanks instead of values.
std::string wrapped (const std::string& open, char fill, const std::string& close)
{
    const auto filler = acceptedBytes - open.size() - close.size() - 64;
    return "<VARNEL_STATE><PARAM id=\"gain\" value=\"1\"/>" + open + std::string (filler, fill) + close
           + "</VARNEL_STATE>";
}
void acceptedLongText (benchmark::State& s) { loadStates (s, { wrapped ("", 't', "") }); }
void acceptedLongComment (benchmark::State& s) { loadStates (s, { wrapped ("<!--", 'c', "-->") }); }
void acceptedLongCData (benchmark::State& s) { loadStates (s, { wrapped ("<![CDATA[", 'c', "]]>") }); }
void acceptedBlanks (benchmark::State& s) { loadStates (s, { wrapped ("", ' ', "") }); }

// Refused: at the last byte (the root never closes), and at once: too large, too deep, too many
// children, too long a value, a document type; the structural ones at the document limit (where
// the scan has to find them) and at 16 MiB.
void refusedAtTheEnd (benchmark::State& s)
{
    auto text = crowded ("u", false);
    text.resize (text.size() - std::string ("</VARNEL_STATE>").size());
    loadStates (s, { text });
}
void refusedOversized (benchmark::State& s) { loadStates (s, { crowded ("u", false, stateCapBytes) }); }
void refusedDeepNesting (benchmark::State& s)
{
    std::string text = "<VARNEL_STATE>";
    while (text.size() + 3 <= (size_t) s.range (0))
        text += "<a>";
    loadStates (s, { text });
}
void refusedManyChildren (benchmark::State& s)
{
    std::string text = "<VARNEL_STATE>";
    while (text.size() + 50 <= (size_t) s.range (0))
        text += R"(<PARAM id="gain" value="1"/>)";
    loadStates (s, { text + "</VARNEL_STATE>" });
}
void refusedLongAttribute (benchmark::State& s)
{
    loadStates (s, { "<VARNEL_STATE presetName=\"" + std::string ((size_t) s.range (0) - 40, 'x') + "\"/>" });
}
void refusedEntityExpansion (benchmark::State& s) { loadStates (s, { laughs() }); }
} // namespace

BENCHMARK (writtenState)->Unit (benchmark::kMillisecond);
BENCHMARK (acceptedChildrenReplaced)->Unit (benchmark::kMillisecond);
BENCHMARK (acceptedChildrenReused)->Unit (benchmark::kMillisecond);
BENCHMARK (acceptedDuplicateParameters)->Unit (benchmark::kMillisecond);
BENCHMARK (acceptedSpreadReferences)->Unit (benchmark::kMillisecond);
BENCHMARK (acceptedAttributeHeavy)->Unit (benchmark::kMillisecond);
BENCHMARK (acceptedDeepChains)->Unit (benchmark::kMillisecond);
BENCHMARK (acceptedLongText)->Unit (benchmark::kMillisecond);
BENCHMARK (acceptedLongComment)->Unit (benchmark::kMillisecond);
BENCHMARK (acceptedLongCData)->Unit (benchmark::kMillisecond);
BENCHMARK (acceptedBlanks)->Unit (benchmark::kMillisecond);
BENCHMARK (refusedAtTheEnd)->Unit (benchmark::kMillisecond);
BENCHMARK (refusedOversized)->Unit (benchmark::kMillisecond);
BENCHMARK (refusedDeepNesting)
    ->Unit (benchmark::kMillisecond)
    ->Arg ((int64_t) acceptedBytes)
    ->Arg ((int64_t) stateCapBytes);
BENCHMARK (refusedManyChildren)
    ->Unit (benchmark::kMillisecond)
    ->Arg ((int64_t) acceptedBytes)
    ->Arg ((int64_t) stateCapBytes);
BENCHMARK (refusedLongAttribute)
    ->Unit (benchmark::kMillisecond)
    ->Arg ((int64_t) acceptedBytes)
    ->Arg ((int64_t) stateCapBytes);
BENCHMARK (refusedEntityExpansion)->Unit (benchmark::kMillisecond);
