#pragma once

// What the front ends of our own need to show the editor in a host's window (LV2 UI, CLAP GUI): a frame
// that holds it, and the framework's messages and window events run from the host's loop.
#include "looks/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
// The framework's own dispatch of one pending message or window event (not in its headers).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace embeddedEditor
{
// On Windows the host's own message loop runs the framework's messages and window events (they reach its
// windows' procedures); on Linux the front end runs them from a callback of the host's (a timer).
#if JUCE_WINDOWS
inline constexpr bool hostLoopRunsMessages = true;
#else
inline constexpr bool hostLoopRunsMessages = false;
#endif

// Runs the messages and window events that are pending, at most so many, so that a flood of them cannot
// hold up the host's own loop.
inline void dispatchPendingMessages()
{
    constexpr int messagesPerCall = 200;
    for (int i = 0; i < messagesPerCall && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

// What the host's window holds: the editor, at its own size, in the top left corner. A host may give the
// window another size (suil's GTK wrapper, in jalv.gtk3 and others, stretches an embedded window over all
// the room the host has, which never shrinks after the agreement): the frame takes it, and the editor keeps
// the size its layout is made for.
class Frame : public juce::Component
{
public:
    explicit Frame (juce::Component& editorToHold)
    {
        setOpaque (true);
        addAndMakeVisible (editorToHold);
        setSize (editorToHold.getWidth(), editorToHold.getHeight());
    }

    void paint (juce::Graphics& g) override { g.fillAll (backgroundColour); }
};
} // namespace embeddedEditor
