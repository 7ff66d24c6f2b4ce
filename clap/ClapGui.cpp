#include "ClapGui.h"

#include "processor/FrontEnd.h"

#include <cmath>
#include <cstring>

#if JUCE_LINUX
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <algorithm>
#include <vector>
#endif

namespace
{
// How often the editor's messages and window events run from the host's timer, and the host's changes are
// shown: about a frame of a 60 Hz screen.
constexpr uint32_t editorPeriodMs = 16;
} // namespace

#if JUCE_LINUX
// The framework's file descriptors (the display's connection, its message queue) kept registered with the
// host as the framework adds and removes them.
class ClapGui::WatchedFds : private juce::LinuxEventLoopInternal::Listener
{
public:
    WatchedFds (const clap_host* hostToUse, const clap_host_posix_fd_support& supportToUse)
        : host (hostToUse), support (supportToUse)
    {
        juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);
        fdCallbacksChanged();
    }

    ~WatchedFds() override
    {
        juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);
        for (const auto fd : watched)
            support.unregister_fd (host, fd);
    }

private:
    void fdCallbacksChanged() override
    {
        auto wanted = juce::LinuxEventLoopInternal::getRegisteredFds();
        std::sort (wanted.begin(), wanted.end());
        for (const auto fd : watched)
            if (!std::binary_search (wanted.begin(), wanted.end(), fd))
                support.unregister_fd (host, fd);
        std::vector<int> nowWatched;
        for (const auto fd : wanted)
            if (std::binary_search (watched.begin(), watched.end(), fd) ||
                support.register_fd (host, fd, CLAP_POSIX_FD_READ))
                nowWatched.push_back (fd);
        watched = std::move (nowWatched);
    }

    const clap_host* host;
    const clap_host_posix_fd_support& support;
    std::vector<int> watched; // sorted
};
#endif

bool ClapGui::canRunIn (const clap_host* host)
{
    return embeddedEditor::hostLoopRunsMessages ||
           host->get_extension (host, CLAP_EXT_TIMER_SUPPORT) != nullptr;
}

ClapGui::ClapGui (PluginProcessor& processorToShow, const clap_host* hostToUse, TellHost tellHostToUse)
    : processor (processorToShow), host (hostToUse),
      hostGui (static_cast<const clap_host_gui*> (host->get_extension (host, CLAP_EXT_GUI))),
      hostTimers (
          static_cast<const clap_host_timer_support*> (host->get_extension (host, CLAP_EXT_TIMER_SUPPORT))),
      tellHost (std::move (tellHostToUse))
{
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    // Where the host's loop runs the framework's messages, the framework's own timer shows the host's
    // changes; elsewhere the host's timer runs both.
    if constexpr (embeddedEditor::hostLoopRunsMessages)
        startTimer ((int) editorPeriodMs);
    else if (hostTimers != nullptr)
        hostTimers->register_timer (host, editorPeriodMs, &timer);
    for (size_t i = 0; i < clapParameters::settings.size(); ++i)
        shownValues[i] = frontEnd::plainValueOf (
            *processor.parameters.getParameter (clapParameters::settings[i].parameter->id));
    editor.reset (processor.createEditorIfNeeded());
    frame = std::make_unique<embeddedEditor::Frame> (*editor);
    editor->addComponentListener (this);
    processor.addListener (this);
#if JUCE_LINUX
    if (const auto* fds = static_cast<const clap_host_posix_fd_support*> (
            host->get_extension (host, CLAP_EXT_POSIX_FD_SUPPORT)))
        watchedFds = std::make_unique<WatchedFds> (host, *fds);
#endif
}

ClapGui::~ClapGui()
{
    stopTimer();
    if (auto* peer = frame->getPeer())
        peer->removeScaleFactorListener (this);
#if JUCE_LINUX
    watchedFds.reset();
#endif
    if (timer != CLAP_INVALID_ID)
        hostTimers->unregister_timer (host, timer);
    processor.removeListener (this);
    editor->removeComponentListener (this);
    frame.reset();
    editor.reset();
}

// The editor as a child of the host's window, as JUCE's VST3 wrapper embeds it.
bool ClapGui::setParent (const clap_window& window)
{
    if (std::strcmp (window.api, clapWindowApi) != 0)
        return false;
    // A new parent makes a new peer, and deletes the one listened to.
    if (auto* peer = frame->getPeer())
        peer->removeScaleFactorListener (this);
#if JUCE_WINDOWS
    frame->addToDesktop (0, window.win32);
#else
    frame->addToDesktop (0, reinterpret_cast<void*> (window.x11));
#endif
    if (!frame->isOnDesktop())
        return false;
    // The window now has its display's scale, which the size told before could only take from the
    // primary display.
    if (auto* peer = frame->getPeer())
        peer->addScaleFactorListener (this);
    fitToScale();
    return true;
}

bool ClapGui::setScale (double scale)
{
    // Beyond these a window of the editor's would be smaller than a control or larger than any screen.
    if (!(scale >= 0.25 && scale <= 8.0))
        return false;
    hostScale = scale;
    fitToScale();
    return true;
}

double ClapGui::platformScale() const
{
    if (const auto* peer = frame->getPeer())
        return peer->getPlatformScaleFactor();
    const auto& desktop = juce::Desktop::getInstance();
    const auto* display = desktop.getDisplays().getPrimaryDisplay();
    return display != nullptr ? display->scale / (double) desktop.getGlobalScaleFactor() : 1.0;
}

uint32_t ClapGui::physical (int logical) const
{
    return (uint32_t) std::lround (logical * platformScale());
}

void ClapGui::fitToScale()
{
    const auto before = std::pair (width(), height());
    const auto editorScale = hostScale > 0.0 ? (float) (hostScale / platformScale()) : 1.0f;
    if (editor->getTransform() != juce::AffineTransform::scale (editorScale))
        editor->setScaleFactor (editorScale);
    frame->setSize (juce::roundToInt (editor->getWidth() * editorScale),
                    juce::roundToInt (editor->getHeight() * editorScale));
    if (hostGui != nullptr && frame->isOnDesktop() && std::pair (width(), height()) != before)
        hostGui->request_resize (host, width(), height());
}

void ClapGui::nativeScaleFactorChanged (double)
{
    fitToScale();
}

void ClapGui::setVisible (bool visible)
{
    frame->setVisible (visible);
}

void ClapGui::onTimer (clap_id id)
{
    if (id != timer)
        return;
    showHostValues();
    embeddedEditor::dispatchPendingMessages();
}

void ClapGui::onFd ([[maybe_unused]] int fd)
{
#if JUCE_LINUX
    if (watchedFds != nullptr)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
#endif
}

void ClapGui::timerCallback()
{
    showHostValues();
}

// The host sets the parameters without the framework's listeners (on the audio thread, which must not
// lock); the editor's controls hear of it here, and the host is not told its own values back.
void ClapGui::showHostValues()
{
    const juce::ScopedValueSetter<bool> fromHost (showingHostValue, true);
    for (size_t i = 0; i < clapParameters::settings.size(); ++i)
    {
        auto& parameter = *processor.parameters.getParameter (clapParameters::settings[i].parameter->id);
        const auto value = frontEnd::plainValueOf (parameter);
        if (value == shownValues[i])
            continue;
        shownValues[i] = value;
        parameter.sendValueChangedMessageToListeners (parameter.getValue());
    }
}

// A change the editor made, on the main thread; one from the host (its events, a restored state) comes
// from elsewhere or not through the listeners at all.
void ClapGui::tell (Change change, int parameterIndex)
{
    if (showingHostValue || !juce::MessageManager::existsAndIsCurrentThread())
        return;
    for (size_t i = 0; i < clapParameters::settings.size(); ++i)
    {
        auto& parameter = *processor.parameters.getParameter (clapParameters::settings[i].parameter->id);
        if (parameter.getParameterIndex() != parameterIndex)
            continue;
        shownValues[i] = frontEnd::plainValueOf (parameter);
        tellHost (change, clapParameters::settings[i].id, shownValues[i]);
    }
}

void ClapGui::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float)
{
    tell (Change::value, parameterIndex);
}

void ClapGui::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
{
    tell (Change::gestureBegin, parameterIndex);
}

void ClapGui::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex)
{
    tell (Change::gestureEnd, parameterIndex);
}

// The editor grows while the agreement shows and shrinks once it is accepted; the host's window follows.
void ClapGui::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (wasResized)
        fitToScale();
}
