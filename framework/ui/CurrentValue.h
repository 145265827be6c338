#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace varnel
{
/** The parameter's value now, in plain units. Widgets take their first value from here rather
    than from ParameterAttachment::sendInitialUpdate alone: that answers only later, through a
    posted message, when the editor is built off the message thread (a VST3 host on Linux builds
    the view on its own thread while the plug-in runs its message loop on another), and the
    widget would open showing a wrong value and then sweep to the right one. Any thread. */
inline float currentPlainValue (const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1 (parameter.getValue());
}
} // namespace varnel
