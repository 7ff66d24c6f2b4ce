#pragma once

#include "ControlGroup.h"
#include "FocusOrder.h"
#include "Knob.h"
#include "agreement/EULA.h"
#include "controls/Buttons.h"
#include "looks/ButtonLooks.h"
#include "looks/SliderLooks.h"
#include "processor/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

// The plug-in's window: the Effect knob with its Expand/Compress captions, Attack and Release, the tone
// strip, the memory slots A/B/C, Reset and Bypass, and the agreement panel over everything until it
// has been accepted. Every control can be reached with Tab and worked from the keyboard, and tells screen
// readers its name, role, value and state.
class PluginEditor : public juce::AudioProcessorEditor, public juce::Slider::Listener, public juce::Timer
{
public:
    explicit PluginEditor (PluginProcessor& processorToEdit);
    ~PluginEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void paintOverChildren (juce::Graphics& g) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void timerCallback() override;

    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void mouseDown (const juce::MouseEvent& event) override;
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    std::unique_ptr<juce::ComponentTraverser> createFocusTraverser() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    void setToneMode (int index);
    void selectMemorySlot (int slot);
    void resetControls();
    void toggleBypass();

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    PluginProcessor& pluginProcessor;

    // The looks come first so that they outlive every component that uses them.
    GiantSliderLookAndFeel giantSliderLook;
    TinySliderLookAndFeel tinySliderLook;
    LeftModeButtonLookAndFeel leftModeButtonLook;
    ModeButtonLookAndFeel modeButtonLook;
    RightModeButtonLookAndFeel rightModeButtonLook;
    BypassButtonLookAndFeel bypassButtonLook;

    EULA agreementPanel;
    std::array<StateButton, 3> memoryButtons;
    PressButton resetButton;
    StateButton bypassButton{StateButton::Kind::onOff};
    ControlGroup toneStrip{"Tone"};
    std::array<StateButton, 7> toneButtons;
    juce::Label effectLabel, expandLabel, compressLabel, attackLabel, releaseLabel, toneLabel;

    std::unique_ptr<Knob> effectSlider, attackSlider, releaseSlider;
    std::unique_ptr<juce::Slider> toneSlider;
    std::unique_ptr<SliderAttachment> effectAttachment, attackAttachment, releaseAttachment, toneAttachment;

    // True once the keyboard has moved the focus, until the next mouse click: the outline shows then only.
    bool showsKeyboardFocus = false;
    juce::Component::SafePointer<juce::Component> outlinedControl;

private:
    // The constructor's steps, in the order it takes them.
    void addCaptions();
    void addKnobs();
    void addToneStrip();
    void attachParameters();
    void addBypassAndReset();
    void addMemoryButtons();
    void showAgreementUntilAccepted();
    void takeKeyboardFocusFromTheWindow();

    // The stops in Tab order (the lit tone standing for the strip), or in reading order for screen
    // readers (the strip as a group).
    std::vector<FocusOrder::Stop> focusStops (bool forKeyboard);
    void stepTone (int direction);
    void showKeyboardFocus (bool shown);
    // Repaints when the control that should carry the focus outline is no longer the one that does.
    void updateFocusOutline();
    void updateToneButtons();
    void updateMemoryButtons();
    void updateEffectSideLabels();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
};
