// The Windows Corvalis.clap's editor under Wine, opened by a Windows CLAP host (the probe, through our CLAP
// host) in a Win32 window of its own, shown on the tests' X server by Wine's X11 driver: embedded as a child
// of the host's window and run by the host's own message loop (no timer asked for), the agreement first
// (the host asked to make room for the editor once it is accepted), a click on Sharp told to the host as a
// gesture around the new value of Tone, and the host's own change of Tone shown; and at a host's scale of 2,
// twice the size in the window's pixels.
#include <gtest/gtest.h>

#include "WindowsEditor.h"

using namespace onscreen;
using namespace onscreen::layout;
using namespace wineeditor;

namespace
{
// The tone that the host sets, besides layout::natural and layout::sharp.
constexpr int mellow = 1;

class WineEditorClap : public WineEditorTest
{
};

// The editor drawn again until the check passes: under Wine its own repaints do not reach the screen
// (see ClapEditorSession.h).
template <typename Check>
juce::Image redrawnWhen (WindowsEditor& windows, juce::Rectangle<int> area, Check check)
{
    return grabWhen (area,
                     [&] (const juce::Image& s)
                     {
                         if (check (s))
                             return true;
                         windows.ask ("redraw");
                         return false;
                     });
}
} // namespace

TEST_F (WineEditorClap, ShowsTheAgreementThenTheEditorInTheHostsWin32WindowAndTellsTheHostOfAClickOnSharp)
{
    windowsAgreementRecord().deleteFile();
    WindowsEditor windows ({40, 40}, {}, clapEditorSession());
    ASSERT_TRUE (windows.isOpen()) << "the probe did not open the editor";
    const auto& opening = windows.openingState();
    EXPECT_EQ (opening["supports"]["win32"], juce::var (true));
    EXPECT_EQ (opening["supports"]["win32Floating"], juce::var (false));
    EXPECT_EQ (opening["supports"]["x11"], juce::var (false));
    EXPECT_EQ (opening["timers"], juce::var (0)) << "the host's message loop runs the editor";
    const auto area = boundsIn (opening);
    ASSERT_EQ (area, juce::Rectangle<int> (40, 40, 720, 600)) << "the agreement panel";

    auto shot = grabWhen (area,
                          [] (const juce::Image& s) {
                              return showsColour (s, panelBackground, background) &&
                                     inkIn (s, agreementTextBox, field).pixels > 1000;
                          });
    saveArtefact (shot, "wine-clap-agreement.png");
    ASSERT_GT (inkIn (shot, agreementTextBox, field).pixels, 1000) << "the agreement's text is not drawn";

    ASSERT_TRUE (clickAt (area.getPosition() + acceptButton.getCentre()));
    auto state = windows.stateWhen ([] (const juce::var& s) { return boundsIn (s).getWidth() == 550; });
    EXPECT_EQ (boundsIn (state), area.withSize (550, 328))
        << "the host's window did not take the editor's size";
    EXPECT_EQ (juce::JSON::toString (state["size"], true), "[550, 328]");
    EXPECT_EQ (juce::JSON::toString (state["resizeRequests"], true), "[[550, 328]]");
    const auto editorArea = boundsIn (state);

    EXPECT_EQ (state["parameters"]["Tone"].toString(), "Natural");
    shot =
        redrawnWhen (windows, editorArea,
                     [] (const juce::Image& s) { return showsColour (s, bandBetweenFirstSegments, accent); });
    saveArtefact (shot, "wine-clap-editor.png");
    ASSERT_TRUE (showsColour (shot, segmentFill (natural), accent));

    ASSERT_TRUE (clickAt (editorArea.getPosition() + toneButton (sharp).getCentre()));
    state = windows.stateWhen ([] (const juce::var& s) { return s["told"].size() >= 3; });
    EXPECT_EQ (state["parameters"]["Tone"].toString(), "Sharp");
    EXPECT_EQ (juce::JSON::toString (state["told"], true), "[\"begin 4\", \"value 4 6\", \"end 4\"]");
    shot = redrawnWhen (windows, editorArea,
                        [] (const juce::Image& s) { return showsColour (s, segmentFill (sharp), accent); });
    EXPECT_TRUE (showsColour (shot, segmentFill (sharp), accent));
    EXPECT_TRUE (showsColour (shot, segmentFill (natural), background));

    // The host's own change (its automation, its controls) shows in the editor, and is not told back.
    EXPECT_EQ (windows.ask ("set Tone " + juce::String (mellow))["parameters"]["Tone"].toString(), "Mellow");
    shot = redrawnWhen (windows, editorArea,
                        [] (const juce::Image& s) { return showsColour (s, segmentFill (mellow), accent); });
    saveArtefact (shot, "wine-clap-editor-mellow.png");
    EXPECT_TRUE (showsColour (shot, segmentFill (mellow), accent));
    EXPECT_TRUE (showsColour (shot, segmentFill (sharp), background));
    EXPECT_EQ (windows.ask ("state")["told"].size(), 3) << "the host's own value told back";
}

TEST_F (WineEditorClap, TakesTheHostsScaleInTheWindowsPixels)
{
    windowsAgreementRecord().deleteFile();
    WindowsEditor windows ({40, 40}, {"--scale", "2"}, clapEditorSession());
    ASSERT_TRUE (windows.isOpen()) << "the probe did not open the editor at scale 2";
    const auto area = boundsIn (windows.openingState());
    ASSERT_EQ (area, juce::Rectangle<int> (40, 40, 1440, 1200)) << "the agreement panel at twice its size";
    auto shot = grabWhen (area, [] (const juce::Image& s)
                          { return showsColour (s, panelBackground * 2, background); });
    saveArtefact (shot, "wine-clap-agreement-2x.png");
    ASSERT_TRUE (showsColour (shot, panelBackground * 2, background));

    ASSERT_TRUE (clickAt (area.getPosition() + acceptButton.getCentre() * 2));
    const auto state =
        windows.stateWhen ([] (const juce::var& s) { return boundsIn (s).getWidth() == 1100; });
    EXPECT_EQ (boundsIn (state), area.withSize (1100, 656));
    EXPECT_EQ (juce::JSON::toString (state["size"], true), "[1100, 656]");
    EXPECT_EQ (juce::JSON::toString (state["resizeRequests"], true), "[[1100, 656]]");
    shot = redrawnWhen (windows, boundsIn (state),
                        [] (const juce::Image& s)
                        { return showsColour (s, bandBetweenFirstSegments * 2, accent); });
    saveArtefact (shot, "wine-clap-editor-2x.png");
    EXPECT_TRUE (showsColour (shot, segmentFill (natural) * 2, accent));
    EXPECT_TRUE (showsColour (shot, segmentFill (sharp) * 2, background));
}
