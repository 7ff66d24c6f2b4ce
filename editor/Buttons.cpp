/*
 * Lets Space press a text button and presents a lit-or-unlit button to screen readers as a radio
 * button or a toggle. Space and both accessibility actions go through triggerClick, so the owner's
 * click code runs and decides the lit state, which the handler only reads.
 */
#include "Buttons.h"

bool PressButton::keyPressed (const juce::KeyPress& key)
{
    // A disabled button falls through to the base class, as does every other key, Return included.
    if (isEnabled() && key.isKeyCode (juce::KeyPress::spaceKey))
    {
        triggerClick();
        return true;
    }

    return TextButton::keyPressed (key);
}

namespace
{
class StateButtonAccessibilityHandler : public juce::AccessibilityHandler
{
public:
    // The role is chosen once, here: changing kind later does not alter a handler that already
    // exists.
    explicit StateButtonAccessibilityHandler (StateButton& buttonToWrap)
        : AccessibilityHandler (buttonToWrap,
                                buttonToWrap.kind == StateButton::Kind::option
                                    ? juce::AccessibilityRole::radioButton
                                    : juce::AccessibilityRole::toggleButton,
                                pressActions (buttonToWrap)),
          button (buttonToWrap)
    {
    }

    juce::AccessibleState getCurrentState() const override
    {
        // Checkable is reported even when unlit, so the unlit state can be announced as unchecked.
        const auto state = AccessibilityHandler::getCurrentState().withCheckable();
        return button.getToggleState() ? state.withChecked() : state;
    }

    juce::String getTitle() const override
    {
        // An explicit title wins: a button showing "A" but titled "Memory A" is read as "Memory
        // A".
        const auto title = AccessibilityHandler::getTitle();
        return title.isNotEmpty() ? title : button.getButtonText();
    }

private:
    // A screen reader's toggle is a press too: the click action decides what becomes lit.
    static juce::AccessibilityActions pressActions (StateButton& button)
    {
        const auto press = [&button] { button.triggerClick(); };
        return juce::AccessibilityActions()
            .addAction (juce::AccessibilityActionType::press, press)
            .addAction (juce::AccessibilityActionType::toggle, press);
    }

    StateButton& button;
};
} // namespace

std::unique_ptr<juce::AccessibilityHandler> StateButton::createAccessibilityHandler()
{
    return std::make_unique<StateButtonAccessibilityHandler> (*this);
}
