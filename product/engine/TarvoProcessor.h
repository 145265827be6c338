#pragma once

#include "framework/processor/VarnelProcessor.h"
#include "product/engine/ParameterIds.h"

namespace tarvo
{
/** The limiter's processor: its ten parameters, factory presets, engine and editor factory on
    the framework's processor base. */
class TarvoProcessor : public varnel::VarnelProcessor
{
public:
    /** The product's short name: preset folder and the presets' "plugin" attribute. */
    static constexpr const char* shortName = "Tarvo";

    TarvoProcessor();
    ~TarvoProcessor() override;

    /** The ten limiter parameters in host order; the framework appends "bypass". */
    static ParameterList createLayout();
    /** The factory presets, in browser order. */
    static std::vector<varnel::FactoryPreset> createFactoryPresets();

    juce::AudioProcessorEditor* createEditor() override;

    void* getLoudnessMeter() override;
    void prepareDsp (double sampleRate, int maximumBlockSize) override;
    void processDsp (juce::AudioBuffer<float>& buffer, juce::AudioBuffer<float>* sidechain) override;
    void resetDsp() override;
    void processBypassedDsp (juce::AudioBuffer<float>& buffer) override;
    int getDspLatencySamples() override;

    juce::AudioParameterFloat* gain = nullptr;
    juce::AudioParameterFloat* ceiling = nullptr;
    juce::AudioParameterFloat* release = nullptr;
    juce::AudioParameterFloat* lookahead = nullptr;
    juce::AudioParameterChoice* style = nullptr;
    juce::AudioParameterChoice* oversampling = nullptr;
    juce::AudioParameterChoice* dither = nullptr;
    juce::AudioParameterBool* autoRelease = nullptr;
    juce::AudioParameterBool* noiseShaping = nullptr;
    juce::AudioParameterFloat* link = nullptr;

    double engineSampleRate = 44100.0;
    int maxBlockSize = 512;

private:
    template <typename ParameterType>
    ParameterType* cacheParameter (const char* id);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarvoProcessor)
};
} // namespace tarvo
