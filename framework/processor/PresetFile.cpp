#include "framework/processor/PresetFile.h"

#include "framework/processor/Snapshot.h"
#include "framework/processor/StateKeys.h"

#include <cstring>

namespace varnel::presetFile
{
namespace
{
    const juce::Identifier pluginAttribute { "plugin" };
    const juce::Identifier formatVersionAttribute { "formatVersion" };
    const juce::Identifier descriptionAttribute { "description" };
} // namespace

bool write (juce::AudioProcessorValueTreeState& parameters, const juce::String& productName,
            const juce::String& description, const juce::File& target)
{
    auto snapshot = captureSnapshot (parameters);
    snapshot.setProperty (pluginAttribute, productName, nullptr);
    snapshot.setProperty (formatVersionAttribute, formatVersion, nullptr);
    if (description.isNotEmpty())
        snapshot.setProperty (descriptionAttribute, description, nullptr);
    snapshot.setProperty (keys::savedBy, pluginVersion, nullptr);

    if (! target.getParentDirectory().createDirectory())
        return false;

    auto xml = snapshot.createXml();
    return xml != nullptr && xml->writeTo (target, juce::XmlElement::TextFormat());
}

std::optional<juce::ValueTree> read (const juce::File& file)
{
    const auto text = readText (file);
    if (! text.has_value())
        return std::nullopt;

    auto xml = parseXml (*text);
    if (xml == nullptr)
        return std::nullopt;

    return toTree (*xml);
}

namespace
{
    bool isNameStart (juce::juce_wchar c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
    }

    bool isNameBody (juce::juce_wchar c) { return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

    bool isParserNameChar (juce::juce_wchar c) { return c >= 128 || isNameBody (c); }

    // Walks the markup the way JUCE's parser does and checks every element and attribute name
    // against the stricter rule that JUCE's XmlElement asserts on. Only ASCII names are ours.
    bool hasOnlyValidNames (const juce::String& text)
    {
        auto p = text.getCharPointer();

        auto skipPast = [&p] (const char* terminator)
        {
            const auto length = (int) std::strlen (terminator);
            while (! p.isEmpty())
            {
                if (juce::CharacterFunctions::compareUpTo (p, juce::CharPointer_ASCII (terminator), length) == 0)
                {
                    p += length;
                    return;
                }
                ++p;
            }
        };

        auto checkName = [&p]
        {
            if (! isNameStart (*p))
                return ! isParserNameChar (*p); // no name here: the parser reports its own error
            while (isParserNameChar (*p))
                if (! isNameBody (*p++))
                    return false;
            return true;
        };

        while (! p.isEmpty())
        {
            if (*p != '<')
            {
                ++p;
                continue;
            }

            ++p;
            if (*p == '?')
            {
                skipPast ("?>");
                continue;
            }
            if (*p == '!')
            {
                if (juce::CharacterFunctions::compareUpTo (p, juce::CharPointer_ASCII ("!--"), 3) == 0)
                    skipPast ("-->");
                else if (juce::CharacterFunctions::compareUpTo (p, juce::CharPointer_ASCII ("![CDATA["), 8) == 0)
                    skipPast ("]]>");
                else
                    skipPast (">");
                continue;
            }
            if (*p == '/')
                ++p;

            if (! checkName())
                return false;

            // Attributes until the end of the tag; quoted values are skipped whole.
            while (! p.isEmpty() && *p != '>')
            {
                const auto c = *p;
                if (c == '"' || c == '\'')
                {
                    ++p;
                    while (! p.isEmpty() && *p != c)
                        ++p;
                    if (! p.isEmpty())
                        ++p;
                }
                else if (isParserNameChar (c))
                {
                    if (! checkName())
                        return false;
                }
                else
                {
                    ++p;
                }
            }
        }

        return true;
    }
} // namespace

std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text)
{
    if (! hasOnlyValidNames (text))
        return nullptr;

    return juce::parseXML (text);
}

juce::ValueTree toTree (const juce::XmlElement& xml)
{
    juce::ValueTree tree (xml.getTagName());

    for (int i = 0; i < xml.getNumAttributes(); ++i)
        tree.setProperty (xml.getAttributeName (i), xml.getAttributeValue (i), nullptr);

    for (auto* child : xml.getChildIterator())
        if (! child->isTextElement())
            tree.appendChild (toTree (*child), nullptr);

    return tree;
}

std::optional<juce::String> textFromUtf8 (const char* bytes, size_t numBytes)
{
    if (numBytes == 0)
        return juce::String();

    // JUCE asserts on invalid UTF-8; a damaged file is ordinary input here.
    if (! juce::CharPointer_UTF8::isValidString (bytes, (int) numBytes))
        return std::nullopt;

    return juce::String::fromUTF8 (bytes, (int) numBytes);
}

std::optional<juce::String> readText (const juce::File& file, juce::int64 maxBytes)
{
    if (! file.existsAsFile() || file.getSize() > maxBytes)
        return std::nullopt;

    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return std::nullopt;

    const auto* bytes = static_cast<const unsigned char*> (data.getData());
    const auto size = data.getSize();

    const bool utf16 = size >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff));
    if (utf16)
        return juce::String::createStringFromData (data.getData(), (int) size);

    const bool utf8Mark = size >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf;
    const size_t skip = utf8Mark ? 3 : 0;
    return textFromUtf8 (reinterpret_cast<const char*> (bytes) + skip, size - skip);
}
} // namespace varnel::presetFile
