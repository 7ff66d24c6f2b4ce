#pragma once

#include "agreement/EULA.h"
#include "looks/ButtonLooks.h"
#include "looks/SliderLooks.h"
#include "processor/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

// The plug-in's window: the Effect knob with its Expand/Compress captions, Attack and Release, the tone
// strip, the memory slots A/B/C, Reset and Bypass, and the agreement panel over everything until it
// has been accepted.
class PluginEditor : public juce::AudioProcessorEditor, public juce::Slider::Listener, public juce::Timer
{
public:
    explicit PluginEditor (PluginProcessor& processorToEdit);
    ~PluginEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void sliderValueChanged (juce::Slider* slider) override;
    void timerCallback() override;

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
    std::array<juce::TextButton, 3> memoryButtons;
    juce::TextButton resetButton;
    juce::TextButton bypassButton;
    std::array<juce::TextButton, 7> toneButtons;
    juce::Label effectLabel, expandLabel, compressLabel, attackLabel, releaseLabel, toneLabel;

    std::unique_ptr<juce::Slider> effectSlider, attackSlider, releaseSlider, toneSlider;
    std::unique_ptr<SliderAttachment> effectAttachment, attackAttachment, releaseAttachment, toneAttachment;

private:
    void updateToneButtons();
    void updateMemoryButtons();
    void updateEffectSideLabels();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
};
