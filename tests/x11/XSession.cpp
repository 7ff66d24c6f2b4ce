#include "XSession.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <utility>

namespace xsession
{
namespace
{
int errorsSeen = 0;
std::set<std::pair<int, int>> errorsReported;

// Reports each kind of error once: JUCE asks for window-manager properties that a bare Xvfb has never
// heard of, again and again.
int logError (Display* display, XErrorEvent* event)
{
    ++errorsSeen;

    if (!errorsReported.insert ({(int) event->error_code, (int) event->request_code}).second)
        return 0;

    char text[256] = {};
    XGetErrorText (display, event->error_code, text, sizeof (text));
    std::fprintf (stderr, "X error: %s (request %d.%d on 0x%lx); later ones of this kind are not shown\n",
                  text, (int) event->request_code, (int) event->minor_code, event->resourceid);
    return 0;
}

int logLostConnection (Display*)
{
    // Xlib ends the process when this returns; say why first.
    std::fputs ("X error: the connection to the X server was lost\n", stderr);
    return 0;
}

// The server the tests draw on, and a connection of our own to it for reading pixels back. It lives in a
// function-local static so that it outlasts main, and with it JUCE's own connections.
class Session
{
public:
    static constexpr int firstPrivateDisplay = 64;

    ~Session()
    {
        if (display != nullptr)
            XCloseDisplay (display);

        // A private Xvfb runs with -terminate: with the last client gone (JUCE closed its connections when
        // main returned) it exits by itself and removes its socket and lock file; killing is the fallback.
        if (server != nullptr && !server->waitForProcessToFinish (10000))
            server->kill();
    }

    juce::String open()
    {
        if (display != nullptr)
            return {};

        if (const auto* name = std::getenv ("DISPLAY"); name != nullptr && *name != 0)
            if ((display = XOpenDisplay (nullptr)) != nullptr)
                return {};

        // Never display :0, where programs without DISPLAY look for a server (the framework does): a test
        // running beside this one would find ours and lose its connection when ours ends. A number another
        // server holds makes Xvfb exit at once; -displayfd writes the number once it takes connections.
        juce::String number;
        for (int candidate = firstPrivateDisplay; number.isEmpty() && candidate < firstPrivateDisplay + 256;
             ++candidate)
        {
            server = std::make_unique<juce::ChildProcess>();
            if (!server->start ({"Xvfb", ":" + juce::String (candidate), "-displayfd", "1", "-terminate",
                                 "-screen", "0", "1920x1280x24", "-nolisten", "tcp"},
                                juce::ChildProcess::wantStdOut))
            {
                server.reset();
                return "Xvfb could not be run";
            }

            for (char c = 0; server->readProcessOutput (&c, 1) == 1 && c != '\n';)
                number += c;
        }

        if (number.isEmpty() || !number.containsOnly ("0123456789"))
        {
            server.reset();
            return "Xvfb did not start";
        }

        setenv ("DISPLAY", (":" + number).toRawUTF8(), 1);

        if ((display = XOpenDisplay (nullptr)) == nullptr)
            return "cannot connect to the Xvfb on :" + number;

        return {};
    }

    Display* display = nullptr;

private:
    std::unique_ptr<juce::ChildProcess> server;
};

Session& session()
{
    static Session instance;
    return instance;
}

// One channel of a pixel, scaled to 0..255 whatever the visual's bit depth.
juce::uint8 channel (unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;

    const auto shift = std::countr_zero (mask);
    const auto maximum = mask >> shift;
    return (juce::uint8) (((pixel & mask) >> shift) * 255 / maximum);
}
} // namespace

juce::String useDisplay()
{
    auto problem = session().open();
    if (problem.isEmpty())
        installErrorHandlers();
    return problem;
}

void installErrorHandlers()
{
    XSetErrorHandler (logError);
    XSetIOErrorHandler (logLostConnection);
}

int errorCount()
{
    return errorsSeen;
}

juce::Image captureScreen (juce::Rectangle<int> area)
{
    auto* display = session().display;

    if (display == nullptr || area.isEmpty())
        return {};

    auto* xImage = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                              (unsigned) area.getWidth(), (unsigned) area.getHeight(), AllPlanes, ZPixmap);

    if (xImage == nullptr)
        return {};

    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);

    for (int y = 0; y < area.getHeight(); ++y)
    {
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto pixel = XGetPixel (xImage, x, y);
            image.setPixelAt (x, y,
                              juce::Colour (channel (pixel, xImage->red_mask),
                                            channel (pixel, xImage->green_mask),
                                            channel (pixel, xImage->blue_mask)));
        }
    }

    XDestroyImage (xImage);
    return image;
}

HostWindow::HostWindow (int width, int height)
{
    auto* display = session().display;
    if (display == nullptr)
        return;
    const auto screen = DefaultScreen (display);
    window =
        XCreateSimpleWindow (display, RootWindow (display, screen), 0, 0, (unsigned) width, (unsigned) height,
                             0, BlackPixel (display, screen), BlackPixel (display, screen));
    XMapWindow (display, window);
    XSync (display, False);
}

HostWindow::~HostWindow()
{
    if (window != 0)
    {
        XDestroyWindow (session().display, window);
        XSync (session().display, False);
    }
}

void HostWindow::resize (int width, int height) const
{
    XResizeWindow (session().display, window, (unsigned) width, (unsigned) height);
    XSync (session().display, False);
}

juce::Rectangle<int> HostWindow::childBounds() const
{
    auto* display = session().display;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (window == 0 || XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return {};
    juce::Rectangle<int> bounds;
    if (count > 0)
    {
        int x = 0, y = 0;
        unsigned width = 0, height = 0, border = 0, depth = 0;
        if (XGetGeometry (display, children[0], &root, &x, &y, &width, &height, &border, &depth) != 0)
            bounds = {x, y, (int) width, (int) height};
    }
    if (children != nullptr)
        XFree (children);
    return bounds;
}

} // namespace xsession
