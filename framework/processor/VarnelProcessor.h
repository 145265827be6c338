#pragma once

#include "framework/processor/ABCompare.h"
#include "framework/processor/FactoryPreset.h"
#include "framework/processor/LevelMeterSource.h"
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
    product's DSP. The product is driven only through the virtual hooks below.

    Threads: the listener side acts on the message thread only; processBlock runs on the
    host's audio thread and never allocates or locks while blocks stay within the prepared size.

    The parameter tree is built without an undo manager on purpose: JUCE's tree would otherwise
    record every flushed change (host automation included) and clear the history on a state
    load. Undo records are made by the gesture listener below, through `undoManager`.
*/
class VarnelProcessor : public juce::AudioProcessor,
                        public juce::AudioProcessorListener
{
public:
    /** Bus flags that a product passes to the base. */
    struct BusOptions
    {
        bool sidechain = false;     ///< adds a disabled stereo input bus "Sidechain"
        bool monoToStereo = false;  ///< also accepts mono in with stereo out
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
    /** The latency the current settings imply, in samples at the host rate; -1 for none. */
    virtual int getDspLatencySamples() { return -1; }

    //==============================================================================
    /** The product reports a new latency of its processing. */
    void setDspLatency (int latencySamples);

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

    std::atomic<bool> deltaOn { false };
    std::atomic<bool> levelMatchOn { false };
    std::atomic<float> levelMatchGainDb { 0.0f };
    bool matchedBypassOn = false;
    bool justReset = true;

protected:
    std::atomic<bool> resetRequested { false };
    std::atomic<int> currentLatency { 0 };
    double sampleRate = 44100.0;
    std::atomic<bool> prepared { false };
    std::atomic<bool> preparing { false };

private:
    void prepareLoadedState (juce::ValueTree& loaded);
    void adoptLoadedState (const juce::ValueTree& loaded);

    static BusesProperties buildBuses (BusOptions options);
    static ParameterList addBypassParameter (ParameterList list);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VarnelProcessor)
};
} // namespace varnel
