#pragma once

// Looking at the plug-in's editor on an X server and clicking it as a user does: shared by the Linux
// window test and the Windows editor under Wine, which both show on the tests' X server.
#include "PluginHost.h"
#include "XSession.h"
#include "support/PrivateHome.h"

#include <gtest/gtest.h>

namespace onscreen
{
// Where things are in the editor at its working size, 550 x 328, in the editor's own coordinates.
namespace layout
{
constexpr int natural = 3;
constexpr int sharp = 6;

inline const juce::Colour background{0xff202328};
inline const juce::Colour accent{0xff358cff};
inline const juce::Colour field{0xff0b0b0b};
inline const juce::Colour foreground{0xffffffff};

const juce::Point<int> emptySpot{20, 150};
const juce::Point<int> leftOfBand{31, 283};
const juce::Point<int> bandLeftOfStrip{32, 283};
const juce::Point<int> bandBetweenFirstSegments{101, 283};

inline juce::Rectangle<int> toneButton (int index)
{
    return {34 + 69 * index, 274, 67, 18};
}

// Inside a segment, clear of its centred caption and of the rounded ends of the strip.
inline juce::Point<int> segmentFill (int index)
{
    return toneButton (index).getPosition() + juce::Point<int>{4, 9};
}

// "A", "B", "C".
inline juce::Rectangle<int> memoryButton (int slot)
{
    return {295 + 33 * slot, 7, 27, 18};
}

// Inside a memory button's pill, left of its letter.
inline juce::Point<int> memoryFill (int slot)
{
    return memoryButton (slot).getPosition() + juce::Point<int>{4, 9};
}

const juce::Rectangle<int> bypassButton{470, 7, 70, 18};

// The captions, as laid out; their text is centred in them.
const juce::Rectangle<int> effectCaption{182, 56, 177, 16};
const juce::Rectangle<int> expandCaption{172, 197, 69, 12};
const juce::Rectangle<int> compressCaption{312, 197, 69, 12};
const juce::Rectangle<int> toneCaption{173, 249, 200, 14};

// The agreement panel at 720 x 600: its text box, and the "I Accept" button at the bottom centre.
const juce::Rectangle<int> agreementTextBox{10, 10, 700, 548};
const juce::Rectangle<int> acceptButton{318, 568, 85, 22};
const juce::Point<int> panelBackground{4, 300};

// The knobs, and the tone strip with its accent band.
const juce::Rectangle<int> attackKnob{103, 114, 55, 70};
const juce::Rectangle<int> effectKnob{207, 84, 131, 138};
const juce::Rectangle<int> releaseKnob{385, 114, 55, 70};
const juce::Rectangle<int> resetButton{394, 7, 70, 18};
const juce::Rectangle<int> toneStrip{32, 272, 485, 22};

// Where the keyboard's focus outline, 2 pixels out from a control, crosses the middle of its left side.
inline juce::Point<int> focusOutlineLeftOf (juce::Rectangle<int> control)
{
    return {control.getX() - 2, control.getCentreY()};
}
} // namespace layout

// Runs the message loop (which also carries an in-process plug-in's drawing, timers and messages) until
// the condition holds or the limit has passed.
template <typename Condition> bool pumpUntil (Condition condition, int limitMs = 10000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        hosting::runMessageLoop (20);
    }
    return true;
}

::testing::AssertionResult showsColour (const juce::Image& shot, juce::Point<int> at, juce::Colour expected);

// The pixels of an area that stand clearly apart from its background (drawn text or lines): how many, and
// the smallest rectangle that holds them.
struct Ink
{
    int pixels = 0;
    juce::Rectangle<int> extent;
};
Ink inkIn (const juce::Image& shot, juce::Rectangle<int> area, juce::Colour background);

// Keeps a screenshot among the test artefacts (for a person to look at) and says where it went.
juce::File saveArtefact (const juce::Image& shot, const juce::String& name);

// A left click at a point of the screen, with the real mouse pointer (xdotool).
::testing::AssertionResult clickAt (juce::Point<int> screenPoint);

// Keys typed on the real keyboard into the window that has the input focus (xdotool's key names: "Tab",
// "shift+Tab", "space", "Prior" for Page Up...).
::testing::AssertionResult typeKeys (const juce::StringArray& keys);

// What xdotool prints for these arguments (window ids, geometry), or nothing when it fails.
juce::String xdotoolOutput (const juce::StringArray& arguments);

// The window tests' fixture: a display to draw on (the test is skipped without one), X errors reported rather
// than fatal, and a home of the test's own for the agreement record.
class OnScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const auto problem = xsession::useDisplay(); problem.isNotEmpty())
            GTEST_SKIP() << "no X server: install xvfb (" << problem << ")";
    }

    const PrivateHome home;
};

// The built plug-in's editor (a VST3 bundle's, or an LV2 bundle's UI) in a top-level window of this
// process, as a DAW on Linux shows it: no title
// bar, and under Xvfb no window manager to move it, so the window's pixels are the editor's. A content scale
// other than 1 is asked of the plug-in as a VST3 host asks it on a high-resolution screen.
class HostedEditor
{
public:
    HostedEditor (const juce::File& bundle, juce::Point<int> topLeft, float contentScale = 1.0f);
    ~HostedEditor();

    juce::AudioPluginInstance* plugin() const { return loaded.instance.get(); }
    juce::Rectangle<int> screenBounds() const;
    juce::String error() const { return loaded.error; }

private:
    hosting::LoadedPlugin loaded;
    std::unique_ptr<juce::AudioProcessorEditor> window;
};
} // namespace onscreen
