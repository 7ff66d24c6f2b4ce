#pragma once

#include <juce_graphics/juce_graphics.h>

// Opens Corvalis.clap's editor through our CLAP host as a Windows CLAP host does: embedded in a top-level
// window of the host's own at (left, top) by its HWND (at the host's scale where one is given, as a host on
// a high-density screen asks for it before it asks for the size), which follows the sizes the plug-in asks
// for, with the host's message loop running both, and a flush whenever the plug-in asks for one. Answers the
// test's requests read from standard input, one JSON line each:
//   state            the host window's screen bounds, the editor's size, the sizes the plug-in asked for,
//                    the parameters' values as text and every event the plug-in told the host
//   set NAME VALUE   sets a parameter from the host, as a host does when it is not playing (a flush)
//   redraw           has Windows draw the host's window and the editor in it again at once
//   quit             closes the editor and ends the session (so does the end of standard input)
// The first line, printed once the window is up, is a state line with the window kinds the plug-in's GUI
// supports and the timers it asked the host for.
//
// The framework's windows draw what they repaint at the next vertical blank, which they learn of from
// DXGI's IDXGIOutput::WaitForVBlank. Wine 8.0 implements none (E_NOTIMPL), so under Wine only the paints
// that Windows asks for (the first, when the window shows) reach the screen, the VST3's editor's as the
// CLAP's; the tests ask for a redraw before they look again.
int runClapEditorSession (const juce::File& module, juce::Point<int> topLeft, double scale);
