#include "EULA.h"

#include "ProductFacts.h"
#include "looks/Fonts.h"
#include "looks/Palette.h"

#include <BinaryData.h>

namespace
{
const char* const recordName = "end user license agreement.txt";

juce::String resourceText (const char* data, int size)
{
    return juce::String::fromUTF8 (data, size);
}

// The fixed wording around the product's name, which the annex's opening sentence carries.
juce::String agreementText()
{
    return resourceText (BinaryData::Agreement_Opening_txt, BinaryData::Agreement_Opening_txtSize) +
           juce::String (product::name) +
           resourceText (BinaryData::Agreement_Closing_txt, BinaryData::Agreement_Closing_txtSize);
}

// Scroll bars inside a component: there for the mouse; a screen reader reads the text itself.
void hideScrollBarsFromScreenReaders (juce::Component& component)
{
    for (auto* child : component.getChildren())
    {
        if (auto* scrollBar = dynamic_cast<juce::ScrollBar*> (child))
            scrollBar->setAccessible (false);
        hideScrollBarsFromScreenReaders (*child);
    }
}
} // namespace

EULA::EULA()
{
    addAndMakeVisible (acceptButton);
    acceptButton.onClick = [this] { acceptAgreement(); };
    acceptButton.setLookAndFeel (&buttonLook);

    // Declining has no place on the panel: the button is never given a size, so it can be neither seen
    // nor clicked, nor reached by keyboard or screen reader, and the panel simply stays until the user
    // accepts. The host and the audio are never affected.
    addAndMakeVisible (declineButton);
    declineButton.setLookAndFeel (&buttonLook);
    declineButton.setWantsKeyboardFocus (false);
    declineButton.setAccessible (false);

    const auto text = agreementText();

    addAndMakeVisible (agreementTextBox);
    agreementTextBox.setReadOnly (true);
    agreementTextBox.setLookAndFeel (&textBoxLook);
    agreementTextBox.setColour (juce::TextEditor::backgroundColourId, fieldColour);
    agreementTextBox.setColour (juce::TextEditor::outlineColourId, fieldColour);
    agreementTextBox.setMultiLine (true, false);
    agreementTextBox.setFont (getRegularFont().withHeight (16.0f));
    agreementTextBox.setText (text, false);
    agreementTextBox.setTitle ("Agreement text");
    hideScrollBarsFromScreenReaders (agreementTextBox);

    setTitle ("End user licence agreement");
    setFocusContainerType (FocusContainerType::focusContainer);
}

EULA::~EULA()
{
    acceptButton.setLookAndFeel (nullptr);
    declineButton.setLookAndFeel (nullptr);
    agreementTextBox.setLookAndFeel (nullptr);
}

juce::File EULA::agreementFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile (product::maker)
        .getChildFile (product::name);
}

juce::File EULA::agreementRecord()
{
    return agreementFolder().getChildFile (recordName);
}

bool EULA::isAgreementAccepted()
{
    return agreementRecord().exists();
}

void EULA::acceptAgreement()
{
    // The record's outcome does not matter: without it the panel simply returns next time.
    const auto shown = agreementTextBox.getText().replace ("\r\n", "\n");
    agreementRecord().replaceWithText (shown, false, false, "\r\n");

    setVisible (false);

    if (onAccept)
        onAccept();
}

void EULA::paint (juce::Graphics& g)
{
    g.setColour (backgroundColour);
    g.fillRect (getLocalBounds());
}

bool EULA::keyPressed (const juce::KeyPress& key)
{
    // The read-only text box takes no keys itself; these scroll it as a reader would. (The framework's
    // scrollUp moves the text up, so that the view goes down.)
    if (!agreementTextBox.hasKeyboardFocus (false) || key.getModifiers().isAnyModifierKeyDown())
        return false;

    auto& text = agreementTextBox;
    const auto linesPerPage = juce::jmax (1, (int) (text.getHeight() / text.getFont().getHeight()) - 2);
    const auto scroll = [&text] (int lines)
    {
        for (int i = 0; i < std::abs (lines); ++i)
            lines > 0 ? text.scrollUp() : text.scrollDown();
        return true;
    };

    if (key.isKeyCode (juce::KeyPress::downKey))
        return scroll (1);
    if (key.isKeyCode (juce::KeyPress::upKey))
        return scroll (-1);
    if (key.isKeyCode (juce::KeyPress::pageDownKey))
        return scroll (linesPerPage);
    if (key.isKeyCode (juce::KeyPress::pageUpKey))
        return scroll (-linesPerPage);
    if (key.isKeyCode (juce::KeyPress::homeKey))
        return text.moveCaretToTop (false);
    if (key.isKeyCode (juce::KeyPress::endKey))
        return text.moveCaretToEnd (false);
    return false;
}

std::unique_ptr<juce::AccessibilityHandler> EULA::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::group);
}

void EULA::resized()
{
    const auto w = getWidth(), h = getHeight();
    agreementTextBox.setBounds (10, 10, w - 20, h - 52);
    acceptButton.setBounds (w / 2 - 42, h - 32, 85, 22);
}
