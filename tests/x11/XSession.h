#pragma once

#include <juce_graphics/juce_graphics.h>

// The X server side of the window tests: a display to draw on, its pixels and its error handling. Kept
// out of the tests' own files because Xlib's macros (None, Status, Bool...) collide with other headers.
namespace xsession
{
// Makes DISPLAY name a working X server: the one it already names, or else a private Xvfb that ends with
// this process, with this program's error handlers installed. Returns why neither could be had, or an
// empty string.
juce::String useDisplay();

// Routes X errors to a handler of this program's own. Outside a JUCE application neither JUCE copy (the
// host's or the plug-in's) installs one, which leaves Xlib's default that ends the process on the first
// error; and a handler that a plug-in installs points into a module that is unloaded later.
void installErrorHandlers();

// How many X errors the handler has seen.
int errorCount();

// The screen's pixels over an area of the root window, as the X server holds them.
juce::Image captureScreen (juce::Rectangle<int> area);
} // namespace xsession
