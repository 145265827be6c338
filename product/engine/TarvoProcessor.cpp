#include "product/engine/TarvoProcessor.h"

#include "framework/processor/ParamBuilders.h"
#include "product/engine/LimiterCore.h"

#include <algorithm>
#include <cmath>

namespace tarvo
{
namespace
{
    constexpr float lookaheadMinMs = 0.1f;
    constexpr float lookaheadMaxMs = 5.0f;
    constexpr float lookaheadDefaultMs = 1.5f;
    constexpr float lookaheadSkew = 0.6f;

    constexpr double rampSeconds = 0.05;        // gain, ceiling and link ramps
    constexpr double fadeSeconds = 0.005;       // latency-change fade-out and fade-in
    constexpr double clipMixSeconds = 0.02;     // clip mix from 0 to 1
    constexpr double ceilingRingSeconds = 0.25; // longest latency the ceiling ring delays
    constexpr int ceilingRingSlack = 1023;
    constexpr double maxLookaheadSeconds = 0.0075; // 5 ms lookahead x 1.5
    constexpr int maxFactor = 16;
    constexpr int maxOversamplingIndex = 4;
    constexpr int mainWindowSlack = 4;
    constexpr int catchMaxWindow = 57;
    constexpr float catchReleaseMs = 25.0f;
    constexpr float delayPerLookahead = 1.5f;
    constexpr double clipFilterMinimumRate = 40000.0;
    constexpr int maxClipDelay = 255;
    constexpr float autoReleaseThreshold = 0.0001f; // normalised Release at or below: automatic
    constexpr float autoReleaseBaseMs = 60.0f;
    constexpr float autoReleaseSpanMs = 740.0f;
    constexpr float autoReleaseFullDepthDb = 2.0f;
    constexpr double autoReleaseWindowAt48k = 512.0;
    constexpr double autoReleaseRiseSeconds = 0.4;
    constexpr double autoReleaseFallSeconds = 1.0;
    constexpr double latencyRoundingSlack = 0.0001;

    float decibelsToGain (float db) noexcept { return std::pow (10.0f, 0.05f * db); }

    int nextPowerOfTwoAbove (int n) noexcept
    {
        int p = 1;
        while (p <= n)
            p <<= 1;
        return p;
    }

    int oversamplingFactor (int index) noexcept { return 1 << std::clamp (index, 0, maxOversamplingIndex); }

    // The linked gain mixed in dB with a channel's own: link 1 gives the linked gain alone.
    float combineGains (float linkedGain, float channelGain, float link) noexcept
    {
        if (link >= 1.0f)
            return linkedGain;
        if (channelGain == linkedGain && linkedGain > 0.0f && std::isfinite (linkedGain))
            return linkedGain;
        return linkedGain * std::pow (channelGain / linkedGain, 1.0f - link);
    }

    // The integer delay of the clip low-pass's group delay, in oversampled samples.
    int clipDelayFor (double groupDelay) noexcept
    {
        return std::clamp ((int) std::lround (groupDelay) + 1, 1, maxClipDelay);
    }

    juce::String lookaheadText (float valueMs, int) { return varnel::params::formatTimeMs (valueMs); }
    float lookaheadFromText (const juce::String& text) { return varnel::params::parseTimeMs (text); }
} // namespace

TarvoProcessor::TarvoProcessor() : varnel::VarnelProcessor (createLayout(), shortName, createFactoryPresets())
{
    gain = cacheParameter<juce::AudioParameterFloat> (ids::gain);
    ceiling = cacheParameter<juce::AudioParameterFloat> (ids::ceiling);
    release = cacheParameter<juce::AudioParameterFloat> (ids::release);
    lookahead = cacheParameter<juce::AudioParameterFloat> (ids::lookahead);
    style = cacheParameter<juce::AudioParameterChoice> (ids::style);
    oversampling = cacheParameter<juce::AudioParameterChoice> (ids::oversampling);
    dither = cacheParameter<juce::AudioParameterChoice> (ids::dither);
    autoRelease = cacheParameter<juce::AudioParameterBool> (ids::autoRelease);
    noiseShaping = cacheParameter<juce::AudioParameterBool> (ids::noiseShaping);
    link = cacheParameter<juce::AudioParameterFloat> (ids::link);

    core = std::make_unique<LimiterCore>();
}

TarvoProcessor::~TarvoProcessor() = default;

template <typename ParameterType>
ParameterType* TarvoProcessor::cacheParameter (const char* id)
{
    auto* parameter = dynamic_cast<ParameterType*> (parameters.getParameter (id));
    jassert (parameter != nullptr);
    return parameter;
}

varnel::VarnelProcessor::ParameterList TarvoProcessor::createLayout()
{
    namespace params = varnel::params;

    ParameterList list;
    list.push_back (params::decibels (ids::gain, "Gain", -12.0f, 30.0f, 0.0f, 0.0f));
    list.push_back (params::decibels (ids::ceiling, "Ceiling", -30.0f, 0.0f, -1.0f, 0.0f));
    list.push_back (params::timeMs (ids::release, "Release", 1.0f, 1000.0f, 80.0f));
    list.push_back (
        params::floatParameter (juce::ParameterID { ids::lookahead, 1 }, "Lookahead",
                                juce::NormalisableRange<float> (lookaheadMinMs, lookaheadMaxMs, 0.0f, lookaheadSkew),
                                lookaheadDefaultMs,
                                juce::AudioParameterFloatAttributes()
                                    .withAutomatable (false)
                                    .withStringFromValueFunction (lookaheadText)
                                    .withValueFromStringFunction (lookaheadFromText)));
    list.push_back (params::choice (ids::style, "Style", { "Transparent", "Punchy", "Loud", "Safe" }, 0));
    list.push_back (params::choiceNoAutomation (ids::oversampling, "True Peak", { "Off", "2x", "4x", "8x", "16x" }, 2));
    list.push_back (params::choice (ids::dither, "Dither", { "Off", "24-bit", "16-bit" }, 0));
    list.push_back (params::toggleNoAutomation (ids::autoRelease, "Auto Release", false));
    list.push_back (params::toggle (ids::noiseShaping, "Noise Shaping", false));
    list.push_back (params::percent (ids::link, "Stereo Link", 0.0f, 100.0f, 100.0f));
    return list;
}

std::vector<varnel::FactoryPreset> TarvoProcessor::createFactoryPresets()
{
    // Style indices: 0 Transparent, 1 Punchy, 2 Loud, 3 Safe. Gain and ceiling in dB, release in ms.
    constexpr float transparent = 0.0f, punchy = 1.0f, loud = 2.0f, safe = 3.0f;
    constexpr float dither16Bit = 2.0f;

    return {
        { "Streaming Safe",
          "Mastering",
          { { ids::style, transparent }, { ids::gain, 2.0f }, { ids::ceiling, -1.0f } },
          "Gently lifts the mix by 2 dB and keeps true peaks under -1 dBTP, the usual safety margin for streaming. "
          "How loud it ends up depends on the level of your mix." },
        { "Streaming +4 dB",
          "Mastering",
          { { ids::style, transparent }, { ids::gain, 4.0f }, { ids::ceiling, -1.0f }, { ids::release, 100.0f } },
          "For a mix that arrives around -18 LUFS: +4 dB gets it near -14 LUFS, a common streaming level. "
          "A limiter cannot set loudness by itself, so check your LUFS meter and adjust Gain." },
        { "Loud Master",
          "Mastering",
          { { ids::style, loud }, { ids::gain, 6.0f }, { ids::ceiling, -1.0f }, { ids::release, 40.0f } },
          "Loud and dense: +6 dB into a fast Loud-style limiter with a -1 dBTP ceiling. "
          "Best on a mix around -14 LUFS or quieter; hotter mixes will sound crushed." },
        { "CD 16-bit Master",
          "Mastering",
          { { ids::style, transparent }, { ids::gain, 4.0f }, { ids::ceiling, -1.0f }, { ids::dither, dither16Bit } },
          "Transparent +4 dB with 16-bit dither for a CD or 16-bit file. Dither is applied after the limiter. "
          "Ceiling -1 dBTP leaves room for converters." },
        { "Podcast Voice",
          "Vocals",
          { { ids::style, safe }, { ids::gain, 4.0f }, { ids::ceiling, -1.0f }, { ids::release, 150.0f } },
          "For spoken word around -20 LUFS: +4 dB with the gentle Safe style gets it near -16 LUFS, "
          "the usual podcast level. Check your LUFS meter and adjust Gain." },
        { "Vocal Safety",
          "Vocals",
          { { ids::style, safe }, { ids::gain, 3.0f }, { ids::ceiling, -1.0f }, { ids::release, 120.0f } },
          "Catches the occasional loud peak on a vocal: +3 dB of gentle Safe-style limiting under a -1 dBTP ceiling. "
          "Level depends on your input." },
        { "Punchy Drums",
          "Drums",
          { { ids::style, punchy }, { ids::gain, 5.0f }, { ids::ceiling, -1.0f }, { ids::release, 30.0f } },
          "Keeps the hit of the drums: +5 dB with the Punchy style and a fast 30 ms release. "
          "The more level you feed it, the harder it works." },
        { "Drum Bus Catch",
          "Drums",
          { { ids::style, punchy }, { ids::gain, 2.0f }, { ids::ceiling, -1.0f }, { ids::release, 40.0f } },
          "Lighter than Punchy Drums: +2 dB, fast 40 ms release, just trims the loudest hits on a drum bus." },
        { "Gentle Catch",
          "Mix",
          { { ids::style, safe }, { ids::gain, 2.0f }, { ids::ceiling, -1.0f }, { ids::release, 200.0f } },
          "Safe, slow limiting for a bus or a full mix: +2 dB and a 200 ms release. Level depends on your input." },
    };
}

void* TarvoProcessor::getLoudnessMeter() { return &loudnessMeter; }

//==============================================================================
void TarvoProcessor::prepareDsp (double newSampleRate, int maximumBlockSize)
{
    engineSampleRate = newSampleRate;
    maxBlockSize = juce::jmax (1, maximumBlockSize);
    core->oversampler.prepare (maxBlockSize);

    const auto rampSteps = (int) std::floor (engineSampleRate * rampSeconds);
    gainRamp.setSteps (rampSteps);
    gainRamp.setCurrentAndTarget (decibelsToGain (gain->get()));
    ceilingRamp.setSteps (rampSteps);
    ceilingRamp.setCurrentAndTarget (decibelsToGain (ceiling->get()));

    const auto block = (size_t) maxBlockSize;
    ceilingGain.assign (block, 1.0f);
    delayedCeilingGain.assign (block, 1.0f);
    fadeGainPerSample.assign (block, 1.0f);
    inputPeak.assign (block, 0.0f);
    reductionDb.assign (block, 0.0f);
    for (int ch = 0; ch < maxChannels; ++ch)
    {
        clippedWork[(size_t) ch].assign (block * maxFactor, 0.0f);
        unclippedWork[(size_t) ch].assign (block * maxFactor, 0.0f);
    }
    clipMixWork.assign (block * maxFactor, 0.0f);

    const auto ringLength =
        nextPowerOfTwoAbove ((int) std::ceil (engineSampleRate * ceilingRingSeconds) + ceilingRingSlack);
    ceilingRing.assign ((size_t) ringLength, decibelsToGain (ceiling->get()));
    ceilingRingWrite = 0;

    meterFeed.prepare (engineSampleRate);

    loudnessMeter.prepare (engineSampleRate);

    const auto longestWindow = (int) std::ceil (engineSampleRate * maxLookaheadSeconds * maxFactor) + mainWindowSlack;
    core->mainLinked.prepare (engineSampleRate * maxFactor, longestWindow, maxChannels);
    for (auto& envelope : core->mainChannel)
        envelope.prepare (engineSampleRate * maxFactor, longestWindow, 1);

    linkRamp.reset (rampSteps);
    linkRamp.setCurrentAndTargetValue (link->get() / 100.0f);

    core->detector.prepare (maxBlockSize);

    const auto catchDepthCoefficient = (float) std::exp (-1.0 / engineSampleRate);
    auto prepareCatch = [&] (GainEnvelope& envelope, int channels)
    {
        envelope.prepare (engineSampleRate, catchMaxWindow, channels);
        envelope.resize (catchEnvelopeDelay, catchEnvelopeDelay);
        envelope.releaseMs = catchReleaseMs;
        envelope.depthFactor = 0.0f;
        envelope.depthCoefficient = catchDepthCoefficient;
    };
    prepareCatch (core->catchLinked, maxChannels);
    for (auto& envelope : core->catchChannel)
        prepareCatch (envelope, 1);

    appliedOversampling = appliedWindow = appliedDelay = -1;
    fadeState = FadeState::running;
    fadeGain = 1.0f;
    updateConfiguration();
}

float TarvoProcessor::clipperPreviousInput (int channel) const noexcept
{
    return softClipper.channels[channel].previousInput;
}

void TarvoProcessor::setClipperPreviousInput (int channel, float x) noexcept
{
    softClipper.channels[channel].previousInput = x;
}

void TarvoProcessor::clearClipperInputs() noexcept { softClipper.clearPreviousInputs(); }

void TarvoProcessor::resetClipStage() noexcept
{
    clearClipperInputs();
    clipRunning = false;
    for (auto& ring : unclippedRing)
        ring.fill (0.0f);
    unclippedIndex = 0;
    allpassIn.fill (0.0f);
    allpassOut.fill (0.0f);
}

void TarvoProcessor::resetDsp()
{
    core->oversampler.reset();
    core->mainLinked.reset();
    for (auto& envelope : core->mainChannel)
        envelope.reset();
    perChannelActive = false;

    resetClipStage();
    core->clipLowpass.reset();
    core->detector.reset();

    core->catchLinked.reset();
    for (auto& envelope : core->catchChannel)
        envelope.reset();

    std::fill (ceilingRing.begin(), ceilingRing.end(), decibelsToGain (ceiling->get()));

    autoReleaseMeasureDb = 0.0f;
    autoReleaseSum = 0.0;
    autoReleaseCount = 0;

    ditherUnit.reset();
    fadeState = FadeState::running;
    fadeGain = 1.0f;
    reconfigureRequested = true;
}

void TarvoProcessor::processBypassedDsp (juce::AudioBuffer<float>&)
{
    gainReductionDb.store (0.0f, std::memory_order_relaxed);
}

//==============================================================================
int TarvoProcessor::latencyFor (int oversamplingIndex, int delaySamples) const noexcept
{
    const auto index = std::clamp (oversamplingIndex, 0, maxOversamplingIndex);
    const auto factor = oversamplingFactor (index);

    auto compensation = 0;
    if (engineSampleRate >= clipFilterMinimumRate)
    {
        const auto delay = clipDelayFor (ClipLowpass::groupDelay (engineSampleRate, engineSampleRate * factor));
        compensation = (factor - 1 + delay) / factor;
    }

    auto oversamplerLatency = 0;
    if (index > 0 && core->oversampler.isPrepared())
        oversamplerLatency = (int) std::ceil (core->oversampler.getLatency (index) - latencyRoundingSlack);

    return delaySamples + compensation + catchLatency + oversamplerLatency;
}

namespace
{
    struct WindowAndDelay
    {
        int window;
        int delay;
    };

    // Both in host samples; single precision, rounded half to even.
    WindowAndDelay windowAndDelayFor (float lookaheadMs, float lookaheadFactor, double sampleRate) noexcept
    {
        const auto rate = (float) sampleRate;
        const auto window = (int) std::nearbyint (lookaheadFactor * lookaheadMs * 0.001f * rate);
        const auto delay = (int) std::nearbyint (lookaheadMs * delayPerLookahead * 0.001f * rate);
        return { std::max (2, window), std::max (2, delay) };
    }
} // namespace

int TarvoProcessor::getDspLatencySamples()
{
    const auto settings = StyleSettings::forStyle (style->getIndex());
    const auto sizes = windowAndDelayFor (lookahead->get(), settings.lookaheadFactor, engineSampleRate);
    return latencyFor (oversampling->getIndex(), sizes.delay);
}

bool TarvoProcessor::automaticReleaseOn() const noexcept
{
    return static_cast<const juce::AudioProcessorParameter*> (release)->getValue() <= autoReleaseThreshold;
}

void TarvoProcessor::updateRelease (const StyleSettings& settings) noexcept
{
    GainEnvelope* envelopes[] = { &core->mainLinked, &core->mainChannel[0], &core->mainChannel[1] };

    if (automaticReleaseOn())
    {
        const auto releaseMs =
            (autoReleaseBaseMs
             + autoReleaseSpanMs * std::clamp (autoReleaseMeasureDb / autoReleaseFullDepthDb, 0.0f, 1.0f))
            * settings.releaseFactor;
        for (auto* envelope : envelopes)
        {
            envelope->depthFactor = 0.0f;
            envelope->releaseMs = releaseMs;
            envelope->depthCoefficient = (float) std::exp (-1.0 / envelope->rate);
        }
        return;
    }

    autoReleaseMeasureDb = 0.0f;
    autoReleaseSum = 0.0;
    autoReleaseCount = 0;

    for (auto* envelope : envelopes)
    {
        envelope->releaseMs = release->get() * settings.releaseFactor;
        envelope->depthFactor = settings.releaseDepthFactor;
        envelope->depthCoefficient = (float) std::exp (-1.0 / envelope->rate);
    }
}

void TarvoProcessor::updateAutomaticRelease (double reductionSumDb, std::int64_t count, int windowSamples) noexcept
{
    const auto mean = (float) (reductionSumDb / (double) count);
    const auto windowSeconds = windowSamples / engineSampleRate;
    const auto tau = mean > autoReleaseMeasureDb ? autoReleaseRiseSeconds : autoReleaseFallSeconds;
    autoReleaseMeasureDb += (float) (1.0 - std::exp (-windowSeconds / tau)) * (mean - autoReleaseMeasureDb);
}

void TarvoProcessor::updateConfiguration() noexcept
{
    const auto settings = StyleSettings::forStyle (style->getIndex());
    const auto index = oversampling->getIndex();
    const auto sizes = windowAndDelayFor (lookahead->get(), settings.lookaheadFactor, engineSampleRate);

    if (justReset)
    {
        fadeState = FadeState::running;
        fadeGain = 1.0f;
    }

    if (reconfigureRequested)
    {
        reconfigureRequested = false;
        if (justReset)
            appliedOversampling = appliedWindow = appliedDelay = -1;
    }

    // A new True Peak or delay is applied only behind silence: fade out first.
    const auto pending = appliedOversampling != -1 && (index != appliedOversampling || sizes.delay != appliedDelay);
    if (pending && ! justReset
        && (fadeState == FadeState::running || fadeState == FadeState::fadingOut || fadeState == FadeState::fadingIn))
    {
        fadeState = FadeState::fadingOut;
        updateRelease (settings);
        return;
    }
    if (! pending && (fadeState == FadeState::fadingOut || fadeState == FadeState::faded))
        fadeState = FadeState::fadingIn;

    auto& c = *core;
    GainEnvelope* mainEnvelopes[] = { &c.mainLinked, &c.mainChannel[0], &c.mainChannel[1] };

    const auto oversamplingChanged = index != appliedOversampling;
    if (oversamplingChanged)
    {
        appliedOversampling = index;
        c.oversampler.setFactorIndex (index);
        const auto factor = oversamplingFactor (index);
        const auto envelopeRate = engineSampleRate * factor;

        for (auto* envelope : mainEnvelopes)
        {
            envelope->rate = envelopeRate;
            envelope->clearReleaseCache();
            envelope->depthCoefficient = (float) std::exp (-1.0 / envelopeRate);
            envelope->reset();
        }
        perChannelActive = false;

        adaaMode = factor <= 2;
        clearClipperInputs();
        clipRunning = false;
        clipFilterActive = engineSampleRate >= clipFilterMinimumRate;

        if (clipFilterActive)
        {
            c.clipLowpass.design (engineSampleRate, factor);
            const auto groupDelay = ClipLowpass::groupDelay (engineSampleRate, envelopeRate);
            clipDelay = clipDelayFor (groupDelay);
            const auto fraction = std::clamp ((double) clipDelay - groupDelay, 0.5, 1.5);
            clipAllpassCoefficient = (float) ((1.0 - fraction) / (1.0 + fraction));
            clipCompensation = (clipDelay - 1 + factor) / factor;
        }
        else
        {
            clipDelay = 0;
            clipAllpassCoefficient = 0.0f;
            clipCompensation = 0;
        }

        for (auto& ring : unclippedRing)
            ring.fill (0.0f);
        unclippedIndex = 0;
        allpassIn.fill (0.0f);
        allpassOut.fill (0.0f);
        appliedWindow = -1;
    }

    if (sizes.window != appliedWindow || sizes.delay != appliedDelay)
    {
        appliedWindow = sizes.window;
        appliedDelay = sizes.delay;

        // The clip stage's delay and the envelope's delay add up to (delay + clipCompensation)
        // host samples on the main path.
        const auto factor = oversamplingFactor (appliedOversampling);
        const auto envelopeDelay = (appliedDelay + clipCompensation) * factor - (adaaMode ? 1 : 0) - clipDelay;
        const auto envelopeWindow = std::min (appliedWindow * factor, envelopeDelay);
        for (auto* envelope : mainEnvelopes)
            envelope->resize (envelopeWindow, envelopeDelay);

        const auto latency =
            appliedDelay + clipCompensation + catchLatency
            + (appliedOversampling > 0 && c.oversampler.isPrepared()
                   ? (int) std::ceil (c.oversampler.getLatency (appliedOversampling) - latencyRoundingSlack)
                   : 0);
        ceilingRingDelay = std::clamp (latency, 0, (int) ceilingRing.size() - 1);
        setDspLatency (latency);

        if (fadeState == FadeState::faded || fadeState == FadeState::muteHold)
        {
            fadeState = FadeState::muteHold;
            muteCountdown = latency;
        }
    }

    if (oversamplingChanged)
        for (auto* envelope : mainEnvelopes)
            envelope->reset();

    updateRelease (settings);
}

//==============================================================================
float TarvoProcessor::fadeStep() const noexcept { return (float) (1.0 / (engineSampleRate * fadeSeconds)); }

float TarvoProcessor::advanceFade() noexcept
{
    const auto step = fadeStep();
    switch (fadeState)
    {
        case FadeState::fadingOut:
            fadeGain = std::max (0.0f, fadeGain - step);
            if (fadeGain <= 0.0f)
                fadeState = FadeState::faded;
            break;
        case FadeState::faded: return 0.0f;
        case FadeState::muteHold:
            if (--muteCountdown <= 0)
                fadeState = FadeState::fadingIn;
            return 0.0f;
        case FadeState::fadingIn:
            fadeGain = std::min (1.0f, fadeGain + step);
            if (fadeGain >= 1.0f)
                fadeState = FadeState::running;
            break;
        default: return 1.0f;
    }
    return 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * fadeGain);
}

void TarvoProcessor::processDsp (juce::AudioBuffer<float>& buffer, juce::AudioBuffer<float>*)
{
    const auto n = buffer.getNumSamples();
    updateConfiguration();

    if (n <= maxBlockSize && fadeState != FadeState::fadingOut)
    {
        processChunk (buffer);
        return;
    }

    const auto channels = std::min (buffer.getNumChannels(), maxChannels);
    for (int position = 0; position < n;)
    {
        if (position > 0)
            updateConfiguration();

        auto length = std::min (n - position, maxBlockSize);
        if (fadeState == FadeState::fadingOut)
        {
            // End the chunk one sample after the fade-out lands, so the next chunk applies the change.
            const auto toSilence = (int) std::ceil ((double) fadeGain / (double) fadeStep()) + 1;
            length = std::min (length, std::max (1, toSilence));
        }

        juce::AudioBuffer<float> chunk (buffer.getArrayOfWritePointers(), channels, position, length);
        processChunk (chunk);
        position += length;
    }
}

void TarvoProcessor::processChunk (juce::AudioBuffer<float>& chunk) noexcept
{
    updateConfiguration();

    const auto n = std::min (chunk.getNumSamples(), maxBlockSize);
    const auto channels = std::min (chunk.getNumChannels(), maxChannels);
    if (n <= 0)
        return;

    auto& c = *core;
    const auto settings = StyleSettings::forStyle (style->getIndex());
    const auto catchTarget = decibelsToGain (-settings.catchOffsetDb);

    // 1. Targets: the main limiter aims at the ceiling (1.0 from here on), the catch stage below it.
    c.mainLinked.target = c.mainChannel[0].target = c.mainChannel[1].target = 1.0f;
    c.catchLinked.target = c.catchChannel[0].target = c.catchChannel[1].target = catchTarget;

    // 2. Gain and ceiling ramps.
    if (justReset)
    {
        gainRamp.setCurrentAndTarget (decibelsToGain (gain->get()));
        ceilingRamp.setCurrentAndTarget (decibelsToGain (ceiling->get()));
        std::fill (ceilingRing.begin(), ceilingRing.end(), ceilingRamp.getCurrentValue());
    }
    else
    {
        gainRamp.setTarget (decibelsToGain (gain->get()));
        ceilingRamp.setTarget (decibelsToGain (ceiling->get()));
    }

    // 3. Gain in, ceiling out: from here on the ceiling is 1.0.
    float* channelData[maxChannels] = {};
    for (int ch = 0; ch < channels; ++ch)
        channelData[ch] = chunk.getWritePointer (ch);

    const auto ringMask = (int) ceilingRing.size() - 1;
    for (int i = 0; i < n; ++i)
    {
        const auto ceilingNow = ceilingRamp.getNextValue();
        ceilingGain[(size_t) i] = ceilingNow;
        ceilingRing[(size_t) ceilingRingWrite] = ceilingNow;
        delayedCeilingGain[(size_t) i] = ceilingRing[(size_t) ((ceilingRingWrite - ceilingRingDelay) & ringMask)];
        ceilingRingWrite = (ceilingRingWrite + 1) & ringMask;
        inputPeak[(size_t) i] = 0.0f;
        reductionDb[(size_t) i] = 0.0f;

        const auto scale = gainRamp.getNextValue() / ceilingNow;
        for (int ch = 0; ch < channels; ++ch)
            channelData[ch][i] *= scale;
    }

    // 4. Upsample.
    juce::dsp::AudioBlock<float> hostBlock (channelData, (size_t) channels, (size_t) n);
    auto up = c.oversampler.upsample (hostBlock);
    const auto m = (int) up.getNumSamples();
    const auto factor = std::max (1, m / std::max (1, n));
    auto shift = 0;
    while ((1 << shift) < factor)
        ++shift;
    auto hostIndex = [n, shift] (int j) { return std::min (j >> shift, n - 1); };

    float* upData[maxChannels] = {};
    for (int ch = 0; ch < channels; ++ch)
        upData[ch] = up.getChannelPointer ((size_t) ch);

    // 5. The short-term loudness before this chunk is measured, for the meter points.
    const auto shortTerm = loudnessMeter.shortTermLufs.load();

    // 6. Clip mix.
    const auto clipTarget = settings.softClip ? 1.0f : 0.0f;
    if (justReset)
        clipMix = clipTarget;
    const auto clipMixStep = (float) (1.0 / (engineSampleRate * clipMixSeconds * factor));

    // 7. Automatic release.
    const auto automatic = automaticReleaseOn();
    const auto autoWindowHost = std::max (1, (int) std::lround (engineSampleRate * autoReleaseWindowAt48k / 48000.0));
    const auto autoWindow = (std::int64_t) autoWindowHost * factor;

    // 8. Stereo link.
    const auto linkTarget = link->get() / 100.0f;
    if (justReset)
        linkRamp.setCurrentAndTargetValue (linkTarget);
    else
        linkRamp.setTargetValue (linkTarget);

    const auto perChannelNeeded = linkRamp.getTargetValue() < 1.0f || linkRamp.isSmoothing();
    if (perChannelNeeded && ! perChannelActive)
        for (auto& envelope : c.mainChannel)
            envelope.copyStateFrom (c.mainLinked);
    perChannelActive = perChannelNeeded;

    // 9. Clip stage state.
    const auto clipStageRunning = settings.softClip || clipMix > 0.0f || clipFilterActive;
    if (adaaMode && clipStageRunning && ! clipRunning)
        softClipper.reset (0.0f);
    clipRunning = adaaMode && clipStageRunning;

    // 10. Clip stage.
    auto advanceClipMix = [&]
    {
        if (clipMix < clipTarget)
            clipMix = std::min (clipTarget, clipMix + clipMixStep);
        else if (clipMix > clipTarget)
            clipMix = std::max (clipTarget, clipMix - clipMixStep);
    };

    if (clipFilterActive)
    {
        for (int j = 0; j < m; ++j)
        {
            advanceClipMix();
            clipMixWork[(size_t) j] = clipMix;

            auto peak = 0.0f;
            for (int ch = 0; ch < channels; ++ch)
            {
                const auto x = upData[ch][j];
                peak = std::max (peak, std::abs (x));
                if (adaaMode)
                {
                    unclippedWork[(size_t) ch][(size_t) j] = clipperPreviousInput (ch);
                    clippedWork[(size_t) ch][(size_t) j] = softClipper.processAdaa (ch, x);
                }
                else
                {
                    unclippedWork[(size_t) ch][(size_t) j] = x;
                    clippedWork[(size_t) ch][(size_t) j] = SoftClipper::processKnee (x);
                }
            }

            const auto h = (size_t) hostIndex (j);
            inputPeak[h] = std::max (inputPeak[h], peak * ceilingGain[h]);
        }

        // A lone channel runs with a silent partner, whose filter state stays at zero.
        if (channels < maxChannels)
            std::fill_n (clippedWork[1].begin(), m, 0.0f);
        c.clipLowpass.process (clippedWork[0].data(), clippedWork[1].data(), m);

        // Channel by channel with the all-pass state in locals; the channels do not interact here.
        const auto* mixes = clipMixWork.data();
        const auto coefficient = clipAllpassCoefficient;
        for (int ch = 0; ch < channels; ++ch)
        {
            const auto* clipped = clippedWork[(size_t) ch].data();
            const auto* unclipped = unclippedWork[(size_t) ch].data();
            auto* ring = unclippedRing[(size_t) ch].data();
            auto* out = upData[ch];
            auto in = allpassIn[(size_t) ch];
            auto previous = allpassOut[(size_t) ch];
            auto index = unclippedIndex;

            for (int j = 0; j < m; ++j)
            {
                const auto mix = mixes[j];
                const auto y = clipped[j];
                const auto v = coefficient * (y - previous) + in;
                in = y;
                previous = v;

                ring[index] = unclipped[j];
                const auto d = ring[(std::uint8_t) (index - clipDelay)];
                out[j] = mix >= 1.0f ? v : d + (v - d) * mix;
                ++index;
            }

            allpassIn[(size_t) ch] = in;
            allpassOut[(size_t) ch] = previous;
        }
        unclippedIndex = (std::uint8_t) (unclippedIndex + m);
    }
    else
    {
        for (int j = 0; j < m; ++j)
        {
            advanceClipMix();

            auto peak = 0.0f;
            for (int ch = 0; ch < channels; ++ch)
            {
                const auto x = upData[ch][j];
                peak = std::max (peak, std::abs (x));
                if (adaaMode)
                {
                    const auto previous = clipperPreviousInput (ch);
                    if (clipMix > 0.0f)
                        upData[ch][j] = previous + clipMix * (softClipper.processAdaa (ch, x) - previous);
                    else
                    {
                        setClipperPreviousInput (ch, x);
                        upData[ch][j] = previous;
                    }
                }
                else if (clipMix >= 1.0f)
                    upData[ch][j] = SoftClipper::processKnee (x);
                else if (clipMix > 0.0f)
                    upData[ch][j] = x + (SoftClipper::processKnee (x) - x) * clipMix;
            }

            const auto h = (size_t) hostIndex (j);
            inputPeak[h] = std::max (inputPeak[h], peak * ceilingGain[h]);
        }
    }

    // 11. Main limiter.
    {
        auto& linked = c.mainLinked;
        auto& delayLine = linked.delayLine;
        const auto usePerChannel = perChannelActive && channels == maxChannels;
        auto linkValue = linkRamp.getCurrentValue();
        const auto linkStepMask = factor - 1;
        auto groupSmallest = 1.0f;

        for (int j = 0; j < m; ++j)
        {
            if (perChannelActive && (j & linkStepMask) == 0)
                linkValue = linkRamp.getNextValue();

            float level = 0.0f;
            for (int ch = 0; ch < channels; ++ch)
                level = std::max (level, std::abs (upData[ch][j]));

            const auto linkedGain = linked.step (level);
            float gains[maxChannels] = { linkedGain, linkedGain };
            auto smallest = 1.0f;

            for (int ch = 0; ch < channels; ++ch)
            {
                if (usePerChannel)
                    gains[ch] = combineGains (linkedGain, c.mainChannel[ch].step (std::abs (upData[ch][j])), linkValue);
                smallest = std::min (smallest, gains[ch]);
            }

            for (int ch = 0; ch < channels; ++ch)
            {
                delayLine.write (ch, upData[ch][j]);
                upData[ch][j] = delayLine.read (ch) * gains[ch];
            }
            delayLine.advance();

            if (automatic)
            {
                const auto reduction = linked.readoutDb (smallest);
                autoReleaseSum -= reduction;
                if (++autoReleaseCount >= autoWindow)
                {
                    updateAutomaticRelease (autoReleaseSum, autoReleaseCount, autoWindowHost);
                    autoReleaseSum = 0.0;
                    autoReleaseCount = 0;
                    updateRelease (settings);
                }

                const auto h = (size_t) hostIndex (j);
                reductionDb[h] = std::min (reductionDb[h], reduction);
            }
            else
            {
                // The dB of the smallest gain equals the smallest dB: one logarithm per host sample.
                groupSmallest = std::min (groupSmallest, smallest);
                if ((j & linkStepMask) == linkStepMask || j == m - 1)
                {
                    const auto h = (size_t) hostIndex (j);
                    reductionDb[h] = std::min (reductionDb[h], linked.readoutDb (groupSmallest));
                    groupSmallest = 1.0f;
                }
            }
        }
    }

    // 12. Downsample.
    c.oversampler.downsample (channelData, channels, n);

    // 13. True-peak detection.
    for (int ch = 0; ch < channels; ++ch)
        c.detector.process (ch, channelData[ch], n, catchTarget);

    // 14. Catch stage.
    auto chunkReduction = 0.0f;
    {
        auto& linked = c.catchLinked;
        auto& delayLine = linked.delayLine;
        const auto catchLink = std::clamp (linkRamp.getCurrentValue(), 0.0f, 1.0f);
        const auto& peaks = c.detector.peaks;

        for (int i = 0; i < n; ++i)
        {
            float peak[maxChannels] = {};
            auto level = 0.0f;
            for (int ch = 0; ch < channels; ++ch)
            {
                peak[ch] = peaks[(size_t) (2 * i + ch)];
                level = std::max (level, peak[ch]);
            }

            const auto linkedGain = linked.step (level);
            auto smallest = 1.0f;
            for (int ch = 0; ch < channels; ++ch)
            {
                const auto gainNow = combineGains (linkedGain, c.catchChannel[ch].step (peak[ch]), catchLink);
                smallest = std::min (smallest, gainNow);
                delayLine.write (ch, c.detector.delayedSample (ch, i));
                const auto y = delayLine.read (ch) * gainNow;
                channelData[ch][i] = y == y ? y : 0.0f; // a NaN must not pass the output clamp
            }
            delayLine.advance();

            reductionDb[(size_t) i] += linked.readoutDb (smallest);
            chunkReduction = std::min (chunkReduction, reductionDb[(size_t) i]);
        }
    }

    // 15.
    for (int ch = 0; ch < channels; ++ch)
        c.detector.advance (ch, n);

    // 16. Latency-change fade.
    for (int i = 0; i < n; ++i)
        fadeGainPerSample[(size_t) i] = advanceFade();

    // 17. Back to absolute level with the ceiling in force when the sample entered, faded, clamped, dithered.
    const auto ditherIndex = dither->getIndex();
    const auto shaping = noiseShaping->get() ? 1.0f : 0.0f;
    for (int ch = 0; ch < channels; ++ch)
        ditherUnit.process (ch, channelData[ch], delayedCeilingGain.data(), fadeGainPerSample.data(), channelData[ch],
                            n, ditherIndex, shaping, engineSampleRate);

    // 18.-20. Meter feed, reduction readout, loudness of the finished chunk.
    pushMeterPoint (chunk, channels, shortTerm);
    MeterFeed::publishGainReduction (chunkReduction, gainReductionDb, gainReductionHoldDb);
    loudnessMeter.process (chunk);
}

void TarvoProcessor::pushMeterPoint (const juce::AudioBuffer<float>& chunk, int numChannels,
                                     float shortTermLufs) noexcept
{
    meterFeed.push (chunk, numChannels, inputPeak.data(), reductionDb.data(), shortTermLufs, meterFifo);
}
} // namespace tarvo
