#include "framework/processor/PresetFile.h"

#include "framework/processor/Snapshot.h"
#include "framework/processor/StateKeys.h"
#include "framework/processor/UntrustedXml.h"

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

    const auto xml = snapshot.createXml();
    if (xml == nullptr)
        return false;

    // A file that the reader would refuse is never written: a save that reports success
    // always loads back.
    const juce::XmlElement::TextFormat format;
    const auto text = xml->toString (format);
    if ((juce::int64) text.getNumBytesAsUTF8() > maximumBytes
        || ! untrustedXml::check (text.toRawUTF8(), text.getNumBytesAsUTF8()).has_value())
        return false;

    // JUCE writes a temporary file beside the target and moves it over the target only once the
    // write has succeeded, so a failed write leaves the old file intact. The text is written
    // again there: a preset is about a kilobyte.
    return xml->writeTo (target, format);
}

std::optional<juce::ValueTree> read (const juce::File& file)
{
    const auto xml = parseUntrustedXmlFile (file, maximumBytes);
    if (xml == nullptr)
        return std::nullopt;

    return treeFromXml (*xml);
}
} // namespace varnel::presetFile
