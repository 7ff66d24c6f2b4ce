#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Related controls under one title in the accessibility tree (the tone strip): a screen reader names the
// group on entering it. It paints nothing, and mouse clicks pass through it to its members or to what lies
// beneath.
class ControlGroup : public juce::Component
{
public:
    explicit ControlGroup (const juce::String& title)
    {
        setTitle (title);
        setFocusContainerType (FocusContainerType::focusContainer);
        setInterceptsMouseClicks (false, true);
    }

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::group);
    }
};
