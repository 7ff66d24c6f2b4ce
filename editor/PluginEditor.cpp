/*
 * Builds the plug-in window and keeps its controls, the processor's parameters and the memory
 * slots in step. Sliders are tied to parameters by attachments; the tone buttons work through a
 * hidden slider, whose change callback relights them whether the change came from a press, the
 * host or a recalled slot. Bypass and the active slot live directly in the processor. A timer
 * polls what has no callback here: the Effect side captions, the focus outline and a slot moved by
 * a restored project. One list of stops, focusStops, drives both Tab order and screen reader
 * order.
 */
#include "PluginEditor.h"

#include "ProductFacts.h"
#include "looks/Fonts.h"
#include "looks/Palette.h"
#include "processor/ParameterTable.h"
#include "processor/TimeTables.h"

#include <BinaryData.h>

namespace
{
// The fixed pixel positions in resized are laid out for this working size; changing it means
// revisiting them.
constexpr int workingWidth = 550, workingHeight = 328;
constexpr int agreementWidth = 720, agreementHeight = 600;
// About 60 ticks a second, so the polled captions and focus outline seem to follow at once.
constexpr int timerIntervalMs = 16;

void colourButton (juce::TextButton& button, juce::Colour off, juce::Colour on, juce::Colour offText,
                   juce::Colour onText)
{
    button.setColour (juce::TextButton::buttonColourId, off);
    button.setColour (juce::TextButton::buttonOnColourId, on);
    button.setColour (juce::TextButton::textColourOffId, offText);
    button.setColour (juce::TextButton::textColourOnId, onText);
}

// The knob does not own the look it is given, so the caller must keep that object alive while the
// knob uses it.
std::unique_ptr<Knob> makeKnob (const char* title, int textBoxWidth, juce::LookAndFeel& look)
{
    auto knob = std::make_unique<Knob>();
    knob->setTitle (title);
    knob->setHelpText (
        "Arrow keys step, Page Up and Page Down take larger steps, Home and End go to the ends.");
    knob->setTextBoxStyle (juce::Slider::TextBoxBelow, false, textBoxWidth, 20);
    knob->setColour (juce::Slider::textBoxOutlineColourId, backgroundColour);
    knob->setColour (juce::Slider::textBoxTextColourId, foregroundColour);
    knob->setColour (juce::Slider::textBoxHighlightColourId, accentColour.withAlpha (0.35f));
    knob->setLookAndFeel (&look);
    return knob;
}

// Effect as a screen reader says it: the host's text with its sign and unit ("+6.0 dB"), and which way
// the knob is turned.
juce::String spokenEffect (const juce::String& hostText)
{
    // Only a positive value needs a sign added, since a negative one brings its own: "6.0" becomes
    // "+6.0 dB", "-3.0" becomes "-3.0 dB" and "0.0" stays unsigned.
    return (hostText.getDoubleValue() > 0.0 ? "+" : "") + hostText + " dB";
}

juce::String effectDirection (const juce::String& hostText)
{
    const auto value = hostText.getDoubleValue();
    return value < 0.0 ? "Expand" : value > 0.0 ? "Compress" : "Neutral";
}

// Attack and Release as a screen reader says them: the host's step and its time ("5, 10 ms").
juce::String spokenTime (const juce::String& hostText, const timeTables::Table& table)
{
    // The host's text is a step number, which the table turns into milliseconds. Whole times lose
    // their decimals and others keep one: 10.0 is read as "10 ms", 2.5 as "2.5 ms".
    const auto ms = timeTables::timeMs (table, hostText.getIntValue());
    return hostText + ", " + (ms == std::floor (ms) ? juce::String ((int) ms) : juce::String (ms, 1)) + " ms";
}
} // namespace

// Defined with the window, so that the engine's files need not know it.
juce::AudioProcessorEditor* PluginProcessor::createEditor()
{
    // Ownership passes to the caller, which deletes the editor when the window closes.
    return new PluginEditor (*this);
}

// The order of these calls matters. attachParameters needs the sliders made by addKnobs and
// addToneStrip, and showAgreementUntilAccepted calls setSize, which runs resized and so
// dereferences the knobs.
PluginEditor::PluginEditor (PluginProcessor& processorToEdit)
    : AudioProcessorEditor (processorToEdit), pluginProcessor (processorToEdit)
{
    setResizable (false, false);

    addCaptions();
    addKnobs();
    addToneStrip();
    attachParameters();
    addBypassAndReset();
    addMemoryButtons();
    showAgreementUntilAccepted();
    takeKeyboardFocusFromTheWindow();

    startTimer (timerIntervalMs);
}

void PluginEditor::addCaptions()
{
    // Each row refers to a label member, so the loop below sets up the real labels and not copies.
    struct Caption
    {
        juce::Label& label;
        const char* text;
        float height;
        const juce::Colour& colour;
    };

    for (const auto& caption : {Caption{effectLabel, "Effect", 15.0f, foregroundColour},
                                Caption{expandLabel, "Expand", 13.0f, accentColour},
                                Caption{compressLabel, "Compress", 13.0f, accentColour},
                                Caption{attackLabel, "Attack", 14.0f, foregroundColour},
                                Caption{releaseLabel, "Release", 14.0f, foregroundColour},
                                Caption{toneLabel, "Tone", 14.0f, foregroundColour}})
    {
        addAndMakeVisible (caption.label);
        caption.label.setText (caption.text, juce::dontSendNotification);
        caption.label.setJustificationType (juce::Justification::centred);
        caption.label.setFont (getBoldFont().withHeight (caption.height));
        caption.label.setColour (juce::Label::textColourId, caption.colour);
        // The knobs and the tone strip carry these words as their titles and meanings.
        caption.label.setAccessible (false);
    }
}

void PluginEditor::addKnobs()
{
    effectSlider = makeKnob ("Effect", 50, giantSliderLook);
    effectSlider->setColour (juce::Slider::rotarySliderFillColourId, foregroundColour);
    effectSlider->setRotaryParameters (-0.75f * juce::MathConstants<float>::pi,
                                       0.75f * juce::MathConstants<float>::pi, true);
    addAndMakeVisible (*effectSlider);

    attackSlider = makeKnob ("Attack", 30, tinySliderLook);
    addAndMakeVisible (*attackSlider);
    releaseSlider = makeKnob ("Release", 30, tinySliderLook);
    addAndMakeVisible (*releaseSlider);

    // Page Up and Page Down move Effect by 1.0 and the two times by 2.0. The callbacks are run
    // only when a screen reader asks, by which time the attachments have given the sliders the
    // parameters' own text conversion.
    effectSlider->largeStep = 1.0;
    effectSlider->valueText = spokenEffect;
    effectSlider->valueMeaning = effectDirection;
    attackSlider->largeStep = releaseSlider->largeStep = 2.0;
    attackSlider->setDescription ("How fast each band lets loud material through");
    attackSlider->valueText = [] (const juce::String& hostText)
    { return spokenTime (hostText, timeTables::attackMs); };
    releaseSlider->setDescription ("How slowly each band returns quiet material to its target");
    releaseSlider->valueText = [] (const juce::String& hostText)
    { return spokenTime (hostText, timeTables::releaseMs); };
}

void PluginEditor::addToneStrip()
{
    // Never shown: it ties the tone buttons to the Tone parameter.
    toneSlider = std::make_unique<juce::Slider> (juce::Slider::Rotary, juce::Slider::TextBoxBelow);
    // This listener is what relights the strip: setToneMode only moves the slider, and a host
    // change arrives at the slider too, through its attachment.
    toneSlider->addListener (this);
    addChildComponent (*toneSlider);

    addAndMakeVisible (toneStrip);
    toneStrip.setHelpText ("Left and Right arrows choose the tone.");
    for (int i = 0; i < product::voicings::count; ++i)
    {
        // A button's index is also the value it gives the Tone slider, so the order of the names
        // must match the parameter's values.
        auto& button = toneButtons[(size_t) i];
        button.setButtonText (product::voicings::names[(size_t) i]);
        button.onClick = [this, i] { setToneMode (i); };
        // The first and last buttons get their own looks for the two ends of the strip; those
        // between share one.
        button.setLookAndFeel (i == 0 ? static_cast<juce::LookAndFeel*> (&leftModeButtonLook)
                               : i == product::voicings::count - 1
                                   ? static_cast<juce::LookAndFeel*> (&rightModeButtonLook)
                                   : &modeButtonLook);
        colourButton (button, modeOffColour, modeOnColour, modeOffTextColour, modeOnTextColour);
        toneStrip.addAndMakeVisible (button);
    }
}

// Each attachment copies range, text conversion and current value from parameter to slider, then
// carries changes both ways. It holds a reference to its slider, so it must be destroyed before
// the slider is.
void PluginEditor::attachParameters()
{
    auto& parameters = pluginProcessor.parameters;
    effectAttachment =
        std::make_unique<SliderAttachment> (parameters, parameterTable::effect.id, *effectSlider);
    attackAttachment =
        std::make_unique<SliderAttachment> (parameters, parameterTable::attack.id, *attackSlider);
    releaseAttachment =
        std::make_unique<SliderAttachment> (parameters, parameterTable::release.id, *releaseSlider);
    toneAttachment = std::make_unique<SliderAttachment> (parameters, parameterTable::tone.id, *toneSlider);

    // Called outright because a parameter equal to the slider's starting value causes no change
    // callback, which would leave no tone lit.
    updateToneButtons();
}

void PluginEditor::addBypassAndReset()
{
    addAndMakeVisible (bypassButton);
    bypassButton.setLookAndFeel (&bypassButtonLook);
    bypassButton.setButtonText ("Bypass");
    // The processor outlives the window, so a reopened window takes its lit state from there.
    bypassButton.setToggleState (pluginProcessor.bypassed.load(), juce::dontSendNotification);
    colourButton (bypassButton, toggleOffColour, toggleOnColour, toggleOffTextColour, toggleOnTextColour);
    bypassButton.onClick = [this] { toggleBypass(); };

    addAndMakeVisible (resetButton);
    resetButton.setLookAndFeel (&bypassButtonLook);
    resetButton.setButtonText ("Reset");
    resetButton.setToggleState (false, juce::dontSendNotification);
    // Both states share one pair of colours, so Reset looks the same whatever its toggle state.
    colourButton (resetButton, toggleOnColour, toggleOnColour, toggleOnTextColour, toggleOnTextColour);
    resetButton.onClick = [this] { resetControls(); };
}

void PluginEditor::addMemoryButtons()
{
    const char* const slotNames[] = {"A", "B", "C"};
    for (int k = 0; k < (int) memoryButtons.size(); ++k)
    {
        auto& button = memoryButtons[(size_t) k];
        addAndMakeVisible (button);
        button.setLookAndFeel (&bypassButtonLook);
        button.setToggleState (false, juce::dontSendNotification);
        colourButton (button, toggleOffColour, toggleOnColour, toggleOffTextColour, toggleOnTextColour);
        button.setButtonText (slotNames[k]);
        // A lone letter says little when read aloud, so the button shows "A" but is titled "Memory
        // A".
        button.setTitle (juce::String ("Memory ") + slotNames[k]);
        button.onClick = [this, k] { selectMemorySlot (k); };
    }
    updateMemoryButtons();
}

void PluginEditor::showAgreementUntilAccepted()
{
    // Creating the folder may fail (read-only documents): acceptance then just cannot be remembered.
    if (const auto folder = EULA::agreementFolder(); !folder.isDirectory())
        folder.createDirectory();

    // Added hidden, and made visible below only when no acceptance is on record. Staying on top
    // keeps it above the controls, which already exist beneath it.
    addChildComponent (agreementPanel);
    agreementPanel.setAlwaysOnTop (true);
    // Shrinking the window runs resized again, which puts the centred controls in their working
    // positions.
    agreementPanel.onAccept = [this] { setSize (workingWidth, workingHeight); };

    if (EULA::isAgreementAccepted())
    {
        setSize (workingWidth, workingHeight);
    }
    else
    {
        setSize (agreementWidth, agreementHeight);
        agreementPanel.setVisible (true);
    }
}

void PluginEditor::takeKeyboardFocusFromTheWindow()
{
    // Tab stays among the editor's own stops, and focus given to the window passes to its first stop. The
    // editor's group has no name of its own: the window around it is named after the plug-in, and a screen
    // reader need not say it twice.
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    setWantsKeyboardFocus (true);
    // Listening to nested children as well means a click on any control reaches mouseDown here and
    // hides the keyboard outline.
    addMouseListener (this, true);
}

PluginEditor::~PluginEditor()
{
    // A focused child that goes would hand the focus back through the focus order, whose members are
    // going too.
    giveAwayKeyboardFocus();
}

void PluginEditor::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();

    g.setColour (backgroundColour);
    g.fillRect (0, 0, w, h);

    // The cache spares decoding the image on each repaint, and a change of focus outline repaints
    // the whole window.
    const auto logo = juce::ImageCache::getFromMemory (BinaryData::qlxLogo_png, BinaryData::qlxLogo_pngSize);
    // Images are drawn with the current opacity, so it is set to full before the logo.
    g.setOpacity (1.0f);
    if (logo.isValid())
        g.drawImageAt (logo, 10, 9);

    // The accent band behind the tone strip, showing through the gaps between its buttons.
    g.setColour (accentColour);
    // The same rectangle as toneStrip in resized; the two must change together. At the working
    // width of 550, (550 - 67) / 2 is 241 in whole numbers, and less 209 gives a left edge of 32.
    g.fillRoundedRectangle ((float) ((w - 67) / 2 - 209), 272.0f, 485.0f, 22.0f, 8.0f);
}

// Runs after the children have painted, so the outline lies on top of them.
void PluginEditor::paintOverChildren (juce::Graphics& g)
{
    if (outlinedControl == nullptr)
        return;

    // A tone stands for the whole strip, which is one stop and already shows the lit tone.
    const auto* outlined =
        toneStrip.isParentOf (outlinedControl) ? &toneStrip : outlinedControl.getComponent();
    // The bounds are converted to the editor's coordinates because a control may sit inside the
    // strip or the agreement panel. Growing them by 2 pixels keeps the line clear of the control's
    // edge.
    const auto area = getLocalArea (outlined, outlined->getLocalBounds()).toFloat().expanded (2.0f);
    g.setColour (accentColour);
    g.drawRoundedRectangle (area, 4.0f, 2.0f);
}

// Runs on each change of size, the first being the setSize call in showAgreementUntilAccepted.
// Only the knobs and the strip depend on the window's size; the captions and the top row are
// fixed.
void PluginEditor::resized()
{
    const auto w = getWidth(), h = getHeight();

    // Slots are 27 wide at a pitch of 33, giving 6-pixel gaps: they start at 295, 328 and 361, and
    // the last ends at 388, 6 short of Reset.
    for (int k = 0; k < (int) memoryButtons.size(); ++k)
        memoryButtons[(size_t) k].setBounds (295 + 33 * k, 7, 27, 18);
    resetButton.setBounds (394, 7, 70, 18);
    bypassButton.setBounds (470, 7, 70, 18);

    effectLabel.setBounds (182, 56, 177, 16);
    expandLabel.setBounds (172, 197, 69, 12);
    compressLabel.setBounds (312, 197, 69, 12);
    attackLabel.setBounds (87, 95, 87, 14);
    releaseLabel.setBounds (378, 95, 68, 14);
    toneLabel.setBounds (173, 249, 200, 14);

    effectSlider->setBounds ((w - 131) / 2 - 2, (h - 138) / 2 - 11, 131, 138);
    attackSlider->setBounds (103, (h - 70) / 2 - 15, 55, 70);
    releaseSlider->setBounds (385, (h - 70) / 2 - 15, 55, 70);

    // The strip spans the accent band; its tones sit 2 pixels in, 67 wide with 2-pixel gaps.
    toneStrip.setBounds ((w - 67) / 2 - 209, 272, 485, 22);
    // Positions are relative to the strip and not the window: the third tone starts at 2 + 69 * 2
    // = 140.
    for (int i = 0; i < (int) toneButtons.size(); ++i)
        toneButtons[(size_t) i].setBounds (2 + 69 * i, 2, 67, 18);

    agreementPanel.setBounds (0, 0, w, h);
}

void PluginEditor::sliderValueChanged (juce::Slider* slider)
{
    if (slider == toneSlider.get())
        updateToneButtons();
}

// Looking at the active slot's button alone is enough: if a restore moves the slot from 0 to 2,
// button 2 is still unlit and the row is refreshed.
void PluginEditor::timerCallback()
{
    updateEffectSideLabels();
    updateFocusOutline();

    // A project restored while the window is open may have moved the active slot.
    if (!memoryButtons[(size_t) pluginProcessor.currentMemorySlot].getToggleState())
        updateMemoryButtons();
}

// Receives keys the focused control left unused. A knob takes plain arrows itself, so the tone
// arrows below act only when a button in the strip has the focus.
bool PluginEditor::keyPressed (const juce::KeyPress& key)
{
    auto* focused = getCurrentlyFocusedComponent();
    const auto modifiers = key.getModifiers();
    // Shift is let through because Shift+Tab goes backwards. The parent test also turns away a
    // null focus, so focused can be dereferenced below.
    if (!isParentOf (focused) || modifiers.isCommandDown() || modifiers.isAltDown() || modifiers.isCtrlDown())
        return false;

    if (key.isKeyCode (juce::KeyPress::tabKey))
    {
        // Tabbing turns the outline on; it stays on until a mouse press turns it off.
        showKeyboardFocus (true);
        focused->moveKeyboardFocusToSibling (!modifiers.isShiftDown());
        return true;
    }

    if (toneStrip.isParentOf (focused) && !modifiers.isShiftDown())
    {
        for (const auto& [keyCode, direction] :
             {std::pair{juce::KeyPress::leftKey, -1}, {juce::KeyPress::rightKey, 1}})
        {
            if (key.isKeyCode (keyCode))
            {
                stepTone (direction);
                return true;
            }
        }
    }
    return false;
}

// Focus given to the window itself moves on to the first current stop: memory slot A, or the
// agreement text while the panel is up.
void PluginEditor::focusGained (FocusChangeType)
{
    if (auto* first = createKeyboardFocusTraverser()->getDefaultComponent (this))
        first->grabKeyboardFocus();
}

void PluginEditor::mouseDown (const juce::MouseEvent&)
{
    showKeyboardFocus (false);
}

void PluginEditor::showKeyboardFocus (bool shown)
{
    showsKeyboardFocus = shown;
    updateFocusOutline();
}

// Called on each timer tick as well as on key and mouse use, so it also catches focus moved by the
// framework or a control that stops showing. Repainting only on a change keeps idle ticks cheap.
void PluginEditor::updateFocusOutline()
{
    auto* focused = getCurrentlyFocusedComponent();
    auto* control = showsKeyboardFocus && isParentOf (focused) && focused->isShowing() ? focused : nullptr;
    if (control != outlinedControl)
    {
        outlinedControl = control;
        repaint();
    }
}

// The traverser calls back into this editor for its stops, so it must not outlive it. The screen
// reader's version below differs only in the flag.
std::unique_ptr<juce::ComponentTraverser> PluginEditor::createKeyboardFocusTraverser()
{
    return std::make_unique<FocusOrder> ([this] { return focusStops (true); });
}

std::unique_ptr<juce::ComponentTraverser> PluginEditor::createFocusTraverser()
{
    return std::make_unique<FocusOrder> ([this] { return focusStops (false); });
}

std::unique_ptr<juce::AccessibilityHandler> PluginEditor::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::group);
}

// Rebuilt on each request, as the panel's visibility and the lit tone both change. Once the
// agreement is gone there are nine stops: three slots, Reset, Bypass, Attack, Effect, Release and
// the tone strip.
std::vector<FocusOrder::Stop> PluginEditor::focusStops (bool forKeyboard)
{
    // Until accepted, the agreement panel is all there is.
    if (agreementPanel.isVisible())
    {
        if (!forKeyboard)
            return {{&agreementPanel, &agreementPanel}};
        // The keyboard needs the controls that take keys, while a screen reader gets the panel as
        // one stop and finds its contents inside.
        return {{&agreementPanel.agreementTextBox, &agreementPanel.agreementTextBox},
                {&agreementPanel.acceptButton, &agreementPanel.acceptButton}};
    }

    std::vector<FocusOrder::Stop> stops;
    for (juce::Component* control : std::initializer_list<juce::Component*>{
             &memoryButtons[0], &memoryButtons[1], &memoryButtons[2], &resetButton, &bypassButton,
             attackSlider.get(), effectSlider.get(), releaseSlider.get()})
        stops.push_back ({control, control});

    auto* litTone =
        &toneButtons[(size_t) juce::jlimit (0, product::voicings::count - 1, (int) toneSlider->getValue())];
    // Tab lands on the lit tone, which must take the focus for the arrows to work; a screen reader
    // stops at the strip, so that its title is read first.
    stops.push_back ({&toneStrip, forKeyboard ? static_cast<juce::Component*> (litTone) : &toneStrip});
    return stops;
}

// Counts from the slider's tone and stops at the ends without wrapping: Left on tone 0 asks for
// -1, which is clamped to 0 and changes nothing. The focus follows the tone, so the focused button
// and the lit one stay the same.
void PluginEditor::stepTone (int direction)
{
    const auto tone =
        juce::jlimit (0, product::voicings::count - 1, (int) toneSlider->getValue() + direction);
    setToneMode (tone);
    toneButtons[(size_t) tone].grabKeyboardFocus();
    showKeyboardFocus (true);
}

// The notification is synchronous, so the strip is already relit when this returns.
void PluginEditor::setToneMode (int index)
{
    setValueAsGesture (*toneSlider, index);
}

// Stores the controls in the slot being left, then recalls the chosen one. Storing must come
// before currentMemorySlot changes, or the old settings would overwrite the slot about to be
// recalled.
void PluginEditor::selectMemorySlot (int slot)
{
    auto& leaving = pluginProcessor.memorySlots[(size_t) pluginProcessor.currentMemorySlot];
    leaving.effectValue = (float) effectSlider->getValue();
    leaving.attackValue = (int) attackSlider->getValue();
    leaving.releaseValue = (int) releaseSlider->getValue();
    leaving.eqMode = (int) toneSlider->getValue();

    pluginProcessor.currentMemorySlot = slot;

    const auto& recalled = pluginProcessor.memorySlots[(size_t) slot];
    // Each control is its own gesture, so one recall can give the host up to four changes to
    // record.
    setValueAsGesture (*effectSlider, recalled.effectValue);
    setValueAsGesture (*attackSlider, recalled.attackValue);
    setValueAsGesture (*releaseSlider, recalled.releaseValue);
    setValueAsGesture (*toneSlider, recalled.eqMode);

    updateMemoryButtons();
}

// Bypass and the active slot stay as they are. The defaults reach that slot's stored values only
// when selectMemorySlot next runs.
void PluginEditor::resetControls()
{
    setValueAsGesture (*effectSlider, parameterTable::effect.defaultValue);
    setValueAsGesture (*attackSlider, parameterTable::attack.defaultValue);
    setValueAsGesture (*releaseSlider, parameterTable::release.defaultValue);
    setValueAsGesture (*toneSlider, parameterTable::tone.defaultValue);
}

void PluginEditor::toggleBypass()
{
    const auto bypassed = !pluginProcessor.bypassed.load();
    pluginProcessor.bypassed = bypassed;
    // No attachment links Bypass to its button, and the button never flips itself, so it is lit
    // here by hand.
    bypassButton.setToggleState (bypassed, juce::dontSendNotification);
}

// All are put out before one is lit, so exactly one tone is lit afterwards. No notification is
// sent, because one would count as a click and run setToneMode again.
void PluginEditor::updateToneButtons()
{
    for (auto& button : toneButtons)
        button.setToggleState (false, juce::dontSendNotification);

    const auto tone = juce::jlimit (0, product::voicings::count - 1, (int) toneSlider->getValue());
    toneButtons[(size_t) tone].setToggleState (true, juce::dontSendNotification);
}

void PluginEditor::updateMemoryButtons()
{
    for (int k = 0; k < (int) memoryButtons.size(); ++k)
        memoryButtons[(size_t) k].setToggleState (k == pluginProcessor.currentMemorySlot,
                                                  juce::dontSendNotification);
}

// The caption for the side in use takes the foreground colour: at -3.0 Expand stands out and
// Compress keeps the accent. At exactly 0 both keep the accent.
void PluginEditor::updateEffectSideLabels()
{
    const auto value = effectSlider->getValue();
    expandLabel.setColour (juce::Label::textColourId, value < 0.0 ? foregroundColour : accentColour);
    compressLabel.setColour (juce::Label::textColourId, value > 0.0 ? foregroundColour : accentColour);
}
