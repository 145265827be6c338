#pragma once

#include "framework/processor/ABCompare.h"
#include "framework/processor/DelayLine.h"
#include "framework/processor/FactoryPreset.h"
#include "framework/processor/LevelMatcher.h"
#include "framework/processor/LevelMeterSource.h"
#include "framework/processor/MillisecondClock.h"
#include "framework/processor/PresetManager.h"
#include "framework/processor/StateKeys.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <set>
#include <vector>

namespace varnel
{
/** The audio-processor base of every product on the framework.

    Owns the buses, the parameter tree with its undo manager, the framework's "bypass"
    parameter, presets, A/B slots, the output meter and the block processing around the
    product's DSP. The product is driven only through the virtual hooks below and pushes nothing
    back into the block path: its latency, too, is asked for.

    One class, in three files by concern: VarnelProcessor.cpp (construction, the host's
    questions, the parameter listener, undo batches, matched bypass), VarnelProcessorBlock.cpp
    (prepareToPlay, processBlock and everything on the block path: dry delay, Bypass and Delta
    crossfades, latency changes, de-click) and VarnelProcessorState.cpp (the state block and
    the interface scale kept in it).

    Threads: the listener side acts on the message thread only; processBlock runs on the
    host's audio thread and never allocates or locks while blocks stay within the prepared size.

    The parameter tree is built without an undo manager on purpose: JUCE's tree would otherwise
    record every flushed change (host automation included) and clear the history on a state
    load. Undo records are made by the gesture listener below, through `undoManager`.
*/
class VarnelProcessor : public juce::AudioProcessor, public juce::AudioProcessorListener
{
public:
    /** Bus flags that a product passes to the base. */
    struct BusOptions
    {
        bool sidechain = false;    ///< adds a disabled stereo input bus "Sidechain"
        bool monoToStereo = false; ///< also accepts mono in with stereo out
    };

    using ParameterList = std::vector<std::unique_ptr<juce::RangedAudioParameter>>;

    VarnelProcessor (ParameterList productParameters, const juce::String& productShortName,
                     std::vector<FactoryPreset> factoryPresets);
    VarnelProcessor (ParameterList productParameters, const juce::String& productShortName,
                     std::vector<FactoryPreset> factoryPresets, BusOptions options);
    ~VarnelProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    void reset() override;
    juce::AudioProcessorParameter* getBypassParameter() const override { return bypassParameter; }
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    /** The product's loudness meter, for products that have one; the framework never calls it. */
    virtual void* getLoudnessMeter() { return nullptr; }
    /** Sizes the product's DSP. Called from prepareToPlay, before resetDsp. */
    virtual void prepareDsp (double sampleRate, int maximumBlockSize) = 0;
    /** Processes the main bus in place; sidechain is null when there is none. Audio thread. */
    virtual void processDsp (juce::AudioBuffer<float>& buffer, juce::AudioBuffer<float>* sidechain) = 0;
    /** Clears the product's signal state. */
    virtual void resetDsp() {}
    /** Fills a dry reference for the dry path to blend towards; false when the product has none. */
    virtual bool renderDryReference (juce::AudioBuffer<float>& reference, int numChannels, int numSamples);
    /** Runs instead of processDsp while fully bypassed; the audio is left to the framework. */
    virtual void processBypassedDsp (juce::AudioBuffer<float>& buffer) {}
    /** Adapts a state stored with an older layout; called once per version below the current. */
    virtual void migrateState (juce::ValueTree& state, int storedVersion) {}
    /** The latency the current settings imply, in samples at the host rate; -1 for none. Asked on
        the audio thread and, after a parameter change, on the message thread: answer without side
        effects. */
    virtual int getDspLatencySamples() { return -1; }
    /** The latency of the processing in force, in samples at the host rate; -1 for none. Asked
        right after every prepareDsp and processDsp call: the dry delay follows it, and the host is
        told it unless the settings already imply another. A product that applies new settings behind a fade answers the latency it still
        runs at until the change is applied; by default the settings' latency. */
    virtual int getAppliedDspLatencySamples() { return getDspLatencySamples(); }

    //==============================================================================
    /** Engages the matched bypass (Bypass on with level match forced on) or, when it is engaged,
        restores Bypass and level match; one undo step. Returns the new matchedBypassOn. Message
        thread. */
    bool toggleMatchedBypass();

    //==============================================================================
    /** The editor's scale factor stored in the state ("uiScale"); 1 when absent or not a
        usable number. Not clamped: the editor shell clamps. Message thread. */
    float getUiScale() const;
    /** Stores the editor's scale factor in the state, without undo; non-finite values are ignored. */
    void setUiScale (float scale);

    /** The stored state versions below this are migrated as if they were this old, so a
        damaged version number can't make the host's thread loop for ever. */
    static constexpr int oldestMigratedVersion = -64;
    /** State blocks larger than this are not ours and are ignored. */
    static constexpr int maximumStateBytes = 16 * 1024 * 1024;

    /** Makes the gesture-wrapped changes that follow (a preset load, an A/B switch) one undo
        transaction with the given name, until endUndoBatch. Message thread; ignored elsewhere. */
    void beginUndoBatch (const juce::String& transactionName);
    /** Ends the batch that beginUndoBatch started. */
    void endUndoBatch();

    //==============================================================================
    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;

    //==============================================================================
    static constexpr int undoUnitsToKeep = 30000;
    static constexpr int undoMinimumTransactions = 30;

    juce::UndoManager undoManager { undoUnitsToKeep, undoMinimumTransactions };
    std::set<int> gestureParameters;
    juce::AudioProcessorValueTreeState parameters;
    juce::AudioParameterBool* bypassParameter = nullptr;
    const bool monoToStereo;
    PresetManager presetManager;
    ABCompare abCompare;
    LevelMeterSource outputMeter;

    //==============================================================================
    // Block processing. Glossary: `bypassRamp` is the wet gain of the Bypass crossfade (1 fully
    // processed, 0 fully bypassed); `muteHoldSamples` holds that gain at 0 after a reset during a
    // Bypass ramp; the latency watch covers a latency that grows just after such a reset with a
    // short fade to 0 (`latencyFade*`) and a further hold (`pendingMuteHold`);
    // `samplesSinceReset` and `dryBlendStart` time the blend towards the product's dry reference;
    // `lastOutput`, `lastBlockTime` and `expectedHostPosition` describe the end of the last block.

    /** Ring length of the dry delay per channel; the dry delay never exceeds half of it. */
    static constexpr int dryRingLength = 131072;
    static constexpr int maxDryDelay = 65536;
    static constexpr int maxSamplesSinceReset = 1 << 30;

protected:
    juce::AudioBuffer<float> dryBuffer;     ///< the latency-aligned dry block
    juce::AudioBuffer<float> dryReference;  ///< the product's dry reference, when it renders one
    juce::AudioBuffer<float> sidechainCopy; ///< the sidechain, copied before a mono-to-stereo copy
    DelayLine dryDelay;
    int dryCrossfadeLength = 441; ///< samples of a dry-delay crossfade (10 ms)
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> bypassRamp { 0.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> deltaRamp { 0.0f };

public:
    /** Delta listening (processed minus dry); written by the interface, read once per block. */
    std::atomic<bool> deltaOn { false };
    LevelMatcher levelMatcher;
    /** Level match switched on; written by the interface with exchanges, read once per block. */
    std::atomic<bool> levelMatchOn { false };
    /** The level matcher's published gain in dB. */
    std::atomic<float>& levelMatchGainDb = levelMatcher.gainDb;
    /** The matched bypass is engaged. Message thread only. */
    bool matchedBypassOn = false;
    /** `levelMatchOn` from before the matched bypass engaged. Message thread only. */
    bool savedLevelMatch = false;

protected:
    int currentLatency = 0; ///< the product's applied latency, as last asked for

    /** True in the first processed block after a prepare, a reset request, a transport gap or a
        stretch of full bypass, while processDsp runs: the product's smoothers jump to their
        targets then. Audio thread. */
    bool isFirstBlockAfterReset() const noexcept { return justReset; }

private:
    bool justReset = true;

protected:
    std::atomic<bool> resetRequested { false };
    int samplesSinceReset = maxSamplesSinceReset;
    int dryBlendStart = 0;
    bool resyncBypassRamp = true;
    int muteHoldSamples = 0;
    bool latencyWatchOpen = false;
    int latencyWatchElapsed = 0;
    int latencyFadeRemaining = 0;
    int latencyFadeLength = 0;
    int pendingMuteHold = 0;
    float latencyFadeStartGain = 0.0f;
    int declickLength = 308;
    int declickPosition = 308; ///< equals declickLength while no de-click runs
    bool declickPending = false;
    float lastOutput[2] {};
    float declickOffset[2] {};
    juce::uint32 lastBlockTime = 0; ///< tick count at the end of the last block; 0: none yet
    double sampleRate = 44100.0;
    juce::int64 expectedHostPosition = -1; ///< where the next block should start; -1: unknown
    std::atomic<bool> prepared { false };
    std::atomic<bool> preparing { false };
    /** The latency the host was last told; JUCE's own copy is a plain int written from two threads. */
    std::atomic<int> hostLatency { 0 };

public:
    /** Tick source for transport gaps and de-click; tests install a stepped one before processing. */
    MillisecondClock millisecondClock;

private:
    static BusesProperties buildBuses (BusOptions options);
    static ParameterList addBypassParameter (ParameterList list);
    void reportLatencyToHost (int latencySamples);
    bool isBypassOn() const noexcept;

    // The state block (VarnelProcessorState.cpp).
    std::vector<juce::RangedAudioParameter*> rangedParameters() const;
    void prepareLoadedState (juce::ValueTree& loaded);
    void adoptLoadedState (juce::ValueTree& loaded);

    // The block path (VarnelProcessorBlock.cpp), in the order processBlock runs it.
    void takeResetRequest (juce::uint32 now) noexcept;
    juce::int64 readHostPosition() const noexcept;
    void takeTransportGap (juce::uint32 now, juce::int64 hostPosition, bool bypassOn) noexcept;
    void restartAfterReset (bool resyncBypass) noexcept;
    juce::AudioBuffer<float>* prepareInputs (juce::AudioBuffer<float>& buffer, juce::AudioBuffer<float>& main,
                                             juce::AudioBuffer<float>& sidechainView) noexcept;
    void runDryDelay (const juce::AudioBuffer<float>& main, int count, int numSamples) noexcept;
    void updateBypassRamp (bool bypassOn) noexcept;
    void processWet (juce::AudioBuffer<float>& main, juce::AudioBuffer<float>* sidechain, int count, int numSamples,
                     bool bypassOn) noexcept;
    void openLatencyWatch() noexcept;
    void adoptDspLatency (int latencySamples);
    void coverLatencyChange (bool watchOpenedNow) noexcept;
    void blendDryReference (int count, int numSamples) noexcept;
    void crossfadeWithDry (juce::AudioBuffer<float>& main, int count, int numSamples, bool bypassOn) noexcept;
    float nextWetGain (bool bypassOn) noexcept;
    void advanceLatencyWatch (int numSamples) noexcept;
    void processBypassed (juce::AudioBuffer<float>& main, int count) noexcept;
    void applyDelta (juce::AudioBuffer<float>& main, int count, int numSamples) noexcept;
    void applyDeclick (juce::AudioBuffer<float>& main, int numChannels, int numSamples) noexcept;
    void finishBlock (const juce::AudioBuffer<float>& main, int numChannels, int numSamples,
                      juce::int64 hostPosition) noexcept;
    void resetDryDelay() noexcept;
    void jumpDryDelay (int latencySamples) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VarnelProcessor)
};
} // namespace varnel
