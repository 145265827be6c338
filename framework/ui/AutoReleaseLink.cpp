#include "framework/ui/AutoReleaseLink.h"

#include "framework/processor/Snapshot.h"

namespace varnel
{
AutoReleaseLink::AutoReleaseLink (Knob& knob, juce::RangedAudioParameter& releaseParameter,
                                  juce::AudioParameterBool& autoReleaseParameter, juce::UndoManager* undoManager)
    : release (releaseParameter), autoRelease (autoReleaseParameter),
      autoReleaseAttachment (
          autoRelease, [&knob] (float) { knob.repaint(); }, undoManager),
      releaseAttachment (
          release, [&knob] (float) { knob.repaint(); }, undoManager)
{
    knob.onChange = [this] { releaseWritten(); };
    knob.textOverride = [this]
    { return release.getValue() <= autoReleaseThreshold ? juce::String ("Auto") : juce::String(); };
}

void AutoReleaseLink::releaseWritten()
{
    const bool atMinimum = release.getValue() <= autoReleaseThreshold;
    if (atMinimum != autoRelease.get())
        setAutoRelease (atMinimum);
}

void AutoReleaseLink::setAutoRelease (bool on)
{
    // Written on the parameter itself, inside the knob's open gesture: the processor records it in
    // the knob's undo transaction rather than opening one of its own.
    autoRelease.beginChangeGesture();
    autoRelease.setValueNotifyingHost (on ? 1.0f : 0.0f);
    autoRelease.endChangeGesture();
}
} // namespace varnel
