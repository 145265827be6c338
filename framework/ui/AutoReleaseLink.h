#pragma once

#include "framework/ui/Knob.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace varnel
{
/** Ties a release-time knob to a boolean automatic-release parameter: the release at its minimum
    means automatic release, and the knob then reads "Auto".

    Only the knob's own writes switch automatic release (inside the knob's gesture, so the switch
    and the release are one undo step); host automation of the release repaints the knob but
    switches nothing. The link doesn't own the knob; destroy the link first. Message thread.
*/
class AutoReleaseLink
{
public:
    /** Stores the parameters, listens to both and replaces the knob's onChange and textOverride.
        `knob` must be the one bound to `release`. The attachments only listen, so `undoManager`
        never records anything through them. */
    AutoReleaseLink (Knob& knob, juce::RangedAudioParameter& release, juce::AudioParameterBool& autoRelease,
                     juce::UndoManager* undoManager);

private:
    void releaseWritten();
    void setAutoRelease (bool on);

    juce::RangedAudioParameter& release;
    juce::AudioParameterBool& autoRelease;
    juce::ParameterAttachment autoReleaseAttachment;
    juce::ParameterAttachment releaseAttachment;

    JUCE_DECLARE_NON_COPYABLE (AutoReleaseLink)
};
} // namespace varnel
