#pragma once

#include "looks/ButtonLooks.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The end-user agreement, shown over the whole editor until the user accepts it once. Acceptance is
// remembered by a file in the user's Documents folder; while it exists the panel never shows again.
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

    std::function<void()> onAccept;
    juce::TextEditor agreementTextBox;
    juce::TextButton acceptButton{"I Accept"};
    juce::TextButton declineButton{"I Decline"};
    MyTextEditorLookAndFeel textBoxLook;
    MainButtonLookAndFeel buttonLook;
};
