/*
 * Shows a VST3 plug-in's editor in a desktop window and answers text requests about it. The entry
 * function loads and prepares the plug-in, hands its ownership to the session and prints a first
 * state before it serves requests. Each request is answered with one line: parameter and audio
 * requests act on the plug-in itself and report the state that follows, while the UI Automation
 * requests go through the native window that the plug-in made inside the host's. Audio is rendered
 * in the same call that answers the request, so the plug-in must have been prepared beforehand.
 */
#include "EditorSession.h"

#include "../../support/AudioFiles.h"
#include "../../support/Tone.h"
#include "CrossHost.h"
#include "RequestLoop.h"
#include "UiaClient.h"

#include <cstdio>

namespace
{
class EditorSession
{
public:
    EditorSession (std::unique_ptr<juce::AudioPluginInstance> pluginToShow, juce::Point<int> topLeft,
                   const juce::String& pluginModuleName, bool automationReady)
        : plugin (std::move (pluginToShow)), moduleName (pluginModuleName),
          automationAllowed (automationReady)
    {
        // The caller owns the editor it gets here. Null means the plug-in has none; the session
        // then stays without a window, and isShowing() has to be checked before state(), which
        // uses the window.
        window.reset (plugin->createEditorIfNeeded());
        if (window == nullptr)
            return;

        // No title bar, so that the window's pixels are the editor's alone.
        window->setTopLeftPosition (topLeft);
        window->addToDesktop (0);
        window->setVisible (true);
    }

    ~EditorSession()
    {
        // An editor refers to its processor, so it has to go first; the plug-in is released and
        // destroyed only afterwards.
        window.reset();
        plugin->releaseResources();
    }

    bool isShowing() const { return window != nullptr; }

    juce::var state() const
    {
        auto report = juce::var (new juce::DynamicObject());
        auto* fields = report.getDynamicObject();
        fields->setProperty ("bounds", boundsOf (window->getScreenBounds()));

        auto values = juce::var (new juce::DynamicObject());
        for (auto* parameter : plugin->getParameters())
            values.getDynamicObject()->setProperty (parameter->getName (64),
                                                    parameter->getCurrentValueAsText());
        fields->setProperty ("parameters", values);
        return report;
    }

    // Answers one request; false when the session is to end.
    bool answer (const juce::String& line)
    {
        // Quoted names stay one word with their quotes on, so the names are unquoted below. The
        // word counts are part of each match: a set without a value falls through to the unknown
        // request.
        const auto words = juce::StringArray::fromTokens (line, " ", "\"");
        const auto request = words[0];

        if (request == "quit")
            return false;

        if (request == "state")
            printLine (state());
        else if (request == "set" && words.size() == 3)
            printLine (set (words[1].unquoted(), words[2].getFloatValue()));
        else if (request == "process")
            printLine (process());
        else if (request == "uia" && words.size() == 1)
            printLine (automation ([] (HWND w) { return uiaclient::readTree (w); }));
        else if (request == "uia-invoke" && words.size() == 2)
            printLine (automation ([&] (HWND w) { return uiaclient::invoke (w, words[1].unquoted()); }));
        else if (request == "uia-set" && words.size() == 3)
            printLine (automation (
                [&] (HWND w)
                { return uiaclient::setRangeValue (w, words[1].unquoted(), words[2].getDoubleValue()); }));
        else
            printLine (failure ("unknown request: " + line));

        return true;
    }

private:
    // Runs a client request on the plug-in's own window inside the host's, the one its UI Automation
    // provider answers for.
    template <typename ClientRequest> juce::var automation (ClientRequest&& clientRequest) const
    {
        // Checked before any client call is made, because in a single-threaded apartment such a
        // call may never return and the session would hang with it.
        if (!automationAllowed)
            return failure ("UI Automation requests need a session started with --mta");

        // On Windows the peer's native handle is the host window's HWND, the place where the
        // search for the plug-in's child window starts.
        auto* peer = window->getPeer();
        auto* pluginWindow = peer != nullptr
                                 ? uiaclient::findPluginWindow ((HWND) peer->getNativeHandle(), moduleName)
                                 : nullptr;
        if (pluginWindow == nullptr)
            return failure ("the plug-in has no window of its own inside the host's");
        return clientRequest (pluginWindow);
    }

    juce::var set (const juce::String& name, float plainValue)
    {
        auto* parameter = hosting::findParameter (*plugin, name);
        if (parameter == nullptr)
            return failure ("no parameter " + name);

        // The value is in the parameter's own units, not normalised to 0..1. The state returned
        // next shows the text the parameter gives for it.
        hosting::setPlainValue (*parameter, plainValue);
        return state();
    }

    // Half a second of a 700 Hz tone at -40 dBFS: well inside the range the Effect knob lifts or lowers.
    juce::var process()
    {
        // Two channels, and half the sample rate as the length: at 48000 Hz that would be 24000
        // samples. The input is kept unchanged, since the output is compared with it afterwards.
        const auto input = makeTone (2, (int) crosshost::sampleRate / 2, 700.0, -40.0, crosshost::sampleRate);
        const auto output = crosshost::renderInBlocks (*plugin, input);

        // Taken after the render, so the parameter texts are those that hold once the audio has
        // run.
        auto report = state();
        report.getDynamicObject()->setProperty ("largestChange", largestDifference (output, input));
        return report;
    }

    // Declared before window, so that even without the destructor's explicit order the editor
    // would be destroyed before its plug-in.
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::String moduleName;
    bool automationAllowed;
    std::unique_ptr<juce::AudioProcessorEditor> window;
};
} // namespace

int runEditorSession (const juce::File& bundle, juce::Point<int> topLeft, bool inMultithreadedApartment)
{
    auto loaded = hosting::loadVst3 (bundle, crosshost::sampleRate, crosshost::blockSize);
    if (loaded.instance == nullptr)
    {
        std::fprintf (stderr, "corvalis-wine-probe: %s\n", loaded.error.toRawUTF8());
        return 1;
    }
    // An empty text means success. This must come before the move below, which leaves
    // loaded.instance empty.
    if (const auto error = crosshost::prepare (*loaded.instance, {}); error.isNotEmpty())
    {
        std::fprintf (stderr, "corvalis-wine-probe: %s\n", error.toRawUTF8());
        return 1;
    }

    // The bundle's file name serves as the module name, because the module inside a VST3 bundle
    // bears the same name.
    EditorSession session (std::move (loaded.instance), topLeft, bundle.getFileName(),
                           inMultithreadedApartment);
    if (!session.isShowing())
    {
        std::fprintf (stderr, "corvalis-wine-probe: the plug-in has no editor\n");
        return 1;
    }

    auto first = session.state();
    first.getDynamicObject()->setProperty (
        "documents", juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getFullPathName());
    printLine (first);

    serveRequests ([&session] (const juce::String& request) { return session.answer (request); });
    return 0;
}
