// The built editor in a real window on an X server, as a DAW shows it: drawn where its layout puts
// things, and a mouse click on a tone button reaching the host as a change of Tone. Used with the mouse
// alone, the window draws no focus outline: clicks that change nothing change no pixel.
#include <gtest/gtest.h>

#include "EditorOnScreen.h"
#include "XSession.h"

using namespace onscreen;
using namespace onscreen::layout;

using EditorWindow = OnScreenTest;

namespace
{
// The editor as each format's host embeds it: the VST3's view, and the LV2's UI (which tells its host
// of a change through the Tone port, whose steps JUCE's LV2 host shows by their names).
struct Format
{
    const char* name;
    const char* bundle;
    const char* natural;
    const char* sharp;
    const char* artefactPrefix;
};

class EditorWindowOfFormat : public OnScreenTest, public ::testing::WithParamInterface<Format>
{
};
} // namespace

TEST_P (EditorWindowOfFormat, DrawsItsLayoutAndTakesAMouseClickOnSharp)
{
    const auto& format = GetParam();
    const juce::String prefix = format.artefactPrefix;
    home.acceptAgreement();

    const HostedEditor editor (juce::File (format.bundle), {40, 40});
    ASSERT_NE (editor.plugin(), nullptr) << editor.error();
    auto* tone = hosting::findParameter (*editor.plugin(), "Tone");
    ASSERT_NE (tone, nullptr);
    ASSERT_EQ (tone->getCurrentValueAsText(), format.natural);

    const auto area = editor.screenBounds();
    ASSERT_EQ (area.withZeroOrigin(), juce::Rectangle<int> (550, 328)) << "the agreement panel is showing";

    juce::Image shot;
    const auto drawn = pumpUntil (
        [&]
        {
            shot = xsession::captureScreen (area);
            return shot.isValid() && showsColour (shot, emptySpot, background) &&
                   showsColour (shot, bandBetweenFirstSegments, accent);
        });
    const auto before = saveArtefact (shot, prefix + "editor-window.png");
    ASSERT_TRUE (drawn) << "the editor did not appear on the screen; see " << before.getFullPathName();

    EXPECT_TRUE (showsColour (shot, emptySpot, background));
    EXPECT_TRUE (showsColour (shot, leftOfBand, background));
    EXPECT_TRUE (showsColour (shot, bandLeftOfStrip, accent));
    EXPECT_TRUE (showsColour (shot, bandBetweenFirstSegments, accent));
    EXPECT_TRUE (showsColour (shot, segmentFill (natural), accent));
    EXPECT_TRUE (showsColour (shot, segmentFill (sharp), background));
    EXPECT_TRUE (showsColour (shot, memoryFill (0), foreground)) << "the active slot A is lit";
    EXPECT_TRUE (showsColour (shot, memoryFill (1), background));

    ASSERT_TRUE (clickAt (area.getPosition() + toneButton (sharp).getCentre()));

    // JUCE's LV2 host takes what a UI writes with the next block it plays; its VST3 host at once.
    juce::AudioBuffer<float> silence (2, 512);
    juce::MidiBuffer midi;
    EXPECT_TRUE (pumpUntil (
        [&]
        {
            silence.clear();
            editor.plugin()->processBlock (silence, midi);
            return tone->getValue() == 1.0f;
        }))
        << "Tone is still " << tone->getCurrentValueAsText();
    EXPECT_EQ (tone->getCurrentValueAsText(), format.sharp);

    const auto relit = pumpUntil (
        [&]
        {
            shot = xsession::captureScreen (area);
            return shot.isValid() && showsColour (shot, segmentFill (sharp), accent);
        });
    const auto after = saveArtefact (shot, prefix + "editor-window-after-click.png");
    EXPECT_TRUE (relit) << "see " << after.getFullPathName();
    EXPECT_TRUE (showsColour (shot, segmentFill (sharp), accent));
    EXPECT_TRUE (showsColour (shot, segmentFill (natural), background));
    EXPECT_TRUE (showsColour (shot, focusOutlineLeftOf (toneStrip), background)) << "a focus outline";

    // With the pointer off Sharp (leaving it repaints the segment, whose corner by the band's rounded end
    // a partial repaint blends a level differently) and the window settled: a click on the lit slot "A"
    // stores and recalls it, and one on the empty background puts the focus on the first control; neither
    // changes a pixel.
    ASSERT_TRUE (clickAt (area.getPosition() + emptySpot));
    hosting::runMessageLoop (300);
    const auto afterClick = xsession::captureScreen (area);
    ASSERT_TRUE (clickAt (area.getPosition() + memoryButton (0).getCentre()));
    ASSERT_TRUE (clickAt (area.getPosition() + emptySpot));
    hosting::runMessageLoop (300);
    shot = xsession::captureScreen (area);
    auto differing = 0;
    for (int y = 0; y < afterClick.getHeight(); ++y)
        for (int x = 0; x < afterClick.getWidth(); ++x)
            differing += afterClick.getPixelAt (x, y) != shot.getPixelAt (x, y) ? 1 : 0;
    const auto clickedAgain = saveArtefact (shot, prefix + "editor-window-clicked-again.png");
    EXPECT_EQ (differing, 0) << "the clicks changed pixels; see " << clickedAgain.getFullPathName();
}

INSTANTIATE_TEST_SUITE_P (Formats, EditorWindowOfFormat,
                          ::testing::Values (Format{"VST3", CORVALIS_BUILT_VST3, "3", "6", ""},
                                             Format{"LV2", CORVALIS_BUILT_LV2, "Natural", "Sharp", "lv2-"}),
                          [] (const auto& instance) { return std::string (instance.param.name); });

// Before the agreement has been accepted the window is the agreement panel: its size, and the text box's
// field colour inside it.
TEST_F (EditorWindow, ShowsTheAgreementPanelUntilItIsAccepted)
{

    const HostedEditor editor (juce::File (CORVALIS_BUILT_VST3), {40, 40});
    ASSERT_NE (editor.plugin(), nullptr) << editor.error();
    const auto area = editor.screenBounds();
    ASSERT_EQ (area.withZeroOrigin(), juce::Rectangle<int> (720, 600));

    juce::Image shot;
    const auto drawn = pumpUntil (
        [&]
        {
            shot = xsession::captureScreen (area);
            return shot.isValid() && showsColour (shot, agreementTextBox.getCentre(), field);
        });
    const auto saved = saveArtefact (shot, "agreement-window.png");
    EXPECT_TRUE (drawn) << "see " << saved.getFullPathName();
    EXPECT_GT (inkIn (shot, agreementTextBox.reduced (4), field).pixels, 1000) << "the agreement's text";
}
