// The Windows module's editor under Wine, shown on the tests' X server by Wine's X11 driver: the agreement
// panel and its record in the Windows Documents folder, the editor drawn as the Linux module draws it (its
// embedded fonts included), and clicks reaching the processor. The probe keeps the editor open in a
// Windows window and answers requests; the Linux module's editor is opened here for comparison.
#include <gtest/gtest.h>

#include "../support/PrivateHome.h"
#include "WindowsEditor.h"

using namespace onscreen;
using namespace onscreen::layout;
using namespace wineeditor;

namespace
{
class WineEditor : public WineEditorTest
{
};
} // namespace

TEST_F (WineEditor, ShowsTheAgreementAndRecordsItsAcceptanceAsTheLinuxModuleDoes)
{
    windowsAgreementRecord().deleteFile();
    ASSERT_FALSE (windowsAgreementRecord().exists());

    juce::MemoryBlock windowsRecord;
    {
        WindowsEditor windows ({40, 40});
        ASSERT_TRUE (windows.isOpen()) << "the probe did not open the editor";
        EXPECT_EQ (windows.openingState()["documents"].toString(),
                   "C:\\users\\" + windowsDocuments().getParentDirectory().getFileName() + "\\Documents");
        const auto area = boundsIn (windows.openingState());
        ASSERT_EQ (area.withZeroOrigin(), juce::Rectangle<int> (720, 600));

        const auto panelCorner = juce::Point<int>{4, 300};
        const auto shot = grabWhen (area,
                                    [&] (const juce::Image& s) {
                                        return showsColour (s, panelCorner, background) &&
                                               inkIn (s, agreementTextBox, field).pixels > 1000;
                                    });
        saveArtefact (shot, "wine-agreement.png");
        EXPECT_TRUE (showsColour (shot, panelCorner, background));
        EXPECT_TRUE (showsColour (shot, agreementTextBox.getBottomRight() - juce::Point<int>{30, 6}, field));
        EXPECT_GT (inkIn (shot, agreementTextBox, field).pixels, 1000) << "the agreement's text is not drawn";

        ASSERT_TRUE (clickAt (area.getPosition() + acceptButton.getCentre()));
        ASSERT_TRUE (pumpUntil ([] { return windowsAgreementRecord().existsAsFile(); }))
            << "no record at " << windowsAgreementRecord().getFullPathName();
        const auto state =
            windows.stateWhen ([] (const juce::var& s) { return boundsIn (s).getWidth() == 550; });
        EXPECT_EQ (boundsIn (state), area.withSize (550, 328)) << "the window did not shrink in place";
        ASSERT_TRUE (windowsAgreementRecord().loadFileAsData (windowsRecord));
    }

    const PrivateHome home;
    {
        const HostedEditor linuxEditor (releaseBundle(), {40, 40});
        ASSERT_NE (linuxEditor.plugin(), nullptr) << linuxEditor.error();
        const auto area = linuxEditor.screenBounds();
        ASSERT_EQ (area.withZeroOrigin(), juce::Rectangle<int> (720, 600));
        grabWhen (area,
                  [&] (const juce::Image& s) { return inkIn (s, agreementTextBox, field).pixels > 1000; });
        ASSERT_TRUE (clickAt (area.getPosition() + acceptButton.getCentre()));
        ASSERT_TRUE (pumpUntil ([&] { return home.agreementRecord().existsAsFile(); }));
    }
    juce::MemoryBlock linuxRecord;
    ASSERT_TRUE (home.agreementRecord().loadFileAsData (linuxRecord));

    EXPECT_EQ (windowsRecord, linuxRecord) << "the two modules record different bytes";
    const std::string bytes (static_cast<const char*> (windowsRecord.getData()), windowsRecord.getSize());
    EXPECT_NE (bytes.find ("Corvalis\r\n"), std::string::npos);
    for (auto at = bytes.find ('\n'); at != std::string::npos; at = bytes.find ('\n', at + 1))
        ASSERT_TRUE (at > 0 && bytes[at - 1] == '\r') << "a line ending other than CR LF at byte " << at;
    EXPECT_NE (bytes.rfind ("\xef\xbb\xbf", 0), 0u) << "a byte-order mark";
}

TEST_F (WineEditor, OpensAtItsWorkingSizeDrawnAsTheLinuxModuleDrawsIt)
{
    windowsAgreementRecord().create();
    const PrivateHome home;
    home.acceptAgreement();

    // Side by side on one screen: the Windows module's editor above, the Linux module's below.
    WindowsEditor windows ({20, 20});
    ASSERT_TRUE (windows.isOpen()) << "the probe did not open the editor";
    const HostedEditor linuxEditor (releaseBundle(), {20, 400});
    ASSERT_NE (linuxEditor.plugin(), nullptr) << linuxEditor.error();

    const auto windowsArea = boundsIn (windows.openingState());
    const auto linuxArea = linuxEditor.screenBounds();
    ASSERT_EQ (windowsArea.withZeroOrigin(), juce::Rectangle<int> (550, 328))
        << "the agreement panel is showing";
    ASSERT_EQ (linuxArea.withZeroOrigin(), windowsArea.withZeroOrigin());

    const auto knobArc = juce::Point<int>{323, 138};
    const auto drawn = [&] (const juce::Image& s)
    { return showsColour (s, emptySpot, background) && showsColour (s, knobArc, accent); };
    const auto windowsShot = grabWhen (windowsArea, drawn);
    const auto linuxShot = grabWhen (linuxArea, drawn);
    saveArtefact (windowsShot, "wine-editor.png");
    saveArtefact (linuxShot, "wine-editor-linux-reference.png");

    // The palette where the layout puts it: background, the accent band behind the tone strip, a lit and
    // an unlit tone button, the Effect knob's arc, the lit memory slot.
    const std::pair<juce::Point<int>, juce::Colour> palette[] = {
        {emptySpot, background},
        {bandBetweenFirstSegments, accent},
        {segmentFill (natural), accent},
        {segmentFill (sharp), background},
        {knobArc, accent},
        {memoryFill (0), foreground},
    };
    for (const auto& [point, colour] : palette)
    {
        EXPECT_TRUE (showsColour (windowsShot, point, colour)) << "Windows";
        EXPECT_TRUE (showsColour (linuxShot, point, colour)) << "Linux";
    }

    // Text where the captions are, in the same place and of the same size: the two systems' font
    // rasterisers differ in the shading of edges, not in the glyphs of the embedded typefaces (a stand-in
    // font would set the words narrower or wider). Captions on the background, and the unlit buttons'
    // text inside their outlines.
    std::vector<juce::Rectangle<int>> captions{effectCaption, expandCaption, compressCaption, toneCaption,
                                               bypassButton.reduced (4)};
    for (const auto index : {0, 1, 2, 4, 5, 6})
        captions.push_back (toneButton (index).reduced (3));
    for (const auto& caption : captions)
    {
        const auto windowsInk = inkIn (windowsShot, caption, background);
        const auto linuxInk = inkIn (linuxShot, caption, background);
        EXPECT_GT (linuxInk.pixels, 20) << "no text drawn on Linux in " << caption.toString();
        EXPECT_NEAR (windowsInk.pixels, linuxInk.pixels, linuxInk.pixels / 4) << caption.toString();
        for (const auto& [windowsEdge, linuxEdge] :
             {std::pair{windowsInk.extent.getX(), linuxInk.extent.getX()},
              std::pair{windowsInk.extent.getRight(), linuxInk.extent.getRight()},
              std::pair{windowsInk.extent.getY(), linuxInk.extent.getY()},
              std::pair{windowsInk.extent.getBottom(), linuxInk.extent.getBottom()}})
            EXPECT_NEAR (windowsEdge, linuxEdge, 1)
                << "text in " << caption.toString() << ": " << windowsInk.extent.toString() << " on Windows, "
                << linuxInk.extent.toString() << " on Linux";
    }
}

TEST_F (WineEditor, ClicksReachTheProcessor)
{
    windowsAgreementRecord().create();
    WindowsEditor windows ({40, 40});
    ASSERT_TRUE (windows.isOpen()) << "the probe did not open the editor";
    const auto area = boundsIn (windows.openingState());
    ASSERT_EQ (area.withZeroOrigin(), juce::Rectangle<int> (550, 328));
    grabWhen (area, [] (const juce::Image& s) { return showsColour (s, segmentFill (natural), accent); });

    const auto clickThenState =
        [&] (juce::Rectangle<int> control, const char* parameter, const char* expected)
    {
        EXPECT_TRUE (clickAt (area.getPosition() + control.getCentre()));
        const auto state = windows.stateWhen ([&] (const juce::var& s)
                                              { return s["parameters"][parameter].toString() == expected; });
        return state["parameters"][parameter].toString();
    };

    EXPECT_EQ (clickThenState (toneButton (sharp), "Tone", "6"), "6");

    // A value the host set is stored by leaving slot A and comes back on returning to it.
    EXPECT_EQ (windows.ask ("set Effect 7.5")["parameters"]["Effect"].toString(), "7.5");
    EXPECT_EQ (clickThenState (memoryButton (1), "Effect", "0.0"), "0.0") << "slot B holds the defaults";
    EXPECT_EQ (clickThenState (memoryButton (0), "Effect", "7.5"), "7.5");

    const auto lifted = windows.ask ("process")["largestChange"];
    ASSERT_FALSE (lifted.isVoid());
    EXPECT_GT ((double) lifted, 1.0e-3) << "Effect +7.5 dB did not lift the quiet tone";

    EXPECT_TRUE (clickAt (area.getPosition() + bypassButton.getCentre()));
    juce::var change;
    EXPECT_TRUE (
        pumpUntil ([&] { return (double) (change = windows.ask ("process")["largestChange"]) == 0.0; }))
        << "Bypass left the sound changed by up to " << change.toString();
}
