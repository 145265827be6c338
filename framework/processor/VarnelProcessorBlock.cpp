// The block path of VarnelProcessor: prepareToPlay, processBlock and what runs around the
// product's processDsp on the audio thread.
#include "framework/processor/VarnelProcessor.h"

#include <cmath>

namespace varnel
{
namespace
{
    constexpr double dryCrossfadeSeconds = 0.01;
    constexpr double bypassRampSeconds = 0.03;
    constexpr double deltaRampSeconds = 0.02;
    constexpr double declickSeconds = 0.007;
    constexpr double dryBlendSamples = 256.0;
    // A requested reset gets a de-click only when the previous block ended less than this long
    // ago; after a longer pause takeResetRequest leaves the restart uncorrected.
    constexpr juce::uint32 declickWithinMs = 100;
    constexpr juce::uint32 transportGapMs = 250;
    // Both allowances are added together. After a gap of 1 s at 48000 Hz the playhead may be off
    // by 4800 + 7200 = 12000 samples, so an advance of 36000 to 60000 samples still counts as
    // continuous.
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
                // This test has to come before the clamp: every ordered comparison with NaN is
                // false, so the clamp alone would let NaN through, and it would turn an infinity
                // into the limit instead of 0.
                if (! std::isfinite (x))
                    data[i] = 0.0f;
                else if (std::abs (x) > sanitiseLimit)
                    data[i] = std::copysign (sanitiseLimit, x);
            }
        }
    }
} // namespace

void VarnelProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    // While this flag is up, adoptDspLatency moves the dry delay without a crossfade and reports
    // the latency without asking what the settings imply.
    preparing.exchange (true);

    const int mainChannels = getBusCount (false) > 0 ? getChannelCountOfBus (false, 0) : 0;
    const int maxBlock = juce::jmax (0, maximumExpectedSamplesPerBlock);

    dryBuffer.setSize (mainChannels, maxBlock, false, false, true);
    dryReference.setSize (mainChannels, maxBlock, false, false, true);
    if (monoToStereo)
        sidechainCopy.setSize (2, maxBlock, false, false, true);

    // The ring needs its size before adoptDspLatency runs below, because jumpDryDelay limits the
    // delay by the ring's length.
    dryDelay.setSize (juce::jmax (1, mainChannels), dryRingLength);
    dryCrossfadeLength = juce::jmax (1, juce::roundToInt (newSampleRate * dryCrossfadeSeconds));

    bypassRamp.reset ((int) std::floor (newSampleRate * bypassRampSeconds));
    // The ramp starts at its target, so playback that begins bypassed or processed has no fade at
    // the start.
    bypassRamp.setCurrentAndTargetValue (isBypassOn() ? 0.0f : 1.0f);
    deltaRamp.reset ((int) std::floor (newSampleRate * deltaRampSeconds));
    deltaRamp.setCurrentAndTargetValue (deltaOn.load() ? 1.0f : 0.0f);

    levelMatcher.prepare (newSampleRate);

    sampleRate = newSampleRate;
    // Position equal to length means that no de-click is running. At 48000 Hz the length is 336
    // samples.
    declickLength = declickPosition = juce::jmax (1, (int) std::round (newSampleRate * declickSeconds));
    declickPending = false;
    lastOutput[0] = lastOutput[1] = 0.0f;
    lastBlockTime = 0;
    expectedHostPosition = -1;

    prepareDsp (newSampleRate, maximumExpectedSamplesPerBlock);
    // The latency is asked for after prepareDsp, since the product may derive it from the sample
    // rate. It sets currentLatency, which resetDryDelay reads at the end of this method.
    adoptDspLatency (getAppliedDspLatencySamples());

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

bool VarnelProcessor::isBypassOn() const noexcept
{
    // AudioParameterBool keeps its own getValue private, so the call goes through the base class.
    // The value is the normalised one, where 0.5 and above means on.
    return static_cast<const juce::AudioProcessorParameter*> (bypassParameter)->getValue() >= 0.5f;
}

//==============================================================================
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
    auto* sidechain = prepareInputs (buffer, main, sidechainView);

    // In full bypass processDsp does not run to refresh the applied latency, so a restart takes
    // the latency of the settings here. This must precede runDryDelay, which fills the dry block;
    // otherwise the first bypassed block would start at the old delay and processBypassed would
    // have to crossfade to the new one.
    if (resyncBypassRamp && bypassOn)
    {
        const int latency = getDspLatencySamples();
        if (latency >= 0)
            jumpDryDelay (juce::jmin (latency, maxDryDelay));
    }

    // The dry block has to be taken before processWet, because the product overwrites main in
    // place.
    runDryDelay (main, count, numSamples);
    updateBypassRamp (bypassOn);

    // A fade towards bypass still counts as the processed path, so processDsp keeps running until
    // the ramp has reached 0.
    if (bypassRamp.isSmoothing() || bypassRamp.getTargetValue() != 0.0f)
        processWet (main, sidechain, count, numSamples, bypassOn);
    else
        processBypassed (main, count);

    applyDelta (main, count, numSamples);

    // lastOutput and declickOffset hold two entries each, so wider layouts are de-clicked on their
    // first two channels.
    const int declickChannels = juce::jmin (count, 2);
    applyDeclick (main, declickChannels, numSamples);
    finishBlock (main, declickChannels, numSamples, hostPosition);

    outputMeter.push (main);
}

void VarnelProcessor::takeResetRequest (juce::uint32 now) noexcept
{
    if (! resetRequested.exchange (false))
        return;

    restartAfterReset (true);
    // The unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to
    // 0x00000010 it gives 32 ms. A lastBlockTime of 0 means there is no earlier output to join on
    // to.
    declickPending = lastBlockTime != 0 && (juce::uint32) (now - lastBlockTime) < declickWithinMs;
}

juce::int64 VarnelProcessor::readHostPosition() const noexcept
{
    if (auto* playHead = getPlayHead())
        if (const auto position = playHead->getPosition())
            if (position->getIsPlaying())
                if (const auto samples = position->getTimeInSamples())
                    return *samples;

    // -1 covers a missing play head, a stopped transport and a host that gives no sample time.
    // takeTransportGap then can't call the gap continuous.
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
    // Continuous means that the host's timeline ran on at about wall-clock speed while no blocks
    // arrived here. A playhead that stood still for a long gap, or jumped elsewhere, fails the
    // test, as does an unknown position on either side.
    const bool continuous = hostPosition >= 0 && expectedHostPosition >= 0
                            && std::abs ((double) (hostPosition - expectedHostPosition) - elapsed)
                                   <= gapPositionTolerance * elapsed + gapPositionSlackSeconds * sampleRate;

    // After a discontinuous gap the Bypass ramp jumps to its target. After a continuous one it is
    // put at 0 instead, so updateBypassRamp starts a rise to 1: processWet then opens the latency
    // watch, and the dry signal covers the time until processed audio is available.
    restartAfterReset (! continuous);

    if (continuous && ! bypassOn)
        bypassRamp.setCurrentAndTargetValue (0.0f);
}

void VarnelProcessor::restartAfterReset (bool resyncBypass) noexcept
{
    resetDryDelay();
    resetDsp();
    justReset = true;
    // pendingMuteHold needs no reset here: it is read only while a latency fade runs, and
    // coverLatencyChange sets it anew whenever it starts one.
    muteHoldSamples = 0;
    latencyWatchOpen = false;
    latencyFadeRemaining = 0;
    resyncBypassRamp = resyncBypass;
}

// The sidechain view (null when there is none), the mono-to-stereo copy, scratch growth for an
// oversized block, and sanitising.
juce::AudioBuffer<float>* VarnelProcessor::prepareInputs (juce::AudioBuffer<float>& buffer,
                                                          juce::AudioBuffer<float>& main,
                                                          juce::AudioBuffer<float>& sidechainView) noexcept
{
    const int numSamples = buffer.getNumSamples();
    juce::AudioBuffer<float>* sidechain = nullptr;
    if (getBusCount (true) > 1 && getChannelCountOfBus (true, 1) > 0)
    {
        // The view belongs to the caller, which keeps it alive for the whole block; the returned
        // pointer refers to it.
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

            // The view is redirected to the copy, so the pointer already stored in sidechain
            // follows along and the product never sees the overwritten channel.
            sidechainView.setDataToReferTo (sidechainCopy.getArrayOfWritePointers(), sidechainChannels, numSamples);
        }

        main.copyFrom (1, 0, main, 0, 0, numSamples);
    }

    // A block longer than prepared, say 1024 samples after a prepare for 512, grows the scratch
    // buffers here, before runDryDelay writes numSamples into them.
    if (numSamples > dryBuffer.getNumSamples())
    {
        dryBuffer.setSize (dryBuffer.getNumChannels(), numSamples, false, false, true);
        dryReference.setSize (dryReference.getNumChannels(), numSamples, false, false, true);
    }

    // Cleaning happens before the dry delay and the product read the input, as a single NaN could
    // otherwise stay in the ring or in the product's feedback paths.
    sanitise (main, numSamples);
    if (sidechain != nullptr)
        sanitise (*sidechain, numSamples);

    return sidechain;
}

void VarnelProcessor::runDryDelay (const juce::AudioBuffer<float>& main, int count, int numSamples) noexcept
{
    if (count == 0)
    {
        // The ring position moves on even without channels to store, so it keeps counting samples.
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
            // The position is shared by the channels, so it advances once per sample, after both
            // have been written and read. The general loop below keeps the same order.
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

void VarnelProcessor::updateBypassRamp (bool bypassOn) noexcept
{
    const float bypassTarget = bypassOn ? 0.0f : 1.0f;
    if (resyncBypassRamp)
    {
        resyncBypassRamp = false;
        bypassRamp.setCurrentAndTargetValue (bypassTarget);
    }
    else
    {
        // Setting an unchanged target does nothing in JUCE, so calling this on every block does
        // not restart a running ramp. A reversal midway starts from the gain reached so far.
        bypassRamp.setTargetValue (bypassTarget);
    }
}

//==============================================================================
// The processed path: the product's processDsp, the latency it applies, the dry reference,
// level match, then the Bypass crossfade with the latency-aligned dry signal.
void VarnelProcessor::processWet (juce::AudioBuffer<float>& main, juce::AudioBuffer<float>* sidechain, int count,
                                  int numSamples, bool bypassOn) noexcept
{
    const bool wasReset = justReset;
    // This is decided before processDsp, while justReset still holds. It is true when processing
    // resumes with a fade, as after full bypass or a continuous gap, and false when the ramp
    // jumped to its target.
    const bool watchOpenedNow = justReset && bypassRamp.isSmoothing();
    if (watchOpenedNow)
        openLatencyWatch();

    const int latencyBefore = currentLatency;
    processDsp (main, sidechain);
    adoptDspLatency (getAppliedDspLatencySamples());
    if (currentLatency != latencyBefore)
        coverLatencyChange (watchOpenedNow);

    // The flag is cleared only after processDsp, because the product reads it there through
    // isFirstBlockAfterReset.
    justReset = false;
    if (wasReset)
    {
        samplesSinceReset = 0;
        // The hold is read after coverLatencyChange may have replaced it, so the blend starts
        // where the final hold ends. Without a hold it is 0 and the blend starts at once.
        dryBlendStart = muteHoldSamples;
    }

    blendDryReference (count, numSamples);
    // The counter grows after the blend, which needs the number of samples before this block. The
    // sum is made in 64 bits and capped, so a long session can't overflow it.
    samplesSinceReset =
        (int) juce::jmin ((juce::int64) samplesSinceReset + numSamples, (juce::int64) maxSamplesSinceReset);

    // Level matching comes before the crossfade, so it gets the processed signal with no dry
    // signal mixed in by the Bypass ramp.
    levelMatcher.process (dryBuffer, main, count, numSamples, levelMatchOn.load());

    crossfadeWithDry (main, count, numSamples, bypassOn);
    advanceLatencyWatch (numSamples);
}

// Processing resumes after a reset during a Bypass ramp: the processed signal is held off for
// the latency, and a latency that grows soon after is covered too.
void VarnelProcessor::openLatencyWatch() noexcept
{
    muteHoldSamples = currentLatency;
    latencyWatchOpen = true;
    latencyWatchElapsed = 0;
    latencyFadeRemaining = 0;
}

// Takes the latency of the product's processing in force: moves the dry delay (crossfaded while
// the dry signal is or may become audible) and tells the host, unless the current settings
// already imply another latency.
void VarnelProcessor::adoptDspLatency (int latencySamples)
{
    if (latencySamples < 0)
        return;

    if (latencySamples != currentLatency)
    {
        currentLatency = latencySamples;
        const int dryLatency = juce::jlimit (0, maxDryDelay, latencySamples);
        // The last condition looks ahead: with the watch open, growth beyond the elapsed time
        // makes coverLatencyChange fade or hold towards the dry signal right after this call. The
        // delay must then move by crossfade too.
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
        // Suppose the settings imply 128 samples and the host knows it, while the product still
        // runs at 64 behind a fade. Reporting 64 would send the host back and forth, so the report
        // waits until both agree. A settings latency of -1 does not stop it.
        if (settingsLatency >= 0 && settingsLatency != latencySamples)
            return;
    }

    reportLatencyToHost (latencySamples);
}

// A latency that changed during processDsp: right after the watch opened, the hold becomes the
// new latency; while the watch is open, growth beyond what has played since is faded out (or
// held, when the processed signal is silent anyway).
void VarnelProcessor::coverLatencyChange (bool watchOpenedNow) noexcept
{
    if (watchOpenedNow)
    {
        muteHoldSamples = currentLatency;
        return;
    }

    // The elapsed count excludes the current block, since advanceLatencyWatch runs after the
    // crossfade. A latency no larger than that count needs no cover.
    if (! latencyWatchOpen || currentLatency <= latencyWatchElapsed)
        return;

    const int growth = currentLatency - latencyWatchElapsed;
    if (latencyFadeRemaining > 0)
    {
        pendingMuteHold = juce::jmax (pendingMuteHold, growth - latencyFadeRemaining);
    }
    else if (bypassRamp.getCurrentValue() <= 0.0f)
    {
        // With a latency of 1000 and 256 samples played, 744 of the hold remain. If the latency
        // becomes 1200, growth is 944 and the hold rises to that, ending 1200 samples after the
        // start. A smaller latency never shortens the hold.
        muteHoldSamples = juce::jmax (muteHoldSamples, growth);
    }
    else
    {
        const int longest = juce::jmax (1, dryCrossfadeLength / 4);
        // At 48000 Hz the fade is at most 480 / 4 = 120 samples. For a growth of 488 it takes 120
        // and leaves a hold of 368. A growth of 10 still fades over 32 with no hold. The inner
        // jmin keeps the lower limit from exceeding the upper one at very low sample rates.
        const int fade = juce::jlimit (juce::jmin (longest, shortestLatencyFade), longest, growth);
        latencyFadeRemaining = latencyFadeLength = fade;
        latencyFadeStartGain = bypassRamp.getCurrentValue();
        pendingMuteHold = juce::jmax (0, growth - fade);
    }
}

// The dry path turns into the product's dry reference over 256 samples, from the end of the
// hold after a reset.
void VarnelProcessor::blendDryReference (int count, int numSamples) noexcept
{
    if (! renderDryReference (dryReference, count, numSamples))
        return;

    for (int s = 0; s < numSamples; ++s)
    {
        // With a start of 100, sample 100 after the reset still has weight 0, sample 228 has 0.5,
        // and from sample 356 on the reference replaces the dry signal entirely.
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

void VarnelProcessor::crossfadeWithDry (juce::AudioBuffer<float>& main, int count, int numSamples,
                                        bool bypassOn) noexcept
{
    // processWet runs with the ramp either moving or resting at 1, so a resting ramp means fully
    // processed and main stays untouched. The fade is checked separately because it can start
    // while the ramp rests at 1.
    if (! bypassRamp.isSmoothing() && latencyFadeRemaining <= 0)
        return;

    for (int s = 0; s < numSamples; ++s)
    {
        const float wet = nextWetGain (bypassOn);
        for (int ch = 0; ch < count; ++ch)
            main.setSample (ch, s, (1.0f - wet) * dryBuffer.getSample (ch, s) + wet * main.getSample (ch, s));
    }
}

// The wet gain of the next sample: a running latency fade, else a hold at 0, else the Bypass ramp.
float VarnelProcessor::nextWetGain (bool bypassOn) noexcept
{
    if (latencyFadeRemaining > 0)
    {
        // The count is taken before the decrement, so the cosine starts one step in and reaches 0
        // on the last sample. A length of 4 from gain 1 gives about 0.85, 0.5, 0.15 and 0.
        const int c = latencyFadeRemaining--;
        const float wet = latencyFadeStartGain * 0.5f
                          * (1.0f
                             + std::cos (juce::MathConstants<float>::pi * (float) (latencyFadeLength - c + 1)
                                         / (float) latencyFadeLength));
        if (latencyFadeRemaining == 0)
        {
            muteHoldSamples = pendingMuteHold;
            // Putting the ramp at 0 first makes the return to 1 a full-length rise from silence
            // once the hold is over. With Bypass on it simply stays at 0.
            bypassRamp.setCurrentAndTargetValue (0.0f);
            bypassRamp.setTargetValue (bypassOn ? 0.0f : 1.0f);
        }
        return wet;
    }

    if (muteHoldSamples > 0)
    {
        // The ramp is not advanced during the hold. It therefore stays in its smoothing state,
        // which crossfadeWithDry relies on to keep calling this method in later blocks.
        --muteHoldSamples;
        return 0.0f;
    }

    return bypassRamp.getNextValue();
}

void VarnelProcessor::advanceLatencyWatch (int numSamples) noexcept
{
    if (! latencyWatchOpen)
        return;

    latencyWatchElapsed = juce::jmin (latencyWatchElapsed + numSamples, maxDryDelay);
    // The watch lasts maxDryDelay samples, about 1.4 s at 48000 Hz, and longer if a fade is still
    // running. Afterwards a latency change is no longer covered by a fade or hold.
    if (latencyWatchElapsed >= maxDryDelay && latencyFadeRemaining <= 0)
        latencyWatchOpen = false;
}

//==============================================================================
// Fully bypassed: the output is the dry signal, whose delay follows the latency the current
// settings would give, crossfaded on each change.
void VarnelProcessor::processBypassed (juce::AudioBuffer<float>& main, int count) noexcept
{
    auto latency = getDspLatencySamples();
    if (latency >= 0)
    {
        latency = juce::jmin (latency, maxDryDelay);
        // The comparison uses the delay the line is already moving to, if there is one, so a
        // crossfade in progress is not requested again on each block.
        const int heading = dryDelay.pendingDelay >= 0 ? dryDelay.pendingDelay : dryDelay.delay;
        if (latency != heading)
            dryDelay.setDelay (latency, dryCrossfadeLength);
    }

    for (int ch = 0; ch < count; ++ch)
        main.copyFrom (ch, 0, dryBuffer, ch, 0, main.getNumSamples());

    processBypassedDsp (main);

    // Leaving bypass later counts as a fresh start: the rising ramp together with this flag makes
    // processWet open the latency watch.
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
        // At f = 1 the output is main minus dry. In full bypass main is a copy of the dry block,
        // so Delta then yields silence.
        const auto f = deltaRamp.getNextValue();
        for (int ch = 0; ch < count; ++ch)
            main.setSample (ch, s, main.getSample (ch, s) - f * dryBuffer.getSample (ch, s));
    }
}

void VarnelProcessor::applyDeclick (juce::AudioBuffer<float>& main, int numChannels, int numSamples) noexcept
{
    // An empty block has no first sample to compare, so the request stays pending for the next
    // one.
    if (declickPending && numSamples >= 1)
    {
        // If the last output was 0.5 and the new block starts at 0.1, the offset is 0.4. It is
        // added in full to the first sample, giving 0.5 again, and then fades out along a half
        // cosine, possibly across several blocks.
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
    // The position moves once all channels are done, since each of them indexes its output
    // relative to the old value.
    declickPosition = end;
}

// What the next block compares against: its last output samples, when it ended, and where the
// host's transport should be.
void VarnelProcessor::finishBlock (const juce::AudioBuffer<float>& main, int numChannels, int numSamples,
                                   juce::int64 hostPosition) noexcept
{
    if (numSamples >= 1)
    {
        // These samples are taken after Delta and the de-click, so a later correction joins on to
        // what was really sent out.
        for (int ch = 0; ch < numChannels; ++ch)
            lastOutput[ch] = main.getSample (ch, numSamples - 1);

        const auto endTime = millisecondClock.now();
        // A real tick count of 0 is stored as 1, because 0 stands for no block yet.
        lastBlockTime = endTime != 0 ? endTime : 1;
    }
    expectedHostPosition = hostPosition >= 0 ? hostPosition + numSamples : -1;
}

//==============================================================================
void VarnelProcessor::resetDryDelay() noexcept
{
    dryDelay.clear();
    jumpDryDelay (juce::jlimit (0, maxDryDelay, currentLatency));
}

void VarnelProcessor::jumpDryDelay (int latencySamples) noexcept
{
    // A running crossfade and a waiting delay are dropped first, so neither can pull the line away
    // from the new delay afterwards.
    dryDelay.fadeRemaining = 0;
    dryDelay.pendingDelay = -1;
    dryDelay.setDelay (juce::jmin (latencySamples, dryDelay.length - 1), 0);
}
} // namespace varnel
