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
        folder can't be made, the text is one that the reader would refuse (a description far
        longer than any name) or the write fails (an old file is then left intact). */
    bool write (juce::AudioProcessorValueTreeState& parameters, const juce::String& productName,
                const juce::String& description, const juce::File& target);

    /** The file's root as a tree; nothing when it is missing, not a regular file, too large,
        or not XML that the guarded reader (UntrustedXml.h) accepts. Any root tag is accepted. */
    std::optional<juce::ValueTree> read (const juce::File& file);
} // namespace presetFile
} // namespace varnel
