#include "framework/ui/PressHandler.h"

namespace varnel
{
namespace
{
    class PressHandler : public juce::AccessibilityHandler
    {
    public:
        PressHandler (juce::Component& component, juce::AccessibilityRole role, std::function<void()> press,
                      std::function<juce::AccessibleState()> stateSource)
            : juce::AccessibilityHandler (component, role,
                                          juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press,
                                                                                  std::move (press))),
              state (std::move (stateSource))
        {}

        juce::AccessibleState getCurrentState() const override
        {
            return state ? state() : juce::AccessibilityHandler::getCurrentState();
        }

    private:
        std::function<juce::AccessibleState()> state;
    };
} // namespace

std::unique_ptr<juce::AccessibilityHandler> pressHandler (juce::Component& component, juce::AccessibilityRole role,
                                                          std::function<void()> press,
                                                          std::function<juce::AccessibleState()> state)
{
    return std::make_unique<PressHandler> (component, role, std::move (press), std::move (state));
}
} // namespace varnel
