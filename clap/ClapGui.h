#pragma once

// The editor in a CLAP host's X11 window: made and shown on the host's main thread, its messages and window
// events run by the host's timer, every change it makes to a setting told to the host (a gesture around
// it, so that the host records it as automation), and every change the host makes shown.
#include "ClapParameters.h"
#include "editor/EmbeddedEditor.h"
#include "processor/PluginProcessor.h"

#include <clap/clap.h>

#include <array>
#include <functional>
#include <memory>

class ClapGui : private juce::AudioProcessorListener, private juce::ComponentListener
{
public:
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

    uint32_t width() const { return (uint32_t) editor->getWidth(); }
    uint32_t height() const { return (uint32_t) editor->getHeight(); }
    bool setParent (clap_xwnd window);
    void setVisible (bool visible);
    void onTimer (clap_id timer);

private:
    void tell (Change change, int parameterIndex);
    void showHostValues();
    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override;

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
};
