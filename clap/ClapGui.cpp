#include "ClapGui.h"

#include "processor/FrontEnd.h"

namespace
{
// How often the host's timer runs the editor's messages and window events: about a frame of a 60 Hz screen.
constexpr uint32_t timerPeriodMs = 16;
} // namespace

ClapGui::ClapGui (PluginProcessor& processorToShow, const clap_host* hostToUse, TellHost tellHostToUse)
    : processor (processorToShow), host (hostToUse),
      hostGui (static_cast<const clap_host_gui*> (host->get_extension (host, CLAP_EXT_GUI))),
      hostTimers (
          static_cast<const clap_host_timer_support*> (host->get_extension (host, CLAP_EXT_TIMER_SUPPORT))),
      tellHost (std::move (tellHostToUse))
{
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    if (hostTimers != nullptr)
        hostTimers->register_timer (host, timerPeriodMs, &timer);
    for (size_t i = 0; i < clapParameters::settings.size(); ++i)
        shownValues[i] = frontEnd::plainValueOf (
            *processor.parameters.getParameter (clapParameters::settings[i].parameter->id));
    editor.reset (processor.createEditorIfNeeded());
    frame = std::make_unique<embeddedEditor::Frame> (*editor);
    editor->addComponentListener (this);
    processor.addListener (this);
}

ClapGui::~ClapGui()
{
    if (timer != CLAP_INVALID_ID)
        hostTimers->unregister_timer (host, timer);
    processor.removeListener (this);
    editor->removeComponentListener (this);
    frame.reset();
    editor.reset();
}

bool ClapGui::setParent (clap_xwnd window)
{
    frame->addToDesktop (0, reinterpret_cast<void*> (window));
    return frame->isOnDesktop();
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
    if (!wasResized)
        return;
    frame->setSize (editor->getWidth(), editor->getHeight());
    if (hostGui != nullptr)
        hostGui->request_resize (host, width(), height());
}
