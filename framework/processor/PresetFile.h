#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace varnel
{
/** Preset files (".varnelpreset"): the XML text of a snapshot whose root carries "plugin",
    "formatVersion", an optional "description" and "savedBy". Message thread; allocates. */
namespace presetFile
{
    inline constexpr const char* extension = ".varnelpreset";
    inline constexpr int formatVersion = 1;
    /** Files larger than this are not presets; they are never read into memory. */
    inline constexpr juce::int64 maximumBytes = 4 * 1024 * 1024;

    /** Writes the current settings to target, replacing an existing file. False when the
        folder can't be made or the write fails (an old file is then left intact). */
    bool write (juce::AudioProcessorValueTreeState& parameters, const juce::String& productName,
                const juce::String& description, const juce::File& target);

    /** The file's root as a tree; nothing when it is missing, unreadable, too large or not
        well-formed XML. Any root tag is accepted. */
    std::optional<juce::ValueTree> read (const juce::File& file);

    /** A small text file's contents (UTF-8, with or without a byte-order mark, or UTF-16 with
        one); nothing when the file is missing, larger than maxBytes or not valid text. */
    std::optional<juce::String> readText (const juce::File& file, juce::int64 maxBytes = maximumBytes);

    /** Parses XML text that came from outside (a file, a host). Text whose element or attribute
        names JUCE's parser would accept but its XmlElement asserts on, and anything that is not
        well-formed XML, gives nothing. */
    std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text);

    /** The element as a tree, like juce::ValueTree::fromXml but skipping text content (which
        JUCE asserts on). */
    juce::ValueTree toTree (const juce::XmlElement& xml);

    /** Valid UTF-8 bytes as text; nothing for bytes that are not valid UTF-8. */
    std::optional<juce::String> textFromUtf8 (const char* bytes, size_t numBytes);
} // namespace presetFile
} // namespace varnel
