#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace halvex::test
{
/** A synthetic mouse event on `component` at `position` (its local coordinates), for calling a
    component's mouse handlers directly: `downAt` is where the press that began it happened (a
    drag's start), `clicks` the click count it carries, `dragged` whether the mouse moved since. */
inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                                      juce::ModifierKeys modifiers, juce::Point<float> downAt, int clicks = 1,
                                      bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, downAt, now, clicks,
                             dragged);
}

/** A synthetic single-click event that was pressed where it is. */
inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                                      juce::ModifierKeys modifiers = {})
{
    return mouseEventAt (component, position, modifiers, position);
}

/** Presses the left button at `down` and releases it at `up` on `component`, through its handlers. */
inline void clickThroughHandlers (juce::Component& component, juce::Point<float> down, juce::Point<float> up,
                                  juce::ModifierKeys extraModifiers = {})
{
    const auto held = extraModifiers.withFlags (juce::ModifierKeys::leftButtonModifier);
    component.mouseDown (mouseEventAt (component, down, held));
    component.mouseUp (mouseEventAt (component, up, held)); // JUCE's mouse-up carries the released button
}

/** Feeds a mouse event to a window's peer as the windowing system would: it reaches whatever
    component lies under `positionInPeer`, through transforms and mouse listeners. Each event is
    stamped a second after the last one, so two presses never make a double-click. */
inline void sendToPeer (juce::ComponentPeer& peer, juce::Point<float> positionInPeer, juce::ModifierKeys modifiers = {})
{
    static juce::int64 lastTime = 0;
    lastTime = juce::jmax (lastTime + 1000, juce::Time::currentTimeMillis());
    peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, positionInPeer, modifiers,
                           juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                           lastTime);
}
} // namespace halvex::test
