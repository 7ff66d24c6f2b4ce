#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

// What the probe's interactive sessions (the VST3's editor, the CLAP's) share: one JSON line of a report on
// standard output, and the loop that answers the test's requests.
void printLine (const juce::var& report);

// A report of a request that could not be answered.
juce::var failure (const juce::String& error);

// Screen bounds as the tests read them: [x, y, width, height].
juce::var boundsOf (juce::Rectangle<int> area);

// Runs the message loop, which draws the editor and delivers its clicks, while the requests read from
// standard input (a line each) are answered on the message thread, until one is answered with false or
// the input ends.
void serveRequests (const std::function<bool (const juce::String& request)>& answer);
