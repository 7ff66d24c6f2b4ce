#pragma once

#include <juce_graphics/juce_graphics.h>

// Opens the plug-in's editor in a top-level window at (left, top) and keeps it up, answering the test's
// requests read from standard input, one JSON line each on standard output:
//   state                the window's screen bounds and the host-visible parameter values as text
//   set NAME VALUE       sets a parameter from the host, as automation does
//   process              plays a quiet tone through the plug-in; reports the largest output change
//   uia                  the plug-in window's UI Automation tree as a screen reader reads it (UiaClient.h)
//   uia-invoke NAME      invokes the Invoke pattern of the element with the name
//   uia-set NAME VALUE   sets the element's value through its RangeValue pattern
//   quit                 closes the editor and ends the session (so does the end of standard input)
// The first line, printed once the window is up, is a state line with the user's documents folder.
//
// The uia requests are answered only when the process's main thread, which runs the message loop, joined
// the multithreaded apartment before JUCE started (the probe's --mta). Wine 8.0's UI Automation hangs for
// good when the provider lives in a single-threaded apartment, as a host's message thread normally does:
// the apartment's thread, busy with one call, waits on a thread of Wine's that makes another call into the
// same apartment (seen with the client on the message thread in UiaNodeFromHandle, and with the client on a
// thread of its own in the first UiaNavigate to a child). In the multithreaded apartment Wine calls the
// provider directly, all within the request, while the message thread and the editor's own work wait.
int runEditorSession (const juce::File& bundle, juce::Point<int> topLeft, bool inMultithreadedApartment);
