#include "framework/processor/VarnelProcessor.h"

#include "framework/processor/PresetFile.h"
#include "framework/processor/Snapshot.h"

#include <cmath>

namespace varnel
{
namespace
{
    constexpr int stateVersionCurrent = 1;
    constexpr int binaryHeaderBytes = 8;
    constexpr juce::uint32 binaryXmlMagic = 0x21324356;
    constexpr int undoBatchMarker = -1;
    const juce::String releaseParameterId { "release" };
    const juce::String autoReleaseParameterId { "autoRelease" };

    juce::AudioProcessorValueTreeState::ParameterLayout toLayout (VarnelProcessor::ParameterList list)
    {
        return { std::make_move_iterator (list.begin()), std::make_move_iterator (list.end()) };
    }

    bool isMessageThread()
    {
        return juce::MessageManager::existsAndIsCurrentThread();
    }
} // namespace

VarnelProcessor::VarnelProcessor (ParameterList productParameters, const juce::String& productShortName,
                                  std::vector<FactoryPreset> factoryPresets)
    : VarnelProcessor (std::move (productParameters), productShortName, std::move (factoryPresets), BusOptions {})
{
}

VarnelProcessor::VarnelProcessor (ParameterList productParameters, const juce::String& productShortName,
                                  std::vector<FactoryPreset> factoryPresets, BusOptions options)
    : juce::AudioProcessor (buildBuses (options)),
      parameters (*this, nullptr, keys::state, toLayout (addBypassParameter (std::move (productParameters)))),
      monoToStereo (options.monoToStereo),
      presetManager (parameters, productShortName, std::move (factoryPresets)),
      abCompare (parameters)
{
    bypassParameter = dynamic_cast<juce::AudioParameterBool*> (parameters.getParameter (bypassParameterId));
    jassert (bypassParameter != nullptr);

    // Last, so that nothing done while constructing (a user default preset) reaches the undo history.
    addListener (this);
}

VarnelProcessor::~VarnelProcessor()
{
    removeListener (this);
}

juce::AudioProcessor::BusesProperties VarnelProcessor::buildBuses (BusOptions options)
{
    auto buses = BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                  .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
    if (options.sidechain)
        buses = buses.withInput ("Sidechain", juce::AudioChannelSet::stereo(), false);
    return buses;
}

VarnelProcessor::ParameterList VarnelProcessor::addBypassParameter (ParameterList list)
{
    list.push_back (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { bypassParameterId, 1 },
                                                                "Bypass", false));
    return list;
}

//==============================================================================
const juce::String VarnelProcessor::getName() const
{
    return pluginName;
}

void VarnelProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    preparing.exchange (true);
    resetRequested.exchange (false);
    sampleRate = newSampleRate;
    justReset = true;

    prepareDsp (newSampleRate, juce::jmax (1, maximumExpectedSamplesPerBlock));
    resetDsp();

    preparing.exchange (false);
    prepared.exchange (true);
}

void VarnelProcessor::releaseResources()
{
    prepared.exchange (false);
}

void VarnelProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    if (resetRequested.exchange (false))
    {
        resetDsp();
        justReset = true;
    }

    for (int ch = getTotalNumInputChannels(); ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());

    if (bypassParameter->get())
        processBypassedDsp (buffer);
    else
        processDsp (buffer, nullptr);

    justReset = false;
    outputMeter.push (buffer);
}

double VarnelProcessor::getTailLengthSeconds() const
{
    return sampleRate > 0.0 && prepared.load() ? currentLatency.load() / sampleRate : 0.0;
}

void VarnelProcessor::reset()
{
    resetRequested.exchange (true);
}

bool VarnelProcessor::renderDryReference (juce::AudioBuffer<float>&, int, int)
{
    return false;
}

void VarnelProcessor::setDspLatency (int latencySamples)
{
    currentLatency.store (latencySamples);
    if (latencySamples != getLatencySamples())
        setLatencySamples (latencySamples);
}

//==============================================================================
void VarnelProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();

    auto* release = parameters.getParameter (releaseParameterId);
    if (release != nullptr && parameters.getParameter (autoReleaseParameterId) != nullptr)
    {
        auto child = state.getChildWithProperty (keys::id, autoReleaseParameterId);
        if (child.isValid())
            child.setProperty (keys::value, release->getValue() <= autoReleaseThreshold ? 1 : 0, nullptr);
    }

    // JUCE keeps its children in ID order; hosts and people reading a block expect the
    // processor's order, "bypass" last.
    juce::Array<juce::ValueTree> ordered;
    for (auto* p : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (auto child = state.getChildWithProperty (keys::id, ranged->paramID); child.isValid())
                ordered.addIfNotAlreadyThere (child);
    for (const auto& child : state)
        ordered.addIfNotAlreadyThere (child);
    state.removeAllChildren (nullptr);
    for (auto& child : ordered)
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

    // The same test as JUCE's getXmlFromBinary, which asserts on text that isn't valid UTF-8.
    if (juce::ByteOrder::littleEndianInt (data) != binaryXmlMagic)
        return;

    const auto textLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (textLength <= 0)
        return;

    const auto text = presetFile::textFromUtf8 (static_cast<const char*> (data) + binaryHeaderBytes,
                                                (size_t) juce::jmin (sizeInBytes - binaryHeaderBytes, textLength));
    if (! text.has_value())
        return;

    auto xml = presetFile::parseXml (*text);
    if (xml == nullptr || ! xml->hasTagName (keys::state.toString()))
        return;

    auto loaded = presetFile::toTree (*xml);
    if (! loaded.isValid())
        return;

    const auto storedVersion = juce::jmax (oldestMigratedVersion,
                                           static_cast<int> (loaded.getProperty (keys::stateVersion, 0)));
    for (int version = storedVersion; version <= 0; ++version)
        migrateState (loaded, version);

    prepareLoadedState (loaded);

    auto abTree = loaded.getChildWithName (keys::abCompare);
    if (abTree.isValid())
        loaded.removeChild (abTree, nullptr);

    adoptLoadedState (loaded);
    abCompare.restoreSlots (abTree);
}

void VarnelProcessor::prepareLoadedState (juce::ValueTree& loaded)
{
    for (auto* p : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (ranged == nullptr)
            continue;

        juce::ValueTree first;
        for (int i = 0; i < loaded.getNumChildren(); ++i)
        {
            auto child = loaded.getChild (i);
            if (! child.hasType (keys::param) || child.getProperty (keys::id).toString() != ranged->paramID)
                continue;

            if (first.isValid())
            {
                // A second entry for the same parameter would detach the first from the tree.
                loaded.removeChild (i--, nullptr);
                continue;
            }

            first = child;
        }

        if (! first.isValid())
        {
            first = juce::ValueTree (keys::param);
            first.setProperty (keys::id, ranged->paramID, nullptr);
            first.setProperty (keys::value, ranged->convertFrom0to1 (ranged->getDefaultValue()), nullptr);
            loaded.appendChild (first, nullptr);
        }

        // "nan", "inf" and other non-numbers must never reach a parameter.
        const auto& range = ranged->getNormalisableRange();
        const auto plain = juce::jlimit ((double) range.start, (double) range.end,
                                         readPlainValue (first.getProperty (keys::value)));
        first.setProperty (keys::value, plain, nullptr);
    }

    auto* release = parameters.getParameter (releaseParameterId);
    if (release != nullptr && parameters.getParameter (autoReleaseParameterId) != nullptr)
    {
        auto releaseChild = loaded.getChildWithProperty (keys::id, releaseParameterId);
        auto autoChild = loaded.getChildWithProperty (keys::id, autoReleaseParameterId);
        if (releaseChild.isValid() && autoChild.isValid()
            && readPlainValue (autoChild.getProperty (keys::value)) >= 0.5
            && release->convertTo0to1 ((float) readPlainValue (releaseChild.getProperty (keys::value))) > autoReleaseThreshold)
        {
            releaseChild.setProperty (keys::value, release->convertFrom0to1 (0.0f), nullptr);
        }
    }

    loaded.removeProperty (keys::stateVersion, nullptr);
    loaded.removeProperty (keys::savedBy, nullptr);
}

void VarnelProcessor::adoptLoadedState (const juce::ValueTree& loaded)
{
    if (! isMessageThread())
    {
        // JUCE's swap holds the tree's own lock; off the message thread that matters more than
        // keeping the undo records attached to the old children.
        parameters.replaceState (loaded);
        return;
    }

    // In place, so the undo history (which records changes on these very children) stays
    // usable; the tree has no undo manager, so nothing here enters or clears it.
    auto live = parameters.state;
    live.copyPropertiesFrom (loaded, nullptr);

    juce::Array<juce::ValueTree> kept;
    for (const auto& child : loaded)
    {
        juce::ValueTree existing;
        if (child.hasType (keys::param))
            for (const auto& candidate : live)
                if (candidate.hasType (keys::param) && ! kept.contains (candidate)
                    && candidate.getProperty (keys::id) == child.getProperty (keys::id))
                {
                    existing = candidate;
                    break;
                }

        if (existing.isValid())
        {
            existing.copyPropertiesFrom (child, nullptr);
            kept.add (existing);
        }
        else
        {
            kept.add (child.createCopy());
        }
    }

    for (int i = live.getNumChildren(); --i >= 0;)
        if (! kept.contains (live.getChild (i)))
            live.removeChild (i, nullptr);

    for (auto& child : kept)
        if (child.getParent() != live)
            live.appendChild (child, nullptr);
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

void VarnelProcessor::beginUndoBatch (const juce::String& transactionName)
{
    if (! isMessageThread())
        return;

    // A marker that no parameter index equals keeps the gesture set non-empty, so every
    // gesture of the batch joins this transaction under the gesture rule below.
    undoManager.beginNewTransaction (transactionName);
    gestureParameters.clear();
    gestureParameters.insert (undoBatchMarker);
}

void VarnelProcessor::endUndoBatch()
{
    if (isMessageThread())
        gestureParameters.erase (undoBatchMarker);
}

bool VarnelProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    const auto input = layouts.getMainInputChannelSet();
    const bool monoIntoStereo = monoToStereo && input == juce::AudioChannelSet::mono()
                                && output == juce::AudioChannelSet::stereo();
    if (input != output && ! monoIntoStereo)
        return false;

    if (layouts.inputBuses.size() > 1)
    {
        const auto second = layouts.getChannelSet (true, 1);
        if (! second.isDisabled() && second != juce::AudioChannelSet::mono()
            && second != juce::AudioChannelSet::stereo())
            return false;
    }

    return true;
}

//==============================================================================
void VarnelProcessor::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue)
{
    if (! isMessageThread())
        return;

    if (prepared.load() && ! preparing.load())
    {
        const auto latency = getDspLatencySamples();
        if (latency >= 0 && latency != getLatencySamples())
            setLatencySamples (latency);
    }

    if (gestureParameters.count (parameterIndex) == 0)
        return;

    auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (getParameters()[parameterIndex]);
    if (ranged == nullptr)
        return;

    auto child = parameters.state.getChildWithProperty (keys::id, ranged->paramID);
    if (child.isValid())
        child.setProperty (keys::value, ranged->convertFrom0to1 (newValue), &undoManager);
}

void VarnelProcessor::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
{
    if (! isMessageThread())
        return;

    if (gestureParameters.empty() || gestureParameters.count (parameterIndex) > 0)
    {
        gestureParameters.clear();
        undoManager.beginNewTransaction();
    }

    gestureParameters.insert (parameterIndex);
}

void VarnelProcessor::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex)
{
    if (! isMessageThread())
        return;

    gestureParameters.erase (parameterIndex);
}
} // namespace varnel
