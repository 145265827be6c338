#include "framework/processor/VarnelProcessor.h"

#include "framework/processor/ParamBuilders.h"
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
    constexpr int undoBatchMarker = -1;
    const juce::String releaseParameterId { "release" };
    const juce::String autoReleaseParameterId { "autoRelease" };

    constexpr double dryCrossfadeSeconds = 0.01;
    constexpr double bypassRampSeconds = 0.03;
    constexpr double deltaRampSeconds = 0.02;
    constexpr double declickSeconds = 0.007;
    constexpr double dryBlendSamples = 256.0;
    constexpr juce::uint32 declickWithinMs = 100;
    constexpr juce::uint32 transportGapMs = 250;
    constexpr double gapPositionTolerance = 0.1; // of the elapsed time
    constexpr double gapPositionSlackSeconds = 0.15;
    constexpr int shortestLatencyFade = 32;
    constexpr float sanitiseLimit = 1.0e6f;

    // NaN and infinities become 0; huge magnitudes are clamped, keeping their sign.
    void sanitise (juce::AudioBuffer<float>& block, int numSamples) noexcept
    {
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
        {
            auto* data = block.getWritePointer (ch);
            for (int i = 0; i < numSamples; ++i)
            {
                const auto x = data[i];
                if (! std::isfinite (x))
                    data[i] = 0.0f;
                else if (std::abs (x) > sanitiseLimit)
                    data[i] = std::copysign (sanitiseLimit, x);
            }
        }
    }

    juce::AudioProcessorValueTreeState::ParameterLayout toLayout (VarnelProcessor::ParameterList list)
    {
        return { std::make_move_iterator (list.begin()), std::make_move_iterator (list.end()) };
    }

    bool isMessageThread() { return juce::MessageManager::existsAndIsCurrentThread(); }
} // namespace

VarnelProcessor::VarnelProcessor (ParameterList productParameters, const juce::String& productShortName,
                                  std::vector<FactoryPreset> factoryPresets)
    : VarnelProcessor (std::move (productParameters), productShortName, std::move (factoryPresets), BusOptions {})
{}

VarnelProcessor::VarnelProcessor (ParameterList productParameters, const juce::String& productShortName,
                                  std::vector<FactoryPreset> factoryPresets, BusOptions options)
    : juce::AudioProcessor (buildBuses (options)),
      parameters (*this, nullptr, keys::state, toLayout (addBypassParameter (std::move (productParameters)))),
      monoToStereo (options.monoToStereo), presetManager (parameters, productShortName, std::move (factoryPresets)),
      abCompare (parameters)
{
    bypassParameter = dynamic_cast<juce::AudioParameterBool*> (parameters.getParameter (bypassParameterId));
    jassert (bypassParameter != nullptr);

    // Last, so that nothing done while constructing (a user default preset) reaches the undo history.
    addListener (this);
}

VarnelProcessor::~VarnelProcessor() { removeListener (this); }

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

void VarnelProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    preparing.exchange (true);

    const int mainChannels = getBusCount (false) > 0 ? getChannelCountOfBus (false, 0) : 0;
    const int maxBlock = juce::jmax (0, maximumExpectedSamplesPerBlock);

    dryBuffer.setSize (mainChannels, maxBlock, false, false, true);
    dryReference.setSize (mainChannels, maxBlock, false, false, true);
    if (monoToStereo)
        sidechainCopy.setSize (2, maxBlock, false, false, true);

    dryDelay.setSize (juce::jmax (1, mainChannels), dryRingLength);
    dryCrossfadeLength = juce::jmax (1, juce::roundToInt (newSampleRate * dryCrossfadeSeconds));

    bypassRamp.reset ((int) std::floor (newSampleRate * bypassRampSeconds));
    bypassRamp.setCurrentAndTargetValue (isBypassOn() ? 0.0f : 1.0f);
    deltaRamp.reset ((int) std::floor (newSampleRate * deltaRampSeconds));
    deltaRamp.setCurrentAndTargetValue (deltaOn.load() ? 1.0f : 0.0f);

    levelMatcher.prepare (newSampleRate);

    sampleRate = newSampleRate;
    declickLength = declickPosition = juce::jmax (1, (int) std::round (newSampleRate * declickSeconds));
    declickPending = false;
    lastOutput[0] = lastOutput[1] = 0.0f;
    lastBlockTime = 0;
    expectedHostPosition = -1;

    prepareDsp (newSampleRate, maximumExpectedSamplesPerBlock);

    preparing.exchange (false);
    prepared.exchange (true);

    resetDsp();

    justReset = true;
    resetRequested.exchange (false);
    muteHoldSamples = 0;
    latencyWatchOpen = false;
    latencyFadeRemaining = 0;
    resyncBypassRamp = true;

    resetDryDelay();
}

void VarnelProcessor::releaseResources() { prepared.exchange (false); }

//==============================================================================
bool VarnelProcessor::isBypassOn() const noexcept
{
    return static_cast<const juce::AudioProcessorParameter*> (bypassParameter)->getValue() >= 0.5f;
}

void VarnelProcessor::jumpDryDelay (int latencySamples) noexcept
{
    dryDelay.fadeRemaining = 0;
    dryDelay.pendingDelay = -1;
    dryDelay.setDelay (juce::jmin (latencySamples, dryDelay.length - 1), 0);
}

void VarnelProcessor::resetDryDelay() noexcept
{
    dryDelay.clear();
    jumpDryDelay (juce::jlimit (0, maxDryDelay, currentLatency));
}

void VarnelProcessor::restartAfterReset (bool resyncBypass) noexcept
{
    resetDryDelay();
    resetDsp();
    justReset = true;
    muteHoldSamples = 0;
    latencyWatchOpen = false;
    latencyFadeRemaining = 0;
    resyncBypassRamp = resyncBypass;
}

void VarnelProcessor::takeResetRequest (juce::uint32 now) noexcept
{
    if (! resetRequested.exchange (false))
        return;

    restartAfterReset (true);
    declickPending = lastBlockTime != 0 && (juce::uint32) (now - lastBlockTime) < declickWithinMs;
}

juce::int64 VarnelProcessor::readHostPosition() const noexcept
{
    if (auto* playHead = getPlayHead())
        if (const auto position = playHead->getPosition())
            if (position->getIsPlaying())
                if (const auto samples = position->getTimeInSamples())
                    return *samples;

    return -1;
}

void VarnelProcessor::takeTransportGap (juce::uint32 now, juce::int64 hostPosition, bool bypassOn) noexcept
{
    // An offline render may legitimately deliver blocks far apart in wall-clock time; a reset
    // there would throw away a latency's worth of audio.
    if (isNonRealtime() || lastBlockTime == 0)
        return;

    const auto gapMs = (juce::uint32) (now - lastBlockTime);
    if (gapMs <= transportGapMs)
        return;

    const double elapsed = gapMs * 0.001 * sampleRate;
    const bool continuous = hostPosition >= 0 && expectedHostPosition >= 0
                            && std::abs ((double) (hostPosition - expectedHostPosition) - elapsed)
                                   <= gapPositionTolerance * elapsed + gapPositionSlackSeconds * sampleRate;

    restartAfterReset (! continuous);

    if (continuous && ! bypassOn)
        bypassRamp.setCurrentAndTargetValue (0.0f);
}

void VarnelProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    const bool bypassOn = isBypassOn();
    const auto now = millisecondClock.now();

    takeResetRequest (now);
    const auto hostPosition = readHostPosition();
    takeTransportGap (now, hostPosition, bypassOn);

    for (int ch = getTotalNumInputChannels(); ch < juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());
         ++ch)
        buffer.clear (ch, 0, numSamples);

    auto main = getBusBuffer (buffer, false, 0);
    const int count = juce::jmin (dryBuffer.getNumChannels(), main.getNumChannels());

    juce::AudioBuffer<float> sidechainView;
    juce::AudioBuffer<float>* sidechain = nullptr;
    if (getBusCount (true) > 1 && getChannelCountOfBus (true, 1) > 0)
    {
        sidechainView = getBusBuffer (buffer, true, 1);
        sidechain = &sidechainView;
    }

    if (getBusCount (true) > 0 && getChannelCountOfBus (true, 0) == 1 && main.getNumChannels() == 2)
    {
        // Here JUCE's process buffer gives the sidechain's first channel and the main output's
        // second channel the same storage: take the sidechain out before the copy overwrites it.
        if (sidechain != nullptr)
        {
            const int sidechainChannels = sidechainView.getNumChannels();
            if (sidechainCopy.getNumChannels() < sidechainChannels || sidechainCopy.getNumSamples() < numSamples)
                sidechainCopy.setSize (juce::jmax (2, sidechainChannels), numSamples, false, false, true);

            for (int ch = 0; ch < sidechainChannels; ++ch)
                sidechainCopy.copyFrom (ch, 0, sidechainView, ch, 0, numSamples);

            sidechainView.setDataToReferTo (sidechainCopy.getArrayOfWritePointers(), sidechainChannels, numSamples);
        }

        main.copyFrom (1, 0, main, 0, 0, numSamples);
    }

    if (numSamples > dryBuffer.getNumSamples())
    {
        dryBuffer.setSize (dryBuffer.getNumChannels(), numSamples, false, false, true);
        dryReference.setSize (dryReference.getNumChannels(), numSamples, false, false, true);
    }

    sanitise (main, numSamples);
    if (sidechain != nullptr)
        sanitise (*sidechain, numSamples);

    if (resyncBypassRamp && bypassOn)
    {
        const int latency = getDspLatencySamples();
        if (latency >= 0)
            jumpDryDelay (juce::jmin (latency, maxDryDelay));
    }

    runDryDelay (main, count, numSamples);

    const float bypassTarget = bypassOn ? 0.0f : 1.0f;
    if (resyncBypassRamp)
    {
        resyncBypassRamp = false;
        bypassRamp.setCurrentAndTargetValue (bypassTarget);
    }
    else
    {
        bypassRamp.setTargetValue (bypassTarget);
    }

    if (bypassRamp.isSmoothing() || bypassRamp.getTargetValue() != 0.0f)
        processWet (main, sidechain, count, numSamples, bypassOn);
    else
        processBypassed (main, count);

    applyDelta (main, count, numSamples);

    const int declickChannels = juce::jmin (count, 2);
    applyDeclick (main, declickChannels, numSamples);

    if (numSamples >= 1)
    {
        for (int ch = 0; ch < declickChannels; ++ch)
            lastOutput[ch] = main.getSample (ch, numSamples - 1);

        const auto endTime = millisecondClock.now();
        lastBlockTime = endTime != 0 ? endTime : 1;
    }
    expectedHostPosition = hostPosition >= 0 ? hostPosition + numSamples : -1;

    outputMeter.push (main);
}

void VarnelProcessor::runDryDelay (const juce::AudioBuffer<float>& main, int count, int numSamples) noexcept
{
    if (count == 0)
    {
        for (int s = 0; s < numSamples; ++s)
            dryDelay.advance();
        return;
    }

    if (count == 2)
    {
        const auto* inLeft = main.getReadPointer (0);
        const auto* inRight = main.getReadPointer (1);
        auto* dryLeft = dryBuffer.getWritePointer (0);
        auto* dryRight = dryBuffer.getWritePointer (1);
        for (int s = 0; s < numSamples; ++s)
        {
            dryDelay.write (0, inLeft[s]);
            dryDelay.write (1, inRight[s]);
            dryLeft[s] = dryDelay.read (0);
            dryRight[s] = dryDelay.read (1);
            dryDelay.advance();
        }
        return;
    }

    for (int s = 0; s < numSamples; ++s)
    {
        for (int ch = 0; ch < count; ++ch)
        {
            dryDelay.write (ch, main.getSample (ch, s));
            dryBuffer.setSample (ch, s, dryDelay.read (ch));
        }
        dryDelay.advance();
    }
}

void VarnelProcessor::processWet (juce::AudioBuffer<float>& main, juce::AudioBuffer<float>* sidechain, int count,
                                  int numSamples, bool bypassOn) noexcept
{
    const bool wasReset = justReset;
    bool watch = false;
    if (justReset && bypassRamp.isSmoothing())
    {
        muteHoldSamples = currentLatency;
        latencyWatchOpen = true;
        latencyWatchElapsed = 0;
        latencyFadeRemaining = 0;
        watch = true;
    }

    const int latencyBefore = currentLatency;
    processDsp (main, sidechain);

    if (currentLatency != latencyBefore)
    {
        if (watch)
        {
            muteHoldSamples = currentLatency;
        }
        else if (latencyWatchOpen && currentLatency > latencyWatchElapsed)
        {
            const int growth = currentLatency - latencyWatchElapsed;
            if (latencyFadeRemaining > 0)
            {
                pendingMuteHold = juce::jmax (pendingMuteHold, growth - latencyFadeRemaining);
            }
            else if (bypassRamp.getCurrentValue() <= 0.0f)
            {
                muteHoldSamples = juce::jmax (muteHoldSamples, growth);
            }
            else
            {
                const int longest = juce::jmax (1, dryCrossfadeLength / 4);
                const int fade = juce::jlimit (juce::jmin (longest, shortestLatencyFade), longest, growth);
                latencyFadeRemaining = latencyFadeLength = fade;
                latencyFadeStartGain = bypassRamp.getCurrentValue();
                pendingMuteHold = juce::jmax (0, growth - fade);
            }
        }
    }

    justReset = false;
    if (wasReset)
    {
        samplesSinceReset = 0;
        dryBlendStart = muteHoldSamples;
    }

    if (renderDryReference (dryReference, count, numSamples))
    {
        for (int s = 0; s < numSamples; ++s)
        {
            const auto v = (double) samplesSinceReset - dryBlendStart + s;
            const auto g = v <= 0.0 ? 0.0f : (float) juce::jmin (v / dryBlendSamples, 1.0);
            if (g == 0.0f)
                continue;
            for (int ch = 0; ch < count; ++ch)
            {
                const auto d = dryBuffer.getSample (ch, s);
                dryBuffer.setSample (ch, s, d + (dryReference.getSample (ch, s) - d) * g);
            }
        }
    }

    samplesSinceReset =
        (int) juce::jmin ((juce::int64) samplesSinceReset + numSamples, (juce::int64) maxSamplesSinceReset);

    levelMatcher.process (dryBuffer, main, count, numSamples, levelMatchOn.load());

    if (bypassRamp.isSmoothing() || latencyFadeRemaining > 0)
    {
        for (int s = 0; s < numSamples; ++s)
        {
            float wet;
            if (latencyFadeRemaining > 0)
            {
                const int c = latencyFadeRemaining--;
                wet = latencyFadeStartGain * 0.5f
                      * (1.0f
                         + std::cos (juce::MathConstants<float>::pi * (float) (latencyFadeLength - c + 1)
                                     / (float) latencyFadeLength));
                if (latencyFadeRemaining == 0)
                {
                    muteHoldSamples = pendingMuteHold;
                    bypassRamp.setCurrentAndTargetValue (0.0f);
                    bypassRamp.setTargetValue (bypassOn ? 0.0f : 1.0f);
                }
            }
            else if (muteHoldSamples > 0)
            {
                --muteHoldSamples;
                wet = 0.0f;
            }
            else
            {
                wet = bypassRamp.getNextValue();
            }

            for (int ch = 0; ch < count; ++ch)
                main.setSample (ch, s, (1.0f - wet) * dryBuffer.getSample (ch, s) + wet * main.getSample (ch, s));
        }
    }

    if (latencyWatchOpen)
    {
        latencyWatchElapsed = juce::jmin (latencyWatchElapsed + numSamples, maxDryDelay);
        if (latencyWatchElapsed >= maxDryDelay && latencyFadeRemaining <= 0)
            latencyWatchOpen = false;
    }
}

void VarnelProcessor::processBypassed (juce::AudioBuffer<float>& main, int count) noexcept
{
    auto latency = getDspLatencySamples();
    if (latency >= 0)
    {
        latency = juce::jmin (latency, maxDryDelay);
        const int heading = dryDelay.pendingDelay >= 0 ? dryDelay.pendingDelay : dryDelay.delay;
        if (latency != heading)
            dryDelay.setDelay (latency, dryCrossfadeLength);
    }

    for (int ch = 0; ch < count; ++ch)
        main.copyFrom (ch, 0, dryBuffer, ch, 0, main.getNumSamples());

    processBypassedDsp (main);

    justReset = true;
    latencyWatchOpen = false;
    latencyFadeRemaining = 0;
}

void VarnelProcessor::applyDelta (juce::AudioBuffer<float>& main, int count, int numSamples) noexcept
{
    deltaRamp.setTargetValue (deltaOn.load() ? 1.0f : 0.0f);
    if (! deltaRamp.isSmoothing() && deltaRamp.getTargetValue() <= 0.0f)
        return;

    for (int s = 0; s < numSamples; ++s)
    {
        const auto f = deltaRamp.getNextValue();
        for (int ch = 0; ch < count; ++ch)
            main.setSample (ch, s, main.getSample (ch, s) - f * dryBuffer.getSample (ch, s));
    }
}

void VarnelProcessor::applyDeclick (juce::AudioBuffer<float>& main, int numChannels, int numSamples) noexcept
{
    if (declickPending && numSamples >= 1)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            declickOffset[ch] = lastOutput[ch] - main.getSample (ch, 0);
        declickPosition = 0;
        declickPending = false;
    }

    if (declickPosition >= declickLength)
        return;

    const int end = juce::jmin (declickPosition + numSamples, declickLength);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* out = main.getWritePointer (ch);
        for (int i = declickPosition; i < end; ++i)
            out[i - declickPosition] +=
                0.5f * (std::cos (juce::MathConstants<float>::pi * (float) i / (float) declickLength) + 1.0f)
                * declickOffset[ch];
    }
    declickPosition = end;
}

double VarnelProcessor::getTailLengthSeconds() const
{
    const auto hostRate = getSampleRate();
    return hostRate > 0.0 ? hostLatency.load() / hostRate : 0.0;
}

void VarnelProcessor::reset() { resetRequested.exchange (true); }

bool VarnelProcessor::renderDryReference (juce::AudioBuffer<float>&, int, int) { return false; }

void VarnelProcessor::setDspLatency (int latencySamples)
{
    if (latencySamples != currentLatency)
    {
        currentLatency = latencySamples;
        const int dryLatency = juce::jlimit (0, maxDryDelay, latencySamples);
        const bool dryMayBeAudible = bypassRamp.isSmoothing() || bypassRamp.getTargetValue() < 1.0f
                                     || muteHoldSamples > 0 || latencyFadeRemaining > 0 || deltaRamp.isSmoothing()
                                     || deltaRamp.getTargetValue() > 0.0f || deltaOn.load()
                                     || (latencyWatchOpen && latencySamples > latencyWatchElapsed);

        if (! preparing.load() && dryMayBeAudible)
            dryDelay.setDelay (dryLatency, dryCrossfadeLength);
        else
            jumpDryDelay (dryLatency);
    }

    if (latencySamples == hostLatency.load())
        return;

    if (! preparing.load())
    {
        const auto settingsLatency = getDspLatencySamples();
        if (settingsLatency >= 0 && settingsLatency != latencySamples)
            return;
    }

    reportLatencyToHost (latencySamples);
}

void VarnelProcessor::reportLatencyToHost (int latencySamples)
{
    hostLatency.store (latencySamples);
    setLatencySamples (latencySamples);
}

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

    bypassParameter->beginChangeGesture();
    bypassParameter->setValueNotifyingHost (bypassValue);
    bypassParameter->endChangeGesture();
    return matchedBypassOn;
}

//==============================================================================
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
    if (! isMessageThread())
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
    const bool monoIntoStereo =
        monoToStereo && input == juce::AudioChannelSet::mono() && output == juce::AudioChannelSet::stereo();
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
        if (latency >= 0 && latency != hostLatency.load())
            reportLatencyToHost (latency);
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

    // Automation reaches the tree only when the tree next flushes: bring the value the gesture
    // starts from into the tree first, outside the undo history, so that undo returns to it.
    if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (getParameters()[parameterIndex]))
    {
        auto child = parameters.state.getChildWithProperty (keys::id, ranged->paramID);
        const auto plain = ranged->convertFrom0to1 (ranged->getValue());
        if (child.isValid() && ! juce::approximatelyEqual ((float) child.getProperty (keys::value), plain))
            child.setProperty (keys::value, plain, nullptr);
    }
}

void VarnelProcessor::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex)
{
    if (! isMessageThread())
        return;

    gestureParameters.erase (parameterIndex);
}
} // namespace varnel
