#include "Buttons.h"

bool PressButton::keyPressed (const juce::KeyPress& key)
{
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
    explicit StateButtonAccessibilityHandler (StateButton& buttonToWrap)
        : AccessibilityHandler (buttonToWrap,
                                buttonToWrap.kind == StateButton::Kind::option
                                    ? juce::AccessibilityRole::radioButton
                                    : juce::AccessibilityRole::toggleButton,
                                pressActions (buttonToWrap), {std::make_unique<LitValue> (buttonToWrap)}),
          button (buttonToWrap)
    {
    }

    juce::AccessibleState getCurrentState() const override
    {
        const auto state = AccessibilityHandler::getCurrentState().withCheckable();
        return button.getToggleState() ? state.withChecked() : state;
    }

    juce::String getTitle() const override
    {
        const auto title = AccessibilityHandler::getTitle();
        return title.isNotEmpty() ? title : button.getButtonText();
    }

private:
    // "On" or "Off", as the framework's own toggle buttons read: a change of it is what raises the
    // value-changed event, so a screen reader on the button hears when the host or a recall relights it.
    class LitValue : public juce::AccessibilityTextValueInterface
    {
    public:
        explicit LitValue (StateButton& buttonToRead) : button (buttonToRead) {}

        bool isReadOnly() const override { return true; }
        juce::String getCurrentValueAsString() const override
        {
            return button.getToggleState() ? "On" : "Off";
        }
        void setValueAsString (const juce::String&) override {}

    private:
        StateButton& button;
    };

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
