#pragma once

// Crafted XML documents that broke JUCE's parser or made it crawl: entity declarations
// (recursive, exponential, external, parameter), deep nesting, huge numbers of children and
// huge attributes, and their framing as a state block. Shared by the unit tests, the hosting tests
// and the state-load benchmark; header only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace halvex::test
{
struct HostileDocument
{
    std::string what;
    std::string text;
};

/** Any text framed as the processor's state block, in copyXmlToBinary's layout: the magic number
    and the text's length (32-bit little-endian), the text, a closing zero. Unlike copyXmlToBinary
    it takes text that no XmlElement would write. */
inline std::string stateBlockBytes (const std::string& text)
{
    constexpr std::uint32_t binaryXmlMagic = 0x21324356;
    std::string block;
    block.reserve (text.size() + 9);
    for (const auto value : { binaryXmlMagic, (std::uint32_t) text.size() })
        for (int shift = 0; shift < 32; shift += 8)
            block += (char) ((value >> shift) & 0xff);
    block += text;
    block += '\0';
    return block;
}

/** Opening tags only, nested `depth` levels under the root (which stays unclosed, like the
    rest: the parser has to recurse all the way down before it finds out). */
inline std::string nestedDocument (const std::string& root, size_t depth)
{
    std::string text = "<" + root + ">";
    text.reserve (text.size() + depth * 3);
    for (size_t i = 0; i < depth; ++i)
        text += "<a>";
    return text;
}

/** Well-formed nesting: `depth` levels, each closed again. */
inline std::string closedNestedDocument (const std::string& root, size_t depth)
{
    std::string text = "<" + root + ">";
    text.reserve (text.size() + depth * 7);
    for (size_t i = 0; i < depth; ++i)
        text += "<a>";
    for (size_t i = 0; i < depth; ++i)
        text += "</a>";
    return text + "</" + root + ">";
}

/** `count` copies of child under the root; by default a parameter entry naming a real
    parameter (the worst case for any per-ID lookup). */
inline std::string manyChildrenDocument (const std::string& root, size_t count,
                                         const std::string& child = R"(<PARAM id="gain" value="1"/>)")
{
    std::string text = "<" + root + ">";
    text.reserve (text.size() + count * child.size() + root.size() + 3);
    for (size_t i = 0; i < count; ++i)
        text += child;
    return text + "</" + root + ">";
}

inline std::string longAttributeDocument (const std::string& root, size_t bytes)
{
    return "<" + root + " presetName=\"" + std::string (bytes, 'x') + R"("><PARAM id="gain" value="3"/></)" + root
           + ">";
}

/** Every hostile kind, each no larger than capBytes (a deep document fills it). */
inline std::vector<HostileDocument> hostileDocuments (const std::string& root, size_t capBytes)
{
    const auto open = "<" + root + ">";
    const auto close = "</" + root + ">";

    std::string laughs = "<!DOCTYPE " + root + " [<!ENTITY l0 \"lol\">";
    for (int i = 1; i <= 9; ++i)
    {
        laughs += "<!ENTITY l" + std::to_string (i) + " \"";
        for (int j = 0; j < 10; ++j)
            laughs += "&l" + std::to_string (i - 1) + ";";
        laughs += "\">";
    }
    laughs += "]>" + open + R"(<PARAM id="gain" value="&l9;"/>)" + close;

    std::vector<HostileDocument> documents {
        { "an internal entity that injects a parameter",
          "<!DOCTYPE " + root + R"( [<!ENTITY p "<PARAM id='gain' value='12'/>">]>)" + open + "&p;" + close },
        { "a self-referencing entity",
          "<!DOCTYPE " + root + R"( [<!ENTITY a "&a;">]><)" + root + R"( presetName="&a;">&a;)" + close },
        { "two entities referencing each other",
          "<!DOCTYPE " + root + R"( [<!ENTITY a "&b;"><!ENTITY b "&a;">]>)" + open + "&a;" + close },
        { "exponential entity expansion", laughs },
        { "an external entity",
          "<!DOCTYPE " + root + R"( [<!ENTITY x SYSTEM "file:///etc/passwd">]>)" + open + "&x;" + close },
        { "an external document type", "<!DOCTYPE " + root + R"( SYSTEM "/etc/passwd">)" + open + "&x;" + close },
        { "a parameter entity",
          "<!DOCTYPE " + root + R"( [<!ENTITY % p "<!ENTITY q 'x'>"> %p;]>)" + open + "&q;" + close },
        { "an entity with no declaration", open + R"(<PARAM id="gain" value="&gain;"/>)" + close },
        { "an entity name that holds markup", open + "&<PARAM id=\"gain\" value=\"9\"/>;" + close },
        { "nesting 65 levels deep", closedNestedDocument (root, 65) },
        { "nesting 1000 levels deep", nestedDocument (root, 1000) },
        { "nesting 60000 levels deep", nestedDocument (root, 60000) },
        { "nesting up to the size cap", nestedDocument (root, (capBytes - root.size() - 2) / 3) },
        { "300000 parameter entries", manyChildrenDocument (root, 300000) },
        { "300000 empty children", manyChildrenDocument (root, 300000, "<p/>") },
        { "a 1 MB attribute", longAttributeDocument (root, 1024 * 1024) },
        { "an 8 MB attribute", longAttributeDocument (root, 8 * 1024 * 1024) },
    };

    std::vector<HostileDocument> fitting;
    for (auto& document : documents)
        if (document.text.size() <= capBytes)
            fitting.push_back (std::move (document));
    return fitting;
}
} // namespace halvex::test
