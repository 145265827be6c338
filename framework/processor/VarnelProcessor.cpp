// VarnelProcessor: construction, the host's questions, the parameter listener (undo
// transactions, latency reports on the message thread), undo batches and the matched bypass.
// The block path is in VarnelProcessorBlock.cpp, the state block in VarnelProcessorState.cpp.
#include "framework/processor/VarnelProcessor.h"

#include "framework/processor/ParamBuilders.h"

namespace varnel
{
namespace
{
    // Parameter indices start at 0, so -1 can't collide with one.
    constexpr int undoBatchMarker = -1;

    juce::AudioProcessorValueTreeState::ParameterLayout toLayout (VarnelProcessor::ParameterList list)
    {
        // Move iterators hand the parameters over to the layout instead of copying them.
        return { std::make_move_iterator (list.begin()), std::make_move_iterator (list.end()) };
    }

    // Also false when no message manager exists, and doesn't create one.
    bool isMessageThread() { return juce::MessageManager::existsAndIsCurrentThread(); }
} // namespace

VarnelProcessor::VarnelProcessor (ParameterList productParameters, const juce::String& productShortName,
                                  std::vector<FactoryPreset> factoryPresets)
    : VarnelProcessor (std::move (productParameters), productShortName, std::move (factoryPresets), BusOptions {})
{}

// The bypass parameter has to join the list before parameters is built, and parameters must be
// constructed before presetManager and abCompare, which receive it.
VarnelProcessor::VarnelProcessor (ParameterList productParameters, const juce::String& productShortName,
                                  std::vector<FactoryPreset> factoryPresets, BusOptions options)
    : juce::AudioProcessor (buildBuses (options)),
      parameters (*this, nullptr, keys::state, toLayout (addBypassParameter (std::move (productParameters)))),
      monoToStereo (options.monoToStereo), presetManager (parameters, productShortName, std::move (factoryPresets)),
      abCompare (parameters)
{
    // Found by the id that addBypassParameter used. toggleMatchedBypass uses the pointer without a
    // null test, so the two must agree.
    bypassParameter = dynamic_cast<juce::AudioParameterBool*> (parameters.getParameter (bypassParameterId));
    jassert (bypassParameter != nullptr);

    // Last, so that nothing done while constructing (a user default preset) reaches the undo history.
    addListener (this);
}

// The body runs before the members are destroyed, so no listener call can reach them half gone.
VarnelProcessor::~VarnelProcessor() { removeListener (this); }

// Runs while the base class is still being constructed, so it must work from its argument and not
// touch members. The sidechain starts disabled until the host turns it on.
juce::AudioProcessor::BusesProperties VarnelProcessor::buildBuses (BusOptions options)
{
    auto buses = BusesProperties()
                     .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                     .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
    if (options.sidechain)
        buses = buses.withInput ("Sidechain", juce::AudioChannelSet::stereo(), false);
    return buses;
}

VarnelProcessor::ParameterList VarnelProcessor::addBypassParameter (ParameterList list)
{
    list.push_back (params::toggle (bypassParameterId, "Bypass", false));
    return list;
}

//==============================================================================
const juce::String VarnelProcessor::getName() const { return pluginName; }

double VarnelProcessor::getTailLengthSeconds() const
{
    const auto hostRate = getSampleRate();
    // Reports the latency as the tail: 480 samples at 48000 Hz give 0.01 s. Without a sample rate
    // yet it is 0, which avoids a division by zero.
    return hostRate > 0.0 ? hostLatency.load() / hostRate : 0.0;
}

void VarnelProcessor::reset() { resetRequested.exchange (true); }

bool VarnelProcessor::renderDryReference (juce::AudioBuffer<float>&, int, int) { return false; }

void VarnelProcessor::reportLatencyToHost (int latencySamples)
{
    // Stored first, so that a host calling back from setLatencySamples gets the new value from
    // getTailLengthSeconds, and the comparison in audioProcessorParameterChanged sees no
    // difference.
    hostLatency.store (latencySamples);
    setLatencySamples (latencySamples);
}

// Bypasses with level match forced on, and puts the user's level match back afterwards: if it was
// off, it goes on with the bypass and off again when the bypass ends.
bool VarnelProcessor::toggleMatchedBypass()
{
    float bypassValue;
    if (matchedBypassOn)
    {
        matchedBypassOn = false;
        levelMatchOn.exchange (savedLevelMatch);
        bypassValue = 0.0f;
    }
    else
    {
        savedLevelMatch = levelMatchOn.load();
        matchedBypassOn = true;
        levelMatchOn.exchange (true);
        bypassValue = 1.0f;
    }

    // The gesture makes the listener below record the change as an undo step when this runs on the
    // message thread.
    bypassParameter->beginChangeGesture();
    bypassParameter->setValueNotifyingHost (bypassValue);
    bypassParameter->endChangeGesture();
    return matchedBypassOn;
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
    // Removes just the marker; a gesture still open keeps its entry until its own end arrives.
    if (isMessageThread())
        gestureParameters.erase (undoBatchMarker);
}

bool VarnelProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    const auto input = layouts.getMainInputChannelSet();
    // Input and output must otherwise match; mono into stereo is the one exception, and the
    // product has to opt in.
    const bool monoIntoStereo =
        monoToStereo && input == juce::AudioChannelSet::mono() && output == juce::AudioChannelSet::stereo();
    if (input != output && ! monoIntoStereo)
        return false;

    // The second input may be off, mono or stereo, whatever the main buses use.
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

    // The DSP is asked for its latency when it is prepared and not in the middle of preparing. A
    // negative answer reports nothing, and an unchanged one doesn't bother the host.
    if (prepared.load() && ! preparing.load())
    {
        const auto latency = getDspLatencySamples();
        if (latency >= 0 && latency != hostLatency.load())
            reportLatencyToHost (latency);
    }

    // Changes outside a gesture don't enter the undo history here.
    if (gestureParameters.count (parameterIndex) == 0)
        return;

    auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (getParameters()[parameterIndex]);
    if (ranged == nullptr)
        return;

    auto child = parameters.state.getChildWithProperty (keys::id, ranged->paramID);
    // newValue runs from 0 to 1 while the tree holds plain values: on a linear range of -24 to 24,
    // 0.75 is stored as 12.
    if (child.isValid())
        child.setProperty (keys::value, ranged->convertFrom0to1 (newValue), &undoManager);
}

void VarnelProcessor::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
{
    if (! isMessageThread())
        return;

    // A gesture that starts while another parameter's is open joins its transaction, so both undo
    // together. If this parameter is already in the set, its last gesture had no end, and a new
    // transaction starts.
    if (gestureParameters.empty() || gestureParameters.count (parameterIndex) > 0)
    {
        gestureParameters.clear();
        undoManager.beginNewTransaction();
    }

    gestureParameters.insert (parameterIndex);

    // Automation reaches the tree only when the tree next flushes: bring the value the gesture
    // starts from into the tree first, outside the undo history, so that undo returns to it.
    if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (getParameters()[parameterIndex]))
    {
        auto child = parameters.state.getChildWithProperty (keys::id, ranged->paramID);
        const auto plain = ranged->convertFrom0to1 (ranged->getValue());
        // Skips the write when the tree already agrees, apart from float rounding.
        if (child.isValid() && ! juce::approximatelyEqual ((float) child.getProperty (keys::value), plain))
            child.setProperty (keys::value, plain, nullptr);
    }
}

void VarnelProcessor::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex)
{
    if (! isMessageThread())
        return;

    // Once the set is empty, the next gesture starts a new transaction; during a batch the marker
    // prevents that.
    gestureParameters.erase (parameterIndex);
}
} // namespace varnel
