#pragma once

#include "framework/ui/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace varnel
{
class VarnelProcessor;

/** The strip across the top of every editor. For now an empty area of the bar's size that carries
    the hooks the editor shell and the product editor install; it paints nothing. Message thread only. */
class HeaderBar : public juce::Component
{
public:
    HeaderBar (VarnelProcessor& processor, const juce::String& productName);

    /** Set by the editor shell; called with the interface scale chosen in the settings menu. */
    std::function<void (float)> onInterfaceScale;
    /** Optional, set by the product editor; adds its own entries to the settings menu. */
    std::function<void (juce::PopupMenu&)> settingsMenuExtras;
    /** Set by the editor shell; called with the skin chosen in the settings menu. */
    std::function<void (Skin)> onSkinChosen;

private:
    VarnelProcessor& processor;
    juce::String productName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderBar)
};
} // namespace varnel
