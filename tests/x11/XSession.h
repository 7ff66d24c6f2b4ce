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

// A host's window as a plain X window at the top left of the screen (no window manager moves it), in
// physical pixels, shown; the window id as Xlib's. Ends with the object.
class HostWindow
{
public:
    HostWindow (int width, int height);
    ~HostWindow();
    HostWindow (const HostWindow&) = delete;
    HostWindow& operator= (const HostWindow&) = delete;

    unsigned long id() const { return window; }
    void resize (int width, int height) const;
    // Where its first child (a plug-in's window embedded in it) lies, in physical pixels; empty without one.
    juce::Rectangle<int> childBounds() const;

private:
    unsigned long window = 0;
};
} // namespace xsession
