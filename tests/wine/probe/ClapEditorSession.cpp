/*
 * Embeds a CLAP plug-in's editor in a window and answers text requests about the two. The
 * constructor goes step by step from loading to embedding and stops at the first failure, leaving
 * a message in problem; error() has to be checked before a state is asked for, because state()
 * relies on gui being set. After that the request handler and a timer share the instance: requests
 * read or change it, while the timer picks up what the plug-in asked of the host. Events the timer
 * fetches pile up in told and come out with each later state.
 */
#include "ClapEditorSession.h"

#include "CrossClap.h"
#include "RequestLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

#include <windows.h>

namespace
{
// A drag of parameter 7 reads "begin 7", "value 7 0.5", "end 7". Other event types keep their raw
// number, which stands before the ID.
juce::String textOf (const clapHost::Instance::Told& told)
{
    const auto id = juce::String (told.id);
    switch (told.type)
    {
    case CLAP_EVENT_PARAM_GESTURE_BEGIN:
        return "begin " + id;
    case CLAP_EVENT_PARAM_GESTURE_END:
        return "end " + id;
    case CLAP_EVENT_PARAM_VALUE:
        return "value " + id + " " + juce::String (told.value);
    default:
        return "event " + juce::String (told.type) + " " + id;
    }
}

class ClapEditorSession : private juce::Timer
{
public:
    ClapEditorSession (const juce::File& file, juce::Point<int> topLeft, double scale)
        : module (file.getFullPathName().toStdString()),
          instance (module, crosshost::sampleRate, (uint32_t) crosshost::blockSize)
    {
        if (!instance.ready())
        {
            // The module's own error explains more, so the general text is used only when the
            // module reported none.
            problem = module.error.empty() ? "the plug-in did not start" : module.error;
            return;
        }
        gui = instance.pluginExtension<clap_plugin_gui> (CLAP_EXT_GUI);
        if (gui == nullptr || !gui->create (instance.plugin, CLAP_WINDOW_API_WIN32, false))
        {
            // No editor exists, so the destructor must not call destroy for it. The later failures
            // leave gui set, because by then there is an editor to destroy.
            gui = nullptr;
            problem = "the plug-in made no editor for a Win32 window";
            return;
        }
        // Zero stands for no scale given and skips the call. The scale has to come before
        // get_size, whose answer sizes the window.
        if (scale > 0.0 && !gui->set_scale (instance.plugin, scale))
        {
            problem = "the plug-in's editor took no scale of the host's";
            return;
        }

        uint32_t width = 0, height = 0;
        gui->get_size (instance.plugin, &width, &height);
        // No title bar, so that the window's pixels are the editor's alone.
        window.setOpaque (true);
        window.setBounds (topLeft.x, topLeft.y, (int) width, (int) height);
        // The native window exists only from here on, so getWindowHandle() below depends on this
        // call coming first.
        window.addToDesktop (0);
        window.setVisible (true);
        clap_window parent{CLAP_WINDOW_API_WIN32, {}};
        parent.win32 = window.getWindowHandle();
        if (!gui->set_parent (instance.plugin, &parent) || !gui->show (instance.plugin))
        {
            problem = "the plug-in's editor did not embed in the host's window";
            return;
        }
        // Started only after the editor is embedded, so a session that failed to open gets no
        // callbacks.
        startTimer (10);
    }

    ~ClapEditorSession() override
    {
        // The Timer base outlives the members during destruction, so it is stopped here before the
        // instance goes. The editor is destroyed next, while the window that holds it still
        // exists.
        stopTimer();
        if (gui != nullptr)
            gui->destroy (instance.plugin);
    }

    const std::string& error() const { return problem; }

    juce::var state() const
    {
        auto report = juce::var (new juce::DynamicObject());
        auto* fields = report.getDynamicObject();
        fields->setProperty ("bounds", boundsOf (window.getScreenBounds()));
        uint32_t width = 0, height = 0;
        gui->get_size (instance.plugin, &width, &height);
        fields->setProperty ("size", juce::Array<juce::var>{(int) width, (int) height});

        juce::Array<juce::var> resizes;
        for (const auto& [w, h] : instance.resizeRequests)
            resizes.add (juce::Array<juce::var>{(int) w, (int) h});
        fields->setProperty ("resizeRequests", resizes);

        // Each text is NAME=VALUE, split at the first "=": "A=1.0 dB" gives the field A with "1.0
        // dB", and a further "=" would stay in the value.
        auto values = juce::var (new juce::DynamicObject());
        for (const auto& text : crosshost::parameterTexts (instance))
            values.getDynamicObject()->setProperty (text.upToFirstOccurrenceOf ("=", false, false),
                                                    text.fromFirstOccurrenceOf ("=", false, false));
        fields->setProperty ("parameters", values);

        juce::Array<juce::var> events;
        for (const auto& event : told)
            events.add (textOf (event));
        fields->setProperty ("told", events);
        return report;
    }

    juce::var openingState() const
    {
        auto report = state();
        juce::DynamicObject::Ptr supports = new juce::DynamicObject();
        // The first entry spells out std::tuple because the list's element type is deduced from
        // it; the other two are converted to that type.
        for (const auto& [name, api, floating] : {std::tuple{"win32", CLAP_WINDOW_API_WIN32, false},
                                                  {"win32Floating", CLAP_WINDOW_API_WIN32, true},
                                                  {"x11", CLAP_WINDOW_API_X11, false}})
            supports->setProperty (name, gui->is_api_supported (instance.plugin, api, floating));
        report.getDynamicObject()->setProperty ("supports", supports.get());
        report.getDynamicObject()->setProperty ("timers", (int) instance.timers.size());
        return report;
    }

    // Answers one request; false when the session is to end.
    bool answer (const juce::String& line)
    {
        // Quotes keep a name with spaces in one word but stay part of it, hence unquoted() below:
        // set "A B" 0.5 gives three words. An empty line has no words, and words[0] is then an
        // empty string that ends as an unknown request.
        const auto words = juce::StringArray::fromTokens (line, " ", "\"");
        if (words[0] == "quit")
            return false;
        if (words[0] == "state")
            printLine (state());
        else if (words[0] == "set" && words.size() == 3)
            printLine (set (words[1].unquoted(), words[2].getDoubleValue()));
        else if (words[0] == "redraw")
            printLine (redraw());
        else
            printLine (failure ("unknown request: " + line));
        return true;
    }

private:
    // The host's window and everything in it drawn again at once, as Windows has them drawn when they are
    // uncovered.
    juce::var redraw()
    {
        // With no rectangle or region the whole window is invalidated. RDW_UPDATENOW has it
        // painted before the call returns, so the state line is also the sign that the drawing is
        // done.
        RedrawWindow ((HWND) window.getWindowHandle(), nullptr, nullptr,
                      RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        return state();
    }

    juce::var set (const juce::String& name, double plainValue)
    {
        const auto id = instance.parameterNamed (name.toStdString());
        if (!id)
            return failure ("no parameter " + name);
        clapHost::Events change;
        change.add (0, *id, plainValue);
        instance.flush (change);
        return state();
    }

    // The host's side in its own loop: its window takes the size the plug-in asked for, and the events the
    // plug-in has for the host are fetched by a flush when it asks for one.
    void timerCallback() override
    {
        // Only the newest size counts: with one request handled and three recorded, the window
        // goes straight to the third.
        if (instance.resizeRequests.size() > resizesMade)
        {
            resizesMade = instance.resizeRequests.size();
            const auto [width, height] = instance.resizeRequests.back();
            window.setSize ((int) width, (int) height);
        }
        if (instance.flushRequests > flushesMade)
        {
            // Noted before the flush, so that a request the plug-in makes during it raises the
            // count again and is served at the next tick. Several requests between two ticks share
            // one flush.
            flushesMade = instance.flushRequests;
            for (const auto& event : instance.flushTold())
                told.push_back (event);
        }
    }

    // Declared before instance, which is built from it and must be destroyed before it.
    clapHost::Module module;
    clapHost::Instance instance;
    const clap_plugin_gui* gui = nullptr;
    std::string problem;
    juce::Component window;
    size_t resizesMade = 0;
    int flushesMade = 0;
    std::vector<clapHost::Instance::Told> told;
};
} // namespace

int runClapEditorSession (const juce::File& module, juce::Point<int> topLeft, double scale)
{
    ClapEditorSession session (module, topLeft, scale);
    if (!session.error().empty())
    {
        std::fprintf (stderr, "corvalis-wine-probe: %s\n", session.error().c_str());
        return 1;
    }
    printLine (session.openingState());
    serveRequests ([&session] (const juce::String& request) { return session.answer (request); });
    return 0;
}
