#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <optional>

namespace varnel
{
/** The one way XML from outside (a host's state block, a preset file, the user settings file)
    reaches JUCE's parser.

    JUCE's XmlDocument expands entities from a document's own DTD recursively, recurses once per
    nesting level, appends character by character to its strings and never returns from a
    processing instruction that text follows inside an element, so a few crafted bytes can
    overflow the stack or hang the host and a few megabytes can take minutes. Before JUCE sees the text,
    a linear scan checks it against a strict subset of XML that holds everything this system
    writes and refuses, without building anything:
    - any declaration other than comments and CDATA sections (DOCTYPE, ENTITY, ...), and
      processing instructions other than those before the root element,
    - any reference other than the five predefined entities and numeric character references,
    - text that is not valid UTF-8, names other than plain ASCII XML names, mismatched tags,
    - and documents beyond the limits below, each far above what the system writes.
    Whatever follows the root element is ignored, as JUCE ignores it. */
namespace untrustedXml
{
    /** Bytes of one document. JUCE's parser spends several nanoseconds on each character of
        text and blanks, so only a size limit bounds the time of every document it may see.
        A state block is about 2 KB, a preset file about 1 KB; this is also the preset files'
        own size limit. */
    inline constexpr size_t maximumDocumentBytes = 4 * 1024 * 1024;
    /** Deepest element nesting. A state block is four levels deep (state, A/B slots, snapshot,
        parameter), a preset file two, the settings file two. */
    inline constexpr int maximumDepth = 64;
    /** Elements in one document, counting the text and CDATA nodes that JUCE makes elements of.
        A state block holds two per parameter and three more (25 for the limiter). */
    inline constexpr int maximumElements = 10000;
    /** Attributes on one element. The state's root carries at most ten. */
    inline constexpr int maximumAttributesPerElement = 128;
    /** Attributes in one document. Two per parameter entry and the root's. */
    inline constexpr int maximumAttributes = 40000;
    /** Different tag and attribute names in one document; each new one enters JUCE's process-wide
        string pool. We write four tags and about a dozen attribute names. */
    inline constexpr int maximumDistinctNames = 256;
    /** Bytes of one attribute value as written (escapes included). A preset name is at most a
        few hundred; JUCE appends value text to a string that it copies for every reference. */
    inline constexpr int maximumAttributeValueBytes = 16 * 1024;
    /** Entity and character references in one document. JUCE writes every character outside
        ASCII as one, so a preset name gives at most about two hundred. */
    inline constexpr int maximumReferences = 4096;

    /** Checks UTF-8 text (up to numBytes or its first zero byte) against the rules above. Returns
        the length in bytes of the part that JUCE reads (through the end of the root element), or
        nothing when the text is refused or not well-formed. Any thread; linear in the length;
        allocates only a little bookkeeping. */
    std::optional<size_t> check (const char* utf8, size_t numBytes);

    /** Valid UTF-8 bytes (with no byte-order mark) as text; nothing for bytes that are not
        valid UTF-8. Stops at a zero byte. Allocates. */
    std::optional<juce::String> textFromUtf8 (const char* bytes, size_t numBytes);
} // namespace untrustedXml

/** Parses XML text that came from outside; null when it is refused (see untrustedXml) or not
    well-formed. Any thread; allocates. */
std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text);

/** Parses UTF-8 bytes that came from outside, as parseUntrustedXml does with text, without
    first copying bytes that are refused. */
std::unique_ptr<juce::XmlElement> parseUntrustedXmlBytes (const char* utf8, size_t numBytes);

/** Reads and parses a file from outside, decoding it as JUCE's XmlDocument does (UTF-16 with a
    byte-order mark, else UTF-8 with or without one); null when it is not a regular file, is
    larger than maxBytes, can't be read or is refused. Never blocks on a pipe or device. */
std::unique_ptr<juce::XmlElement> parseUntrustedXmlFile (const juce::File& file, juce::int64 maxBytes);

/** A regular file's bytes; nothing when it is missing, not a regular file (a pipe, a device,
    a folder), larger than maxBytes or unreadable. Never blocks on a pipe or device. */
std::optional<juce::MemoryBlock> readUntrustedFile (const juce::File& file, juce::int64 maxBytes);

/** A small text file's contents (UTF-8 with or without a byte-order mark, or UTF-16 with one),
    read as readUntrustedFile does; nothing when the bytes are not valid text (zero bytes
    included). */
std::optional<juce::String> readUntrustedText (const juce::File& file, juce::int64 maxBytes);

/** The element as a tree, like juce::ValueTree::fromXml but skipping text content (which JUCE
    asserts on). Recursive; the element must come from the reader above, which bounds its depth. */
juce::ValueTree treeFromXml (const juce::XmlElement& xml);
} // namespace varnel
