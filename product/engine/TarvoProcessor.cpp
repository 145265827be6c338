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
    return {};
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
