#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A text button that Space presses as well as Return, as on every other button a keyboard user meets.
class PressButton : public juce::TextButton
{
public:
    using juce::TextButton::TextButton;

    bool keyPressed (const juce::KeyPress& key) override;
};

// A button whose lit state means something: one option among several (a tone, a memory slot: read as a
// radio button, checked when lit) or a switch (Bypass: read as a toggle). Whichever way it is pressed
// (mouse, key, a screen reader's invoke or toggle), its click action runs and the owner sets whether it is
// lit; the button never flips itself.
class StateButton : public PressButton
{
public:
    enum class Kind
    {
        option,
        onOff
    };

    explicit StateButton (Kind kindOfState = Kind::option) : kind (kindOfState) {}

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    Kind kind;
};
