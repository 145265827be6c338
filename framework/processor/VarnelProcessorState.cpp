// The state block of VarnelProcessor: what the host stores with its project and hands back,
// and the interface scale kept in it.
#include "framework/processor/VarnelProcessor.h"

#include "framework/processor/Snapshot.h"
#include "framework/processor/UntrustedXml.h"

#include <cmath>
#include <unordered_map>

namespace varnel
{
namespace
{
    constexpr int stateVersionCurrent = 1;
    constexpr int binaryHeaderBytes = 8;
    constexpr juce::uint32 binaryXmlMagic = 0x21324356;
} // namespace

void VarnelProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();

    // JUCE keeps its children in ID order; hosts and people reading a block expect the
    // processor's order, "bypass" last. One pass: a loaded state may carry thousands of others.
    std::unordered_map<juce::String, size_t> order;
    const auto ranged = rangedParameters();
    for (size_t i = 0; i < ranged.size(); ++i)
        order.emplace (ranged[i]->paramID, i);

    std::vector<juce::ValueTree> known (ranged.size());
    juce::Array<juce::ValueTree> others;
    for (const auto& child : state)
    {
        const auto found = order.find (child.getProperty (keys::id).toString());
        if (found != order.end() && ! known[found->second].isValid())
            known[found->second] = child;
        else
            others.add (child);
    }

    auto* release = parameters.getParameter (releaseParameterId);
    if (release != nullptr && order.count (autoReleaseParameterId) > 0)
    {
        auto& child = known[order[autoReleaseParameterId]];
        if (child.isValid())
            child.setProperty (keys::value, release->getValue() <= autoReleaseThreshold ? 1 : 0, nullptr);
    }

    state.removeAllChildren (nullptr);
    for (auto& child : known)
        if (child.isValid())
            state.appendChild (child, nullptr);
    for (auto& child : others)
        state.appendChild (child, nullptr);

    state.appendChild (abCompare.createStateTree(), nullptr);
    state.setProperty (keys::stateVersion, stateVersionCurrent, nullptr);
    state.setProperty (keys::savedBy, pluginVersion, nullptr);

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void VarnelProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= binaryHeaderBytes || sizeInBytes > maximumStateBytes)
        return;

    // The same test as JUCE's getXmlFromBinary.
    if (juce::ByteOrder::littleEndianInt (data) != binaryXmlMagic)
        return;

    const auto textLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (textLength <= 0)
        return;

    // The guarded reader refuses hostile or oversized text before anything is built from it.
    auto xml = parseUntrustedXmlBytes (static_cast<const char*> (data) + binaryHeaderBytes,
                                       (size_t) juce::jmin (sizeInBytes - binaryHeaderBytes, textLength));
    if (xml == nullptr || ! xml->hasTagName (keys::state.toString()))
        return;

    auto loaded = treeFromXml (*xml);
    xml.reset();
    if (! loaded.isValid())
        return;

    const auto storedVersion =
        juce::jmax (oldestMigratedVersion, static_cast<int> (loaded.getProperty (keys::stateVersion, 0)));
    for (int version = storedVersion; version <= 0; ++version)
        migrateState (loaded, version);

    prepareLoadedState (loaded);

    auto abTree = loaded.getChildWithName (keys::abCompare);
    if (abTree.isValid())
        loaded.removeChild (abTree, nullptr);

    adoptLoadedState (loaded);
    abCompare.restoreSlots (abTree);
}

std::vector<juce::RangedAudioParameter*> VarnelProcessor::rangedParameters() const
{
    std::vector<juce::RangedAudioParameter*> ranged;
    for (auto* p : getParameters())
        if (auto* r = dynamic_cast<juce::RangedAudioParameter*> (p))
            ranged.push_back (r);
    return ranged;
}

void VarnelProcessor::prepareLoadedState (juce::ValueTree& loaded)
{
    const auto ranged = rangedParameters();
    std::unordered_map<juce::String, juce::ValueTree> entries;
    for (auto* parameter : ranged)
        entries.emplace (parameter->paramID, juce::ValueTree());

    // One pass, keeping each parameter's first "PARAM" child. JUCE binds a parameter to the
    // last child of any type with its ID: a second entry would detach the first from the tree
    // and take the parameter over unchecked, so later ones are dropped.
    juce::Array<juce::ValueTree> kept;
    kept.ensureStorageAllocated (loaded.getNumChildren());
    for (const auto& child : loaded)
    {
        const auto entry = entries.find (child.getProperty (keys::id).toString());
        if (entry != entries.end())
        {
            if (entry->second.isValid() || ! child.hasType (keys::param))
                continue;
            entry->second = child;
        }
        kept.add (child);
    }

    if (kept.size() != loaded.getNumChildren())
    {
        loaded.removeAllChildren (nullptr);
        for (auto& child : kept)
            loaded.appendChild (child, nullptr);
    }

    for (auto* parameter : ranged)
    {
        auto& entry = entries[parameter->paramID];
        if (! entry.isValid())
        {
            entry = juce::ValueTree (keys::param);
            entry.setProperty (keys::id, parameter->paramID, nullptr);
            entry.setProperty (keys::value, parameter->convertFrom0to1 (parameter->getDefaultValue()), nullptr);
            loaded.appendChild (entry, nullptr);
        }

        // "nan", "inf" and other non-numbers must never reach a parameter.
        const auto& range = parameter->getNormalisableRange();
        const auto plain =
            juce::jlimit ((double) range.start, (double) range.end, readPlainValue (entry.getProperty (keys::value)));
        entry.setProperty (keys::value, plain, nullptr);
    }

    auto* release = parameters.getParameter (releaseParameterId);
    if (release != nullptr && parameters.getParameter (autoReleaseParameterId) != nullptr)
    {
        auto releaseChild = entries[releaseParameterId];
        const auto autoChild = entries[autoReleaseParameterId];
        if (readPlainValue (autoChild.getProperty (keys::value)) >= 0.5
            && release->convertTo0to1 ((float) readPlainValue (releaseChild.getProperty (keys::value)))
                   > autoReleaseThreshold)
        {
            releaseChild.setProperty (keys::value, release->convertFrom0to1 (0.0f), nullptr);
        }
    }

    loaded.removeProperty (keys::stateVersion, nullptr);
    loaded.removeProperty (keys::savedBy, nullptr);
}

void VarnelProcessor::adoptLoadedState (juce::ValueTree& loaded)
{
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        // JUCE's swap holds the tree's own lock; off the message thread that matters more than
        // keeping the undo records attached to the old children.
        parameters.replaceState (loaded);
        return;
    }

    // In place, so the undo history (which records changes on these very children) stays
    // usable; the tree has no undo manager, so nothing here enters or clears it.
    //
    // The parameter tree rebinds every parameter whenever a "PARAM" child leaves its state,
    // which makes replacing thousands of children one by one quadratic. Meanwhile it is pointed
    // at a stand-in that holds the current values (so nothing moves), and it rebinds once when
    // it gets the live tree back.
    auto live = parameters.state;
    juce::ValueTree standIn (keys::state);
    // The parameters' own entries are reused (the undo history refers to them); others are not.
    std::unordered_map<juce::String, std::vector<juce::ValueTree>> reusable;
    for (auto* ranged : rangedParameters())
    {
        juce::ValueTree entry (keys::param);
        entry.setProperty (keys::id, ranged->paramID, nullptr);
        entry.setProperty (keys::value, parameters.getRawParameterValue (ranged->paramID)->load(), nullptr);
        standIn.appendChild (entry, nullptr);
        reusable.emplace (ranged->paramID, std::vector<juce::ValueTree>());
    }
    parameters.state = standIn;

    for (int i = live.getNumChildren(); --i >= 0;)
    {
        auto child = live.getChild (i);
        const auto found = reusable.find (child.getProperty (keys::id).toString());
        if (found != reusable.end() && child.hasType (keys::param))
            found->second.push_back (child);
    }

    juce::Array<juce::ValueTree> children;
    children.ensureStorageAllocated (loaded.getNumChildren());
    for (const auto& child : loaded)
    {
        if (child.hasType (keys::param))
        {
            const auto found = reusable.find (child.getProperty (keys::id).toString());
            if (found != reusable.end() && ! found->second.empty())
            {
                auto existing = found->second.back();
                found->second.pop_back();
                existing.copyPropertiesFrom (child, nullptr);
                children.add (existing);
                continue;
            }
        }

        children.add (child);
    }

    loaded.removeAllChildren (nullptr);
    live.removeAllChildren (nullptr);
    for (auto& child : children)
        live.appendChild (child, nullptr);

    parameters.state = live;

    // After the parameter tree is back, so that listeners on it hear the instance properties.
    live.copyPropertiesFrom (loaded, nullptr);
}

float VarnelProcessor::getUiScale() const
{
    const auto stored = parameters.state.getProperty (keys::uiScale);
    if (stored.isVoid())
        return 1.0f;

    const auto scale = (float) readPlainValue (stored);
    return std::isfinite (scale) && scale > 0.0f ? scale : 1.0f;
}

void VarnelProcessor::setUiScale (float scale)
{
    if (std::isfinite (scale))
        parameters.state.setProperty (keys::uiScale, scale, nullptr);
}
} // namespace varnel
