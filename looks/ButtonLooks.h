#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Which corners of a button's shape are rounded.
enum class RoundedCorners
{
    none,
    left,
    right,
    all
};

// Segments of the tone strip: square inner joints, rounded outer ends. They paint the button's own
// toggle colours and show no mouse-over. One drawing for all segments, differing only in the corners.
template <RoundedCorners corners> class ToneSegmentLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
};

// The first segment, the five inner ones and the last.
using LeftModeButtonLookAndFeel = ToneSegmentLookAndFeel<RoundedCorners::left>;
using ModeButtonLookAndFeel = ToneSegmentLookAndFeel<RoundedCorners::none>;
using RightModeButtonLookAndFeel = ToneSegmentLookAndFeel<RoundedCorners::right>;

// Outlined pills for Bypass, Reset and the memory slots, in the button's own toggle colours.
class BypassButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
};

// The agreement panel's buttons: always accent blue with white text.
class MainButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
};

// The agreement text view: its scroll-bar thumb in the accent blue.
class MyTextEditorLookAndFeel : public juce::LookAndFeel_V4
{
public:
    MyTextEditorLookAndFeel();
};
