#include "framework/processor/VarnelProcessor.h"

namespace varnel
{
namespace
{
    constexpr int stateVersionCurrent = 1;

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
    state.setProperty (keys::stateVersion, stateVersionCurrent, nullptr);
    state.setProperty (keys::savedBy, pluginVersion, nullptr);

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void VarnelProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (keys::state.toString()))
        return;

    parameters.replaceState (juce::ValueTree::fromXml (*xml));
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
