#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Sets a slider's value as one user gesture (begin, change, end), so that the host records it as
// automation and can undo it as one step. A value the slider already holds changes nothing and tells
// nobody. Listeners hear of the change before this returns.
void setValueAsGesture (juce::Slider& slider, double value);

// A rotary knob that works from the keyboard and speaks to screen readers. Up/Right and Down/Left move one
// step, Page Up and Page Down the large step, Home and End go to the ends; each key is one gesture. A
// screen reader reads the title, the value as valueText gives it and the meaning as the description, and
// sets the value through the same gesture.
class Knob : public juce::Slider
{
public:
    Knob();

    bool keyPressed (const juce::KeyPress& key) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    // The value as a screen reader says it, from the value's text as the host shows it; that text alone when
    // unset.
    std::function<juce::String (const juce::String& hostText)> valueText;
    // What the value means, read as the knob's description; the component's description when unset.
    std::function<juce::String (const juce::String& hostText)> valueMeaning;
    // Moved by Page Up and Page Down; one step of the range when unset.
    double largeStep = 0.0;
};
