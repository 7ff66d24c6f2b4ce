// The built VST3's editor at a host's content scale of 2, as on a high-resolution screen: twice the size in
// device pixels and drawn at that scale, not a picture of the 1x editor blown up.
#include <gtest/gtest.h>

#include "EditorOnScreen.h"
#include "XSession.h"

using namespace onscreen;
using namespace onscreen::layout;

using EditorWindow = OnScreenTest;

namespace
{
// Across a drawn edge on one row: pixels fully in the line's colour, and pixels blended with the background
// (anti-aliasing). Scaled up as a picture, a 1x edge's blend spreads over twice as many pixels; drawn at
// the scale, it stays about one pixel wide while the line itself doubles.
struct Stroke
{
    int solid = 0;
    int blended = 0;
};

Stroke strokeAcross (const juce::Image& shot, int y, juce::Range<int> xs, juce::Colour line)
{
    const auto backgroundLevel = background.getPerceivedBrightness();
    const auto lineLevel = line.getPerceivedBrightness();
    Stroke stroke;
    for (auto x = xs.getStart(); x < xs.getEnd(); ++x)
    {
        const auto share = (shot.getPixelAt (x, y).getPerceivedBrightness() - backgroundLevel) /
                           (lineLevel - backgroundLevel);
        stroke.solid += share >= 0.9f ? 1 : 0;
        stroke.blended += share > 0.1f && share < 0.9f ? 1 : 0;
    }
    return stroke;
}

juce::Image showAndCapture (const HostedEditor& editor)
{
    juce::Image shot;
    pumpUntil (
        [&]
        {
            shot = xsession::captureScreen (editor.screenBounds());
            return shot.isValid() && showsColour (shot, emptySpot * (shot.getWidth() / 550), background) &&
                   showsColour (shot, bandBetweenFirstSegments * (shot.getWidth() / 550), accent);
        });
    return shot;
}

// Rows of the 1x editor that cross a drawn edge, clear of anything else: the left side of the Effect
// knob's outer arc at the knob's centre height, and the left end of the Bypass button's outline.
struct Crossing
{
    const char* name;
    int y;
    juce::Range<int> xs;
};
const Crossing crossings[] = {{"Effect arc", 143, {207, 229}}, {"Bypass outline", 16, {464, 478}}};
} // namespace

TEST_F (EditorWindow, DrawsSharplyAtContentScaleTwo)
{
    home.acceptAgreement();

    juce::Image normal, doubled;
    {
        const HostedEditor editor (juce::File (CORVALIS_BUILT_VST3), {20, 20});
        ASSERT_NE (editor.plugin(), nullptr) << editor.error();
        ASSERT_EQ (editor.screenBounds().withZeroOrigin(), juce::Rectangle<int> (550, 328));
        normal = showAndCapture (editor);
    }
    {
        const HostedEditor editor (juce::File (CORVALIS_BUILT_VST3), {20, 20}, 2.0f);
        ASSERT_NE (editor.plugin(), nullptr) << editor.error();
        ASSERT_EQ (editor.screenBounds().withZeroOrigin(), juce::Rectangle<int> (1100, 656));
        doubled = showAndCapture (editor);
    }
    const auto saved = saveArtefact (doubled, "editor-window-2x.png");
    ASSERT_TRUE (normal.isValid() && doubled.isValid()) << saved.getFullPathName();
    EXPECT_TRUE (showsColour (doubled, segmentFill (natural) * 2, accent)) << saved.getFullPathName();
    EXPECT_TRUE (showsColour (doubled, segmentFill (sharp) * 2, background)) << saved.getFullPathName();

    // The 1x picture blown up, as a host without content scaling would show it: what the measure must tell
    // apart from drawing at the scale.
    const auto blownUp = normal.rescaled (1100, 656, juce::Graphics::highResamplingQuality);

    for (const auto& crossing : crossings)
    {
        const auto atOne = strokeAcross (normal, crossing.y, crossing.xs, foreground);
        // The device row in the middle of the 1x row's two.
        const auto y = crossing.y * 2 + 1;
        const juce::Range<int> xs{crossing.xs.getStart() * 2, crossing.xs.getEnd() * 2};
        const auto atTwo = strokeAcross (doubled, y, xs, foreground);
        const auto upscaled = strokeAcross (blownUp, y, xs, foreground);

        ASSERT_GT (atOne.solid, 0) << crossing.name;
        EXPECT_NEAR (atTwo.solid, 2 * atOne.solid, 2) << crossing.name << ": drawn at twice the width";
        EXPECT_LE (atTwo.blended, atOne.blended + 1) << crossing.name << ": as crisp as at 1x";
        EXPECT_GT (upscaled.blended, atOne.blended + 1)
            << crossing.name << ": the measure sees an upscaled picture";
    }
}
