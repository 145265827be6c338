/*
 * Turns the processor's parameters into a value tree and back. Values are stored in plain units
 * and converted to normalised ones on the way in, where each change passes a threshold test before
 * it reaches the host as a gesture. Capture and apply both finish with a step that keeps the
 * release time and its automatic switch in agreement.
 */
#include "framework/processor/Snapshot.h"

#include "framework/processor/StateKeys.h"

#include <cmath>

namespace varnel
{
namespace
{

    bool isBypass (const juce::RangedAudioParameter& parameter) { return parameter.paramID == bypassParameterId; }

    void moveToTargetIfChanged (juce::RangedAudioParameter& parameter, float target)
    {
        // Skipping near-equal values spares the host empty gestures, so reapplying the current
        // settings changes nothing.
        if (std::abs (target - parameter.getValue()) >= applyThreshold)
            setWithGesture (parameter, target);
    }
} // namespace

double readPlainValue (const juce::var& stored)
{
    double value = 0.0;

    if (stored.isString())
    {
        // JUCE's own parse reads "nan", "inf" and 1e999 as non-finite numbers.
        value = stored.toString().getDoubleValue();
    }
    else if (stored.isDouble() || stored.isInt() || stored.isInt64() || stored.isBool())
    {
        // A bool becomes 1 or 0; a type outside these branches, such as a missing value, leaves
        // the initial 0.
        value = static_cast<double> (stored);
    }

    return std::isfinite (value) ? value : 0.0;
}

void setWithGesture (juce::RangedAudioParameter& parameter, float normalisedValue)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalisedValue);
    parameter.endChangeGesture();
}

juce::ValueTree captureSnapshot (juce::AudioProcessorValueTreeState& parameters)
{
    juce::ValueTree snapshot (keys::snapshot);

    for (auto* p : parameters.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (ranged == nullptr || isBypass (*ranged))
            continue;

        juce::ValueTree child (keys::param);
        child.setProperty (keys::id, ranged->paramID, nullptr);
        child.setProperty (keys::value, static_cast<double> (ranged->convertFrom0to1 (ranged->getValue())), nullptr);
        snapshot.appendChild (child, nullptr);
    }

    auto* release = parameters.getParameter (releaseParameterId);
    // The release position decides the stored switch, whatever the switch itself says: a
    // normalised release of 0.00005 stores 1, while 0.3 stores 0.
    if (release != nullptr && parameters.getParameter (autoReleaseParameterId) != nullptr)
    {
        const double autoReleaseValue = release->getValue() <= autoReleaseThreshold ? 1.0 : 0.0;
        for (auto child : snapshot)
            if (child.getProperty (keys::id).toString() == autoReleaseParameterId)
                child.setProperty (keys::value, autoReleaseValue, nullptr);
    }

    return snapshot;
}

void applySnapshot (juce::AudioProcessorValueTreeState& parameters, const juce::ValueTree& snapshot)
{
    for (const auto& child : snapshot)
    {
        // An entry without a value names no setting (the edited marker ignores it too); reading
        // it as 0 would move the parameter to an arbitrary place.
        auto* parameter = parameters.getParameter (child.getProperty (keys::id).toString());
        if (parameter == nullptr || isBypass (*parameter) || ! child.hasProperty (keys::value))
            continue;

        const auto plain = static_cast<float> (readPlainValue (child.getProperty (keys::value)));
        moveToTargetIfChanged (*parameter, parameter->convertTo0to1 (plain));
    }

    auto* autoRelease = parameters.getParameter (autoReleaseParameterId);
    auto* release = parameters.getParameter (releaseParameterId);
    // Runs after the loop because the order of the entries is not fixed. With the switch on and
    // release at 0.4, release moves to its minimum; this holds even when the snapshot names
    // neither parameter.
    if (autoRelease != nullptr && release != nullptr && autoRelease->getValue() >= 0.5f
        && release->getValue() > autoReleaseThreshold)
    {
        moveToTargetIfChanged (*release, release->convertTo0to1 (release->convertFrom0to1 (0.0f)));
    }
}

void resetToDefaults (juce::AudioProcessorValueTreeState& parameters)
{
    for (auto* p : parameters.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (ranged == nullptr || isBypass (*ranged))
            continue;

        // The round trip through plain units snaps the default to a legal step. With a range of 0
        // to 10 in steps of 0.5, a default of 0.52 becomes 5.2, then 5.0, and the target is 0.5.
        const auto target = ranged->convertTo0to1 (ranged->convertFrom0to1 (ranged->getDefaultValue()));
        moveToTargetIfChanged (*ranged, target);
    }
}
} // namespace varnel
