#include "product/engine/TarvoProcessor.h"

#include "framework/processor/ParamBuilders.h"
#include "product/editor/TarvoEditor.h"

namespace tarvo
{
namespace
{
    constexpr float lookaheadMinMs = 0.1f;
    constexpr float lookaheadMaxMs = 5.0f;
    constexpr float lookaheadDefaultMs = 1.5f;
    constexpr float lookaheadSkew = 0.6f;

    juce::String lookaheadText (float valueMs, int) { return varnel::params::formatTimeMs (valueMs); }
    float lookaheadFromText (const juce::String& text) { return varnel::params::parseTimeMs (text); }
} // namespace

TarvoProcessor::TarvoProcessor()
    : varnel::VarnelProcessor (createLayout(), shortName, createFactoryPresets())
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
    list.push_back (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { ids::lookahead, 1 }, "Lookahead",
        juce::NormalisableRange<float> (lookaheadMinMs, lookaheadMaxMs, 0.0f, lookaheadSkew), lookaheadDefaultMs,
        juce::AudioParameterFloatAttributes().withAutomatable (false)
                                             .withStringFromValueFunction (lookaheadText)
                                             .withValueFromStringFunction (lookaheadFromText)));
    list.push_back (params::choice (ids::style, "Style", { "Transparent", "Punchy", "Loud", "Safe" }, 0));
    list.push_back (params::choiceNoAutomation (ids::oversampling, "True Peak", { "Off", "2x", "4x", "8x", "16x" }, 2));
    list.push_back (params::choice (ids::dither, "Dither", { "Off", "24-bit", "16-bit" }, 0));
    list.push_back (params::toggleNoAutomation (ids::autoRelease, "Auto Release", false));
    list.push_back (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { ids::noiseShaping, 1 },
                                                                "Noise Shaping", false));
    list.push_back (params::percent (ids::link, "Stereo Link", 0.0f, 100.0f, 100.0f));
    return list;
}

std::vector<varnel::FactoryPreset> TarvoProcessor::createFactoryPresets()
{
    // Style indices: 0 Transparent, 1 Punchy, 2 Loud, 3 Safe. Gain and ceiling in dB, release in ms.
    constexpr float transparent = 0.0f, punchy = 1.0f, loud = 2.0f, safe = 3.0f;
    constexpr float dither16Bit = 2.0f;

    return {
        { "Streaming Safe", "Mastering",
          { { ids::style, transparent }, { ids::gain, 2.0f }, { ids::ceiling, -1.0f } },
          "Gently lifts the mix by 2 dB and keeps true peaks under -1 dBTP, the usual safety margin for streaming. "
          "How loud it ends up depends on the level of your mix." },
        { "Streaming +4 dB", "Mastering",
          { { ids::style, transparent }, { ids::gain, 4.0f }, { ids::ceiling, -1.0f }, { ids::release, 100.0f } },
          "For a mix that arrives around -18 LUFS: +4 dB gets it near -14 LUFS, a common streaming level. "
          "A limiter cannot set loudness by itself, so check your LUFS meter and adjust Gain." },
        { "Loud Master", "Mastering",
          { { ids::style, loud }, { ids::gain, 6.0f }, { ids::ceiling, -1.0f }, { ids::release, 40.0f } },
          "Loud and dense: +6 dB into a fast Loud-style limiter with a -1 dBTP ceiling. "
          "Best on a mix around -14 LUFS or quieter; hotter mixes will sound crushed." },
        { "CD 16-bit Master", "Mastering",
          { { ids::style, transparent }, { ids::gain, 4.0f }, { ids::ceiling, -1.0f }, { ids::dither, dither16Bit } },
          "Transparent +4 dB with 16-bit dither for a CD or 16-bit file. Dither is applied after the limiter. "
          "Ceiling -1 dBTP leaves room for converters." },
        { "Podcast Voice", "Vocals",
          { { ids::style, safe }, { ids::gain, 4.0f }, { ids::ceiling, -1.0f }, { ids::release, 150.0f } },
          "For spoken word around -20 LUFS: +4 dB with the gentle Safe style gets it near -16 LUFS, "
          "the usual podcast level. Check your LUFS meter and adjust Gain." },
        { "Vocal Safety", "Vocals",
          { { ids::style, safe }, { ids::gain, 3.0f }, { ids::ceiling, -1.0f }, { ids::release, 120.0f } },
          "Catches the occasional loud peak on a vocal: +3 dB of gentle Safe-style limiting under a -1 dBTP ceiling. "
          "Level depends on your input." },
        { "Punchy Drums", "Drums",
          { { ids::style, punchy }, { ids::gain, 5.0f }, { ids::ceiling, -1.0f }, { ids::release, 30.0f } },
          "Keeps the hit of the drums: +5 dB with the Punchy style and a fast 30 ms release. "
          "The more level you feed it, the harder it works." },
        { "Drum Bus Catch", "Drums",
          { { ids::style, punchy }, { ids::gain, 2.0f }, { ids::ceiling, -1.0f }, { ids::release, 40.0f } },
          "Lighter than Punchy Drums: +2 dB, fast 40 ms release, just trims the loudest hits on a drum bus." },
        { "Gentle Catch", "Mix",
          { { ids::style, safe }, { ids::gain, 2.0f }, { ids::ceiling, -1.0f }, { ids::release, 200.0f } },
          "Safe, slow limiting for a bus or a full mix: +2 dB and a 200 ms release. Level depends on your input." },
    };
}

juce::AudioProcessorEditor* TarvoProcessor::createEditor()
{
    return new TarvoEditor (*this);
}

void* TarvoProcessor::getLoudnessMeter()
{
    return nullptr;
}

void TarvoProcessor::prepareDsp (double newSampleRate, int maximumBlockSize)
{
    engineSampleRate = newSampleRate;
    maxBlockSize = juce::jmax (1, maximumBlockSize);
}

void TarvoProcessor::processDsp (juce::AudioBuffer<float>&, juce::AudioBuffer<float>*)
{
}

void TarvoProcessor::resetDsp()
{
}

void TarvoProcessor::processBypassedDsp (juce::AudioBuffer<float>&)
{
}

int TarvoProcessor::getDspLatencySamples()
{
    return 0;
}
} // namespace tarvo
