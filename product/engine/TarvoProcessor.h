#pragma once

#include "framework/processor/VarnelProcessor.h"
#include "product/engine/LoudnessMeter.h"
#include "product/engine/MeterFifo.h"
#include "product/engine/ParameterIds.h"
#include "product/engine/StyleSettings.h"

#include <atomic>
#include <memory>
#include <vector>

namespace tarvo
{
struct LimiterCore;

/** The limiter's processor: its ten parameters, factory presets, engine and editor factory on
    the framework's processor base.

    The engine runs host blocks in chunks of at most the prepared size, each through its stages in
    order: the ceiling path (Gain in, division by the ceiling, so 1.0 is the ceiling inside),
    oversampling, the clip stage, the main limiter with stereo link, downsampling, the true-peak
    catch stage, the latency-change fade, then the output (the ceiling delayed by the latency,
    clamp and dither) and the meter and loudness feeds. The stages live in a LimiterCore allocated
    at construction; the processor reads the parameters once per chunk and configures them.

    Threads: prepareDsp allocates (never concurrently with processing); processDsp, resetDsp and
    processBypassedDsp run on the audio thread and never allocate, lock or wait;
    getDspLatencySamples also runs on the message thread and only reads. The framework asks for the
    applied latency after prepareDsp and processDsp; a new latency is applied only behind the fade. */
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

    /** Sets the black glass skin and creates a TarvoEditor. Defined in the plug-in entry
        (plugin/PluginEntry.cpp), the one layer that sees both the engine and the editor. */
    juce::AudioProcessorEditor* createEditor() override;

    void* getLoudnessMeter() override;
    void prepareDsp (double sampleRate, int maximumBlockSize) override;
    void processDsp (juce::AudioBuffer<float>& buffer, juce::AudioBuffer<float>* sidechain) override;
    void resetDsp() override;
    void processBypassedDsp (juce::AudioBuffer<float>& buffer) override;
    int getDspLatencySamples() override;
    int getAppliedDspLatencySamples() override;

    /** The ten parameters, looked up once at construction; the engine reads them once per chunk.
        autoRelease is kept for the interface: automatic release follows Release at its minimum. */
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

    /** Meter points for the meter screen: audio thread writes, message thread reads. */
    MeterFifo meterFifo;
    /** The deepest gain reduction of the last chunk (dB, 0 or negative). */
    std::atomic<float> gainReductionDb { 0.0f };
    /** The deepest reduction since the screen last took it (exchange with 0). */
    std::atomic<float> gainReductionHoldDb { 0.0f };

    /** The output's EBU R128 meter; the editor reads its atomics. */
    LoudnessMeter loudnessMeter;

private:
    friend struct EngineProbe; // read-only view of the engine for the tests

    static constexpr int maxChannels = 2;

    /** What a chunk reads of the parameters, once. */
    struct EngineSettings;
    EngineSettings readSettings() const noexcept;
    bool automaticReleaseOn() const noexcept;

    void updateConfiguration (const EngineSettings& settings) noexcept;
    void applyOversampling (int index) noexcept;
    void applyWindowAndDelay (int window, int delay) noexcept;
    void processChunk (juce::AudioBuffer<float>& chunk, const EngineSettings& settings) noexcept;
    void finishChunk (juce::AudioBuffer<float>& chunk, int numChannels, const EngineSettings& settings,
                      float deepestReductionDb, float shortTermLufs) noexcept;

    /** The latency of a True Peak index and a delay (host samples) at the prepared rate: the sum of
        the stages' own latencies. */
    int latencyFor (int oversamplingIndex, int delaySamples) const noexcept;

    double engineSampleRate = 44100.0;
    int maxBlockSize = 512;

    std::unique_ptr<LimiterCore> core;

    // The configuration in force (-1: none, after prepare or a reset).
    int appliedOversampling = -1;
    int appliedWindow = -1;
    int appliedDelay = -1;
    int appliedLatency = -1; ///< host samples, of the configuration last applied; -1 before the first
    bool reconfigureRequested = false;

    template <typename ParameterType>
    ParameterType* cacheParameter (const char* id);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarvoProcessor)
};
} // namespace tarvo
