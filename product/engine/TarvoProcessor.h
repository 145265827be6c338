#pragma once

#include "framework/processor/VarnelProcessor.h"
#include "product/engine/Dither.h"
#include "product/engine/LoudnessMeter.h"
#include "product/engine/MeterFeed.h"
#include "product/engine/MeterFifo.h"
#include "product/engine/MultiplicativeRamp.h"
#include "product/engine/ParameterIds.h"
#include "product/engine/SoftClipper.h"
#include "product/engine/StyleSettings.h"
#include "product/engine/TruePeakDetector.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace tarvo
{
struct LimiterCore;

/** The latency-change fade: fade out under the old settings, hold silence for the new latency,
    fade in under the new settings. */
struct FadeState
{
    enum : int
    {
        running = 0,
        fadingOut = 1,
        faded = 2,
        muteHold = 3,
        fadingIn = 4
    };
};

/** The limiter's processor: its ten parameters, factory presets, engine and editor factory on
    the framework's processor base.

    The engine: Gain, division by the ceiling (1.0 is the ceiling inside), oversampling, the clip
    stage, the lookahead limiter with stereo link, downsampling, the true-peak catch stage, the
    latency-change fade, the ceiling (delayed by the latency), clamp and dither, then the meter and
    loudness feeds. Host blocks run in chunks of at most the prepared size.

    Threads: prepareDsp allocates (never concurrently with processing); processDsp, resetDsp and
    processBypassedDsp run on the audio thread and never allocate, lock or wait;
    getDspLatencySamples also runs on the message thread and only reads. */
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

    //==============================================================================
    /** The configuration step: turns Style, Lookahead and True Peak into window, delay and
        oversampling, re-sizes the envelopes, reports the latency and runs the latency-change
        fade. Runs before every chunk; real-time safe. */
    void updateConfiguration() noexcept;
    /** Sets the release of the three main envelopes from the Release parameter (automatic at its
        minimum) and the Style's factors. Real-time safe. */
    void updateRelease (const StyleSettings& settings) noexcept;
    /** Limits one chunk of at most maxBlockSize samples in place, on at most two channels. */
    void processChunk (juce::AudioBuffer<float>& chunk) noexcept;

    /** The latency that a True Peak index, window/delay and host rate give, in host samples. */
    int latencyFor (int oversamplingIndex, int delaySamples) const noexcept;

    /** Whether automatic release is on: Release at its minimum. */
    bool automaticReleaseOn() const noexcept;

    static constexpr int maxChannels = 2;
    /** The catch stage's fixed delay: the detector's 32 samples and the catch envelopes' 56. */
    static constexpr int catchDetectorDelay = TruePeakDetector::delaySamples;
    static constexpr int catchEnvelopeDelay = 56;
    static constexpr int catchLatency = catchDetectorDelay + catchEnvelopeDelay;
    static constexpr int unclippedRingLength = 256;

    // Automatic-release measure: smoothed reduction (dB), the current window's sum and count.
    float autoReleaseMeasureDb = 0.0f;
    double autoReleaseSum = 0.0;
    std::int64_t autoReleaseCount = 0;

    double engineSampleRate = 44100.0;
    int maxBlockSize = 512;

    std::unique_ptr<LimiterCore> core;

    // Chunk engine state
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> linkRamp;
    bool perChannelActive = false;
    float clipMix = 0.0f;
    bool clipRunning = false;
    SoftClipper softClipper;

    int appliedOversampling = -1;
    int appliedWindow = -1;
    int appliedDelay = -1;
    bool reconfigureRequested = false;
    bool adaaMode = true;
    bool clipFilterActive = false;
    int clipDelay = 0;
    float clipAllpassCoefficient = 0.0f;
    int clipCompensation = 0;

    std::array<std::vector<float>, maxChannels> clippedWork;
    std::array<std::vector<float>, maxChannels> unclippedWork;
    std::vector<float> clipMixWork;
    std::array<std::array<float, unclippedRingLength>, maxChannels> unclippedRing {};
    std::uint8_t unclippedIndex = 0;
    std::array<float, maxChannels> allpassIn {};
    std::array<float, maxChannels> allpassOut {};

    int fadeState = FadeState::running;
    float fadeGain = 1.0f;
    int muteCountdown = 0;

    MultiplicativeRamp gainRamp;
    MultiplicativeRamp ceilingRamp;

    std::vector<float> ceilingRing;
    int ceilingRingWrite = 0;
    int ceilingRingDelay = 0;

    std::vector<float> ceilingGain;
    std::vector<float> delayedCeilingGain;
    std::vector<float> inputPeak;
    std::vector<float> reductionDb;
    std::vector<float> fadeGainPerSample;

    /** Output level, clamp and dither, with its own juce::Random (reseeded by resetDsp). */
    Dither ditherUnit;

    /** Meter points for the meter screen: audio thread writes, message thread reads. */
    MeterFifo meterFifo;
    /** Meter feed state (audio thread). */
    MeterFeed meterFeed;

    /** The deepest gain reduction of the last chunk (dB, 0 or negative). */
    std::atomic<float> gainReductionDb { 0.0f };
    /** The deepest reduction since the screen last took it (exchange with 0). */
    std::atomic<float> gainReductionHoldDb { 0.0f };

    /** The output's EBU R128 meter; the editor reads its atomics. */
    LoudnessMeter loudnessMeter;

    /** Condenses a finished chunk into meter points (about 120 per second). Real-time safe. */
    void pushMeterPoint (const juce::AudioBuffer<float>& chunk, int numChannels, float shortTermLufs) noexcept;

private:
    // The soft clipper's per-channel previous input (its one-sample lag in the ADAA form).
    float clipperPreviousInput (int channel) const noexcept;
    void setClipperPreviousInput (int channel, float x) noexcept;
    void clearClipperInputs() noexcept;

    float fadeStep() const noexcept;
    float advanceFade() noexcept;
    void resetClipStage() noexcept;
    void updateAutomaticRelease (double reductionSumDb, std::int64_t count, int windowSamples) noexcept;

    template <typename ParameterType>
    ParameterType* cacheParameter (const char* id);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarvoProcessor)
};
} // namespace tarvo
