#pragma once

// The editor in a CLAP host's window (X11 on Linux, Win32 on Windows): made and shown on the host's main
// thread, its messages and window events run by the host's timer on Linux and by the host's own message
// loop on Windows, every change it makes to a setting told to the host (a gesture around it, so that the
// host records it as automation), and every change the host makes shown. CLAP's X11 and Win32 windows count
// physical pixels: the framework draws the editor at the scale the system gives its display (its platform
// scale: on Windows the monitor's; on Linux a plug-in's framework leaves it to the host), unless the host
// asks for a scale of its own, which then holds; the sizes told are the window's.
#include "ClapParameters.h"
#include "editor/EmbeddedEditor.h"
#include "processor/PluginProcessor.h"

#include <clap/clap.h>

#include <array>
#include <functional>
#include <memory>

// The kind of host window the editor embeds in, on this platform.
#if JUCE_WINDOWS
inline constexpr const char* clapWindowApi = CLAP_WINDOW_API_WIN32;
#else
inline constexpr const char* clapWindowApi = CLAP_WINDOW_API_X11;
#endif

class ClapGui : private juce::AudioProcessorListener,
                private juce::ComponentListener,
                private juce::ComponentPeer::ScaleFactorListener,
                private juce::Timer
{
public:
    // Whether the host can run the editor: on Linux only through its timer.
    static bool canRunIn (const clap_host* host);

    enum class Change
    {
        value,
        gestureBegin,
        gestureEnd
    };
    // Told of each change on the main thread: the parameter's ID, its plain value.
    using TellHost = std::function<void (Change, clap_id, double)>;

    ClapGui (PluginProcessor& processor, const clap_host* host, TellHost tellHost);
    ~ClapGui() override;

    // The window's size in physical pixels.
    uint32_t width() const { return physical (frame->getWidth()); }
    uint32_t height() const { return physical (frame->getHeight()); }
    // The host's scale for its window, in place of the display's; false for one that is no scale.
    bool setScale (double scale);
    bool setParent (const clap_window& window);
    void setVisible (bool visible);
    void onTimer (clap_id timer);
    // One of the framework's file descriptors that the host watches for us has something to read.
    void onFd (int fd);

private:
    void tell (Change change, int parameterIndex);
    void showHostValues();
    void timerCallback() override;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override;
    void nativeScaleFactorChanged (double) override;

    double platformScale() const;
    uint32_t physical (int logical) const;
    // The editor scaled by what the platform's scale leaves of the host's, and the frame around it; the host
    // asked for the window's new size where it changed.
    void fitToScale();

    PluginProcessor& processor;
    const clap_host* host;
    const clap_host_gui* hostGui;
    const clap_host_timer_support* hostTimers;
    TellHost tellHost;
    clap_id timer = CLAP_INVALID_ID;
    // Each setting's value as the editor last showed it: the host's changes (its events, a restored state)
    // reach the editor at the next timer.
    std::array<float, clapParameters::settings.size()> shownValues{};
    bool showingHostValue = false;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<embeddedEditor::Frame> frame;
    double hostScale = 0.0; // 0 until the host asks for one
#if JUCE_LINUX
    // Where the host watches file descriptors (posix-fd-support), the framework's: its messages and window
    // events then run as soon as they come rather than at the next timer.
    class WatchedFds;
    std::unique_ptr<WatchedFds> watchedFds;
#endif
};
