/*
 * Turns key presses and screen reader requests on a rotary slider into complete gestures. Both
 * paths end in setValueAsGesture, which drops a value already held and otherwise wraps the change
 * in drag start and drag end. The accessibility handler reads the knob live and passes its text
 * through the optional valueText and valueMeaning callbacks.
 */
#include "Knob.h"

void setValueAsGesture (juce::Slider& slider, double value)
{
    // Clamped before comparing, so a request beyond an end already reached opens no gesture: with
    // a range of 0 to 10 and the slider at 10, asking for 12 returns here.
    if (juce::jlimit (slider.getMinimum(), slider.getMaximum(), value) == slider.getValue())
        return;

    // The scope sends drag start now and drag end on return. The synchronous notification keeps
    // the change between them; an asynchronous one would arrive after the gesture had closed.
    const juce::Slider::ScopedDragNotification gesture (slider);
    slider.setValue (value, juce::sendNotificationSync);
}

namespace
{
class KnobAccessibilityHandler : public juce::AccessibilityHandler
{
public:
    explicit KnobAccessibilityHandler (Knob& knobToWrap)
        : AccessibilityHandler (knobToWrap, juce::AccessibilityRole::slider, {},
                                {std::make_unique<Value> (knobToWrap)}),
          knob (knobToWrap)
    {
    }

    juce::String getDescription() const override
    {
        return knob.valueMeaning ? knob.valueMeaning (knob.getTextFromValue (knob.getValue()))
                                 : AccessibilityHandler::getDescription();
    }

private:
    class Value : public juce::AccessibilityValueInterface
    {
    public:
        explicit Value (Knob& knobToRead) : knob (knobToRead) {}

        bool isReadOnly() const override { return false; }
        double getCurrentValue() const override { return knob.getValue(); }
        void setValue (double newValue) override { setValueAsGesture (knob, newValue); }

        juce::String getCurrentValueAsString() const override
        {
            const auto hostText = knob.getTextFromValue (knob.getValue());
            return knob.valueText ? knob.valueText (hostText) : hostText;
        }

        void setValueAsString (const juce::String& text) override { setValue (knob.getValueFromText (text)); }

        AccessibleValueRange getRange() const override
        {
            return {{knob.getMinimum(), knob.getMaximum()}, knob.getInterval()};
        }

    private:
        Knob& knob;
    };

    Knob& knob;
};
} // namespace

Knob::Knob() : juce::Slider (juce::Slider::Rotary, juce::Slider::TextBoxBelow)
{
    setWantsKeyboardFocus (true);
}

bool Knob::keyPressed (const juce::KeyPress& key)
{
    // Keys with a modifier are left to the parent, which is how Shift+Tab reaches the editor.
    if (key.getModifiers().isAnyModifierKeyDown())
        return false;

    // A continuous range has interval 0 and would not move, so a hundredth of its length serves:
    // 0.5 for a range of 0 to 50.
    const auto step = getInterval() > 0.0 ? getInterval() : getRange().getLength() / 100.0;
    const auto page = largeStep > 0.0 ? largeStep : step;
    const auto value = getValue();

    const std::pair<int, double> moves[] = {
        {juce::KeyPress::upKey, value + step},     {juce::KeyPress::rightKey, value + step},
        {juce::KeyPress::downKey, value - step},   {juce::KeyPress::leftKey, value - step},
        {juce::KeyPress::pageUpKey, value + page}, {juce::KeyPress::pageDownKey, value - page},
        {juce::KeyPress::homeKey, getMinimum()},   {juce::KeyPress::endKey, getMaximum()},
    };

    for (const auto& [keyCode, target] : moves)
    {
        if (key.isKeyCode (keyCode))
        {
            // At an end the key changes nothing but still counts as used, so it does not travel on
            // to the parent.
            setValueAsGesture (*this, juce::jlimit (getMinimum(), getMaximum(), target));
            return true;
        }
    }

    return false;
}

std::unique_ptr<juce::AccessibilityHandler> Knob::createAccessibilityHandler()
{
    return std::make_unique<KnobAccessibilityHandler> (*this);
}
