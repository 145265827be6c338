/*
 * Turns the parameters into one EngineSettings value per chunk, configures the limiter stages held
 * in core from it, and runs the audio through them. processDsp calls updateConfiguration, which
 * settles oversampling, window, delay and latency, then processChunk, which ends in finishChunk.
 * The applied members record what the stages are set to: comparing them with new settings decides
 * what to rebuild, and -1 forces it. prepareDsp has to run first, because sizes depend on its
 * sample rate and chunks on its arrays. In running audio a new oversampling index or delay waits
 * for the fade, while a new window alone is applied at once.
 */
#include "product/engine/TarvoProcessor.h"

#include "framework/processor/ParamBuilders.h"
#include "framework/processor/Snapshot.h"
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
    // A skew below 1 gives short times more of the control's travel: the halfway position is 0.1 +
    // 4.9 * 0.5^(1 / 0.6), about 1.64 ms, instead of 2.55 ms.
    constexpr float lookaheadSkew = 0.6f;

    // The last entry of the True Peak choice in createLayout; the two have to change together.
    constexpr int maxOversamplingIndex = 4;
    // Equal to the largest lookaheadFactor in StyleSettings (1.5, Safe), so no Style's window
    // comes out longer than the delay.
    constexpr float delayPerLookahead = 1.5f;
    constexpr float percent = 100.0f;

    // Amplitude decibels: 0.05 is 1 / 20, so 6 dB gives about 1.995 and -1 dB about 0.891.
    float decibelsToGain (float db) noexcept { return std::pow (10.0f, 0.05f * db); }

    // The index is the exponent: 0 gives 1, 2 gives 4 and 4 gives 16. The clamp keeps an
    // out-of-range index from becoming an invalid shift.
    int oversamplingFactor (int index) noexcept { return 1 << std::clamp (index, 0, maxOversamplingIndex); }

    struct WindowAndDelay
    {
        int window;
        int delay;
    };

    // A chunk at the oversampled rate: the channels, their length, and log2 of the samples per
    // host sample.
    struct OversampledChunk
    {
        // Borrowed pointers into the block that the oversampler returns; an AudioBlock owns no
        // samples. Entries beyond the channel count stay null.
        float* channels[Oversampler::maxChannels] = {};
        int length = 0;
        int shift = 0;
    };

    OversampledChunk upsample (Oversampler& oversampler, float* const* audio, int numChannels, int n) noexcept
    {
        auto block = oversampler.upsample (juce::dsp::AudioBlock<float> (audio, (size_t) numChannels, (size_t) n));
        OversampledChunk chunk;
        chunk.length = (int) block.getNumSamples();
        // Finds log2 of the length ratio, which has to be a power of two: 512 samples grown to
        // 2048 give 4, and the loop stops at shift 2. The max avoids a division by zero for an
        // empty chunk.
        while ((1 << chunk.shift) < chunk.length / std::max (1, n))
            ++chunk.shift;
        for (int ch = 0; ch < numChannels; ++ch)
            chunk.channels[ch] = block.getChannelPointer ((size_t) ch);
        return chunk;
    }

    // Both in host samples; single precision, rounded half to even.
    WindowAndDelay windowAndDelayFor (float lookaheadMs, float lookaheadFactor, double sampleRate) noexcept
    {
        const auto rate = (float) sampleRate;
        // With 1.5 ms at 44100 Hz and a factor of 1 the window is 66.15, so 66 samples, and the
        // delay 99.225, so 99. Loud's factor of 0.5 shortens the window to 33 but leaves the delay
        // at 99: the Style never alters the delay, and so never the latency.
        const auto window = (int) std::nearbyint (lookaheadFactor * lookaheadMs * 0.001f * rate);
        const auto delay = (int) std::nearbyint (lookaheadMs * delayPerLookahead * 0.001f * rate);
        // Very short times could round to 0 or 1; both sizes are held at 2 or more. This also
        // keeps a real size from ever matching the -1 that marks nothing applied.
        return { std::max (2, window), std::max (2, delay) };
    }

    juce::String lookaheadText (float valueMs, int) { return varnel::params::formatTimeMs (valueMs); }
    float lookaheadFromText (const juce::String& text) { return varnel::params::parseTimeMs (text); }
} // namespace

// The layout goes to the base constructor, so the parameters can already be looked up by id when
// the body runs.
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

// Defaulted here and not in the header, because unique_ptr needs the complete LimiterCore to
// delete it and the header only declares it.
TarvoProcessor::~TarvoProcessor() = default;

// Gives null for an unknown id or a parameter of another type, and the assertion reports that in
// debug builds only. readSettings dereferences the pointers without a test, so each id here has to
// match createLayout in name and type.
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
    // Built by hand for the skewed range and the text conversions. It is not automatable: a new
    // value usually changes the delay, which updateConfiguration applies only after fading the
    // output out.
    list.push_back (
        params::floatParameter (juce::ParameterID { ids::lookahead, 1 }, "Lookahead",
                                juce::NormalisableRange<float> (lookaheadMinMs, lookaheadMaxMs, 0.0f, lookaheadSkew),
                                lookaheadDefaultMs,
                                juce::AudioParameterFloatAttributes()
                                    .withAutomatable (false)
                                    .withStringFromValueFunction (lookaheadText)
                                    .withValueFromStringFunction (lookaheadFromText)));
    // The order is a contract: StyleSettings::forStyle and the factory presets both use the
    // position in this list as the Style index.
    list.push_back (params::choice (ids::style, "Style", { "Transparent", "Punchy", "Loud", "Safe" }, 0));
    // The position is the power of two of the oversampling factor, so the default, 2, is 4x.
    // Inserting or reordering entries would change the factor each one selects.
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
    // The position of "16-bit" in the Dither choice of createLayout.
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

// The pointer loses its type on the way out, so a caller has to cast it back to LoudnessMeter and
// nothing else.
void* TarvoProcessor::getLoudnessMeter() { return &loudnessMeter; }

//==============================================================================
struct TarvoProcessor::EngineSettings
{
    StyleSettings style;
    int oversamplingIndex;
    // In host samples; applyWindowAndDelay multiplies them by the oversampling factor.
    WindowAndDelay sizes;
    float gain;        ///< linear
    float ceiling;     ///< linear
    float catchTarget; ///< linear, 1.0 = ceiling
    ReleaseSettings release;
    float link; ///< 0 to 1
    int ditherIndex;
    float noiseShaping;
};

TarvoProcessor::EngineSettings TarvoProcessor::readSettings() const noexcept
{
    // The sizes below use engineSampleRate, so prepareDsp stores the new rate before it calls
    // this.
    EngineSettings settings;
    settings.style = StyleSettings::forStyle (style->getIndex());
    settings.oversamplingIndex = oversampling->getIndex();
    settings.sizes = windowAndDelayFor (lookahead->get(), settings.style.lookaheadFactor, engineSampleRate);
    settings.gain = decibelsToGain (gain->get());
    settings.ceiling = decibelsToGain (ceiling->get());
    // The offset is positive in StyleSettings and negated here: 0.16 dB below the ceiling becomes
    // about 0.982, relative to a ceiling of 1.0.
    settings.catchTarget = decibelsToGain (-settings.style.catchOffsetDb);
    settings.release = { automaticReleaseOn(), release->get(), settings.style.releaseFactor,
                         settings.style.releaseDepthFactor };
    settings.link = link->get() / percent;
    settings.ditherIndex = dither->getIndex();
    settings.noiseShaping = noiseShaping->get() ? 1.0f : 0.0f;
    return settings;
}

bool TarvoProcessor::automaticReleaseOn() const noexcept
{
    // Compares the normalised position (0 to 1), not milliseconds, so the automatic mode sits at
    // the bottom end of the Release control. The cast is needed because getValue is public in the
    // base class but private in AudioParameterFloat.
    return static_cast<const juce::AudioProcessorParameter*> (release)->getValue() <= varnel::autoReleaseThreshold;
}

//==============================================================================
void TarvoProcessor::prepareDsp (double newSampleRate, int maximumBlockSize)
{
    engineSampleRate = newSampleRate;
    maxBlockSize = juce::jmax (1, maximumBlockSize);
    const auto settings = readSettings();
    auto& c = *core;

    c.oversampler.prepare (maxBlockSize);
    c.ceilingPath.prepare (engineSampleRate, maxBlockSize, settings.gain, settings.ceiling);
    c.clipStage.prepare (engineSampleRate, maxBlockSize);
    c.mainLimiter.prepare (engineSampleRate, maxBlockSize, settings.link);
    c.catchStage.prepare (engineSampleRate, maxBlockSize);
    c.fade.prepare (engineSampleRate);
    c.meterFeed.prepare (engineSampleRate, maxBlockSize);
    loudnessMeter.prepare (engineSampleRate);

    // One entry per host sample. processDsp never passes on a chunk longer than maxBlockSize, so
    // these arrays need no resizing on the audio thread.
    const auto block = (size_t) maxBlockSize;
    c.inputPeak.assign (block, 0.0f);
    c.reductionDb.assign (block, 0.0f);
    c.fadeGains.assign (block, 1.0f);

    // With nothing marked as applied, the call below sees no pending change, skips the fade and
    // sets up every size at once.
    appliedOversampling = appliedWindow = appliedDelay = -1;
    updateConfiguration (settings);
}

void TarvoProcessor::resetDsp()
{
    auto& c = *core;
    c.oversampler.reset();
    c.ceilingPath.reset (decibelsToGain (ceiling->get()));
    c.clipStage.reset();
    c.mainLimiter.reset();
    c.catchStage.reset();
    c.fade.reset();
    c.output.reset();
    // Only leaves a request; the next updateConfiguration does the rebuild with the parameters of
    // that moment.
    reconfigureRequested = true;
}

void TarvoProcessor::processBypassedDsp (juce::AudioBuffer<float>&)
{
    // Keeps the display from holding the last chunk's reduction during bypass. Relaxed order is
    // enough, as no other data is published through this value.
    gainReductionDb.store (0.0f, std::memory_order_relaxed);
}

//==============================================================================
int TarvoProcessor::latencyFor (int oversamplingIndex, int delaySamples) const noexcept
{
    const auto index = std::clamp (oversamplingIndex, 0, maxOversamplingIndex);
    // All terms are in host samples. The index is an argument and not the applied one, so the same
    // sum serves both a requested configuration and the one in force.
    return delaySamples + ClipStage::latencySamplesFor (engineSampleRate, oversamplingFactor (index))
           + CatchStage::latencySamples + core->oversampler.getLatencySamples (index);
}

int TarvoProcessor::getDspLatencySamples()
{
    // Answers for the current parameter values. While a change still waits for the fade this
    // differs from getAppliedDspLatencySamples, which keeps the value of the configuration in
    // force.
    const auto settings = StyleSettings::forStyle (style->getIndex());
    const auto sizes = windowAndDelayFor (lookahead->get(), settings.lookaheadFactor, engineSampleRate);
    return latencyFor (oversampling->getIndex(), sizes.delay);
}

int TarvoProcessor::getAppliedDspLatencySamples() { return appliedLatency; }

// Turns Style, Lookahead and True Peak into window, delay and oversampling. A new True Peak or
// delay is applied only behind silence: the fade goes out first, and the change waits for it.
void TarvoProcessor::updateConfiguration (const EngineSettings& settings) noexcept
{
    auto& c = *core;
    if (isFirstBlockAfterReset())
        c.fade.reset();

    if (reconfigureRequested)
    {
        // The request is used up in either case, but the configuration is dropped only in the
        // first block after a reset. Dropping it in running audio would make pending false below
        // and rebuild the stages without a fade.
        reconfigureRequested = false;
        if (isFirstBlockAfterReset())
            appliedOversampling = appliedWindow = appliedDelay = -1;
    }

    const auto index = settings.oversamplingIndex;
    const auto [window, delay] = settings.sizes;
    // Window is left out on purpose of this test, since it does not affect latency. Example: going
    // from 1.5 to 2 ms at 44100 Hz moves the delay from 99 to 132 and is pending, while a Style
    // change at a fixed lookahead is not.
    const auto pending = appliedOversampling != -1 && (index != appliedOversampling || delay != appliedDelay);
    if (pending && ! isFirstBlockAfterReset() && c.fade.canFadeOut())
    {
        // The old oversampling, window and delay stay in force for this chunk; only the release is
        // updated. Later calls come back here until canFadeOut() turns false, and then the change
        // is applied below.
        c.fade.fadeOut();
        c.mainLimiter.setRelease (settings.release);
        return;
    }
    // Covers a control moved back to its applied value before silence was reached: nothing is left
    // to apply, so the fade-out is called off.
    if (! pending)
        c.fade.abandonFadeOut();

    const auto oversamplingChanged = index != appliedOversampling;
    // Oversampling goes first, because applyWindowAndDelay scales by appliedOversampling and asks
    // the clip stage for delays that depend on its factor.
    if (oversamplingChanged)
        applyOversampling (index);

    if (window != appliedWindow || delay != appliedDelay)
        applyWindowAndDelay (window, delay);

    // After a True Peak change all three envelopes start from unity gain with the new window.
    if (oversamplingChanged)
        c.mainLimiter.resetEnvelopes();

    c.mainLimiter.setRelease (settings.release);
}

void TarvoProcessor::applyOversampling (int index) noexcept
{
    auto& c = *core;
    appliedOversampling = index;
    c.oversampler.setFactorIndex (index);
    c.mainLimiter.setFactor (oversamplingFactor (index));
    c.clipStage.setFactor (oversamplingFactor (index));
    // Forces applyWindowAndDelay to run next even if window and delay are unchanged in host
    // samples, as their oversampled lengths are now different.
    appliedWindow = -1;
}

void TarvoProcessor::applyWindowAndDelay (int window, int delay) noexcept
{
    auto& c = *core;
    appliedWindow = window;
    appliedDelay = delay;

    // The clip stage's delay and the envelope's add up to (delay + the clip stage's latency)
    // host samples on the main path.
    const auto factor = oversamplingFactor (appliedOversampling);
    // The clip stage has already delayed the signal by its own samples, so those are taken off the
    // total. For a delay of 99 at 4x this is 396, plus four times the clip stage's latency, minus
    // its delay in oversampled samples.
    const auto envelopeDelay =
        (appliedDelay + c.clipStage.getLatencySamples()) * factor - c.clipStage.getDelaySamples();
    // The window is capped at the delay, so the limiter is never asked to look further ahead than
    // the signal is held back. A window of 66 at 4x asks for 264.
    c.mainLimiter.resize (std::min (appliedWindow * factor, envelopeDelay), envelopeDelay);

    const auto latency = latencyFor (appliedOversampling, appliedDelay);
    c.ceilingPath.setDelay (latency);
    appliedLatency = latency;
    // The silence is as long as an input sample needs to reach the output in the new
    // configuration.
    c.fade.holdSilence (latency);
}

//==============================================================================
void TarvoProcessor::processDsp (juce::AudioBuffer<float>& buffer, juce::AudioBuffer<float>*)
{
    const auto n = buffer.getNumSamples();
    auto settings = readSettings();
    updateConfiguration (settings);
    auto& fade = core->fade;

    // The usual case, one chunk for the whole block. The test comes after updateConfiguration
    // because that call may just have started a fade-out, which needs the splitting below.
    if (n <= maxBlockSize && fade.getState() != FadeState::fadingOut)
    {
        processChunk (buffer, settings);
        return;
    }

    const auto channels = std::min (buffer.getNumChannels(), maxChannels);
    for (int position = 0; position < n;)
    {
        if (position > 0)
        {
            // The first chunk uses the settings read above; later ones read again, so a change can
            // be applied within the same host block.
            settings = readSettings();
            updateConfiguration (settings);
        }

        // During a fade-out the chunk ends one sample after silence, so the next one applies the change.
        auto length = std::min (n - position, maxBlockSize);
        // The lower bound of 1 guarantees progress when no samples are left until silence; a
        // length of 0 would loop for ever.
        if (fade.getState() == FadeState::fadingOut)
            length = std::min (length, std::max (1, fade.samplesUntilSilent()));

        // Refers to the host buffer's own memory from position onwards, so processChunk works in
        // place and nothing is copied or allocated.
        juce::AudioBuffer<float> chunk (buffer.getArrayOfWritePointers(), channels, position, length);
        processChunk (chunk, settings);
        position += length;
    }
}

// Runs one chunk with the settings its configuration step was given.
void TarvoProcessor::processChunk (juce::AudioBuffer<float>& chunk, const EngineSettings& settings) noexcept
{
    const auto n = std::min (chunk.getNumSamples(), maxBlockSize);
    const auto channels = std::min (chunk.getNumChannels(), maxChannels);
    if (n <= 0)
        return;

    auto& c = *core;
    float* audio[maxChannels] = {};
    for (int ch = 0; ch < channels; ++ch)
        audio[ch] = chunk.getWritePointer (ch);

    // From here on 1.0 is the ceiling.
    c.ceilingPath.setTargets (settings.gain, settings.ceiling, isFirstBlockAfterReset());
    // Has to run before the other stages: the clip stage, limiter and catch stage work relative to
    // a ceiling of 1.0, and finishChunk restores the level.
    c.ceilingPath.process (audio, channels, n);

    const auto up = upsample (c.oversampler, audio, channels, n);
    // Measured ahead of the clip stage, so the meter shows peaks before any reduction. The shift
    // brings the oversampled peaks back to one value per host sample.
    c.ceilingPath.measureInputPeaks (up.channels, channels, n, up.shift, c.inputPeak.data());
    // Read before finishChunk feeds this chunk to the loudness meter, so the value covers audio up
    // to the previous chunk.
    const auto shortTerm = loudnessMeter.shortTermLufs.load();

    c.clipStage.process (up.channels, channels, up.length, 1 << up.shift, settings.style.softClip,
                         isFirstBlockAfterReset());

    std::fill_n (c.reductionDb.begin(), n, 0.0f); // the main and catch stages lower it from 0 dB
    c.mainLimiter.setLink (settings.link, isFirstBlockAfterReset());
    c.mainLimiter.process (up.channels, channels, up.length, up.shift, c.reductionDb.data());

    c.oversampler.downsample (audio, channels, n);

    // Takes the link from the main limiter rather than from the settings, so both stages use the
    // value the limiter holds at this point.
    const auto catchLink = std::clamp (c.mainLimiter.getLink(), 0.0f, 1.0f);
    const auto deepest =
        c.catchStage.process (audio, channels, n, settings.catchTarget, catchLink, c.reductionDb.data());

    // Advances the fade once per chunk and stores the gains, so that finishChunk gives every
    // channel the same curve.
    c.fade.process (c.fadeGains.data(), n);

    finishChunk (chunk, channels, settings, deepest, shortTerm);
}

// Back to absolute level with the ceiling in force when each sample entered, faded, clamped and
// dithered; then the meters.
void TarvoProcessor::finishChunk (juce::AudioBuffer<float>& chunk, int numChannels, const EngineSettings& settings,
                                  float deepestReductionDb, float shortTermLufs) noexcept
{
    auto& c = *core;
    const auto n = std::min (chunk.getNumSamples(), maxBlockSize);

    for (int ch = 0; ch < numChannels; ++ch)
        c.output.process (ch, chunk.getReadPointer (ch), c.ceilingPath.getDelayedCeilingGains(), c.fadeGains.data(),
                          chunk.getWritePointer (ch), n, settings.ditherIndex, settings.noiseShaping, engineSampleRate);

    // The output stage has already written its result back into chunk, so the meters see the
    // finished signal, while the input peaks come from before the limiting.
    c.meterFeed.push (chunk, numChannels, c.inputPeak.data(), c.reductionDb.data(), shortTermLufs,
                      c.oversampler.getFactorIndex(), meterFifo);
    // Updates both the last chunk's value and the held one, which stays until the screen takes it.
    MeterFeed::publishGainReduction (deepestReductionDb, gainReductionDb, gainReductionHoldDb);
    loudnessMeter.process (chunk);
}
} // namespace tarvo
