#pragma once

#include "controls/Buttons.h"
#include "looks/ButtonLooks.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The end-user agreement, shown over the whole editor until the user accepts it once. Acceptance is
// remembered by a file in the user's Documents folder; while it exists the panel never shows again. Screen
// readers meet it as a group with the agreement's text and the accept button; the keys that scroll a page
// scroll the text while it has the focus.
class EULA : public juce::Component
{
public:
    EULA();
    ~EULA() override;

    // Documents/Hollowbeam/Corvalis, where the record lives.
    static juce::File agreementFolder();
    static juce::File agreementRecord();

    // True while anything (file or folder) stands at the record's path; creates nothing.
    static bool isAgreementAccepted();

    void acceptAgreement();

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    std::function<void()> onAccept;
    juce::TextEditor agreementTextBox;
    PressButton acceptButton{"I Accept"};
    juce::TextButton declineButton{"I Decline"};
    MyTextEditorLookAndFeel textBoxLook;
    MainButtonLookAndFeel buttonLook;
};
