#pragma once

#include <juce_graphics/juce_graphics.h>

// Opens the plug-in's editor in a top-level window at (left, top) and keeps it up, answering the test's
// requests read from standard input, one JSON line each on standard output:
//   state                the window's screen bounds and the host-visible parameter values as text
//   set NAME VALUE       sets a parameter from the host, as automation does
//   process              plays a quiet tone through the plug-in; reports the largest output change
//   quit                 closes the editor and ends the session (so does the end of standard input)
// The first line, printed once the window is up, is a state line with the user's documents folder.
int runEditorSession (const juce::File& bundle, juce::Point<int> topLeft);
