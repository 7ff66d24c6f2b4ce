// The editor as an LV2 UI (an X11 window inside the host's): it edits the DSP instance's processor, which
// the host hands over through instance-access, and tells the host every parameter change through the
// control ports, so that the host sees, records and automates it as a move of its own controls.
#include "Lv2Plugin.h"
#include "Lv2Support.h"

#include "ProductFacts.h"
#include "editor/EmbeddedEditor.h"
#include "processor/FrontEnd.h"

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <cmath>
#include <cstring>
#include <optional>

namespace
{
class Lv2Editor : private juce::AudioProcessorListener, private juce::ComponentListener
{
public:
    struct Host
    {
        LV2UI_Write_Function write;
        LV2UI_Controller controller;
        const LV2UI_Resize* resize; // optional
        const LV2UI_Touch* touch;   // optional
    };

    Lv2Editor (Lv2Plugin& plugin, const Host& hostToUse, void* parentWindow)
        : processor (plugin.getProcessor()), host (hostToUse)
    {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

        for (size_t i = 0; i < lv2ports::parameterPorts.size(); ++i)
        {
            parameters[i] = &plugin.getParameter (i);
            // What the host's ports held when the DSP last read them: where a restored state differs
            // from them (a 1.0.2 session has no port values), the first idle sends the state's values.
            hostValues[i] = plugin.lastPortValue (i);
        }

        editor.reset (processor.createEditorIfNeeded());
        frame = std::make_unique<embeddedEditor::Frame> (*editor);
        frame->addToDesktop (0, parentWindow);
        frame->setVisible (true);
        editor->addComponentListener (this);
        processor.addListener (this);
        requestHostSize();
    }

    ~Lv2Editor() override
    {
        processor.removeListener (this);
        editor->removeComponentListener (this);
        frame.reset();
        editor.reset();
    }

    LV2UI_Widget widget() const { return (LV2UI_Widget) frame->getWindowHandle(); }

    // The host moved a port (automation, its own controls, a preset): the knob or tone follows.
    void portEvent (uint32_t port, float value)
    {
        const auto i = lv2ports::parameterPortOf (port);
        if (!i || value == hostValues[*i] || !std::isfinite (value))
            return;

        auto& parameter = *parameters[*i];
        const juce::ScopedValueSetter<bool> fromHost (applyingHostValue, true);
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
        // As the parameter snapped it, so that the host is not told its own value back.
        hostValues[*i] = frontEnd::plainValueOf (parameter);
    }

    int idle()
    {
        embeddedEditor::dispatchPendingMessages();
        // Changes made off the message thread (a state restored by the host, a property message) reach the
        // host here.
        for (size_t i = 0; i < parameters.size(); ++i)
            sendToHost (i);
        return 0;
    }

private:
    std::optional<size_t> portOfParameterIndex (int parameterIndex) const
    {
        for (size_t i = 0; i < parameters.size(); ++i)
            if (parameters[i]->getParameterIndex() == parameterIndex)
                return i;
        return std::nullopt;
    }

    void sendToHost (size_t i)
    {
        auto value = frontEnd::plainValueOf (*parameters[i]);
        if (value == hostValues[i])
            return;
        hostValues[i] = value;
        host.write (host.controller, lv2ports::parameterPorts[i].index, sizeof (float), 0, &value);
    }

    void touch (int parameterIndex, bool grabbed)
    {
        if (const auto i = portOfParameterIndex (parameterIndex))
        {
            sendToHost (*i);
            if (host.touch != nullptr)
                host.touch->touch (host.touch->handle, lv2ports::parameterPorts[*i].index, grabbed);
        }
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float) override
    {
        if (applyingHostValue || !juce::MessageManager::existsAndIsCurrentThread())
            return;
        if (const auto i = portOfParameterIndex (parameterIndex))
            sendToHost (*i);
    }

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override
    {
        touch (parameterIndex, true);
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override
    {
        touch (parameterIndex, false);
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    // The editor grows while the agreement shows and shrinks once it is accepted; the window follows.
    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        if (wasResized)
            requestHostSize();
    }

    void requestHostSize()
    {
        frame->setSize (editor->getWidth(), editor->getHeight());
        if (host.resize != nullptr)
            host.resize->ui_resize (host.resize->handle, editor->getWidth(), editor->getHeight());
    }

    juce::ScopedJuceInitialiser_GUI framework;
    PluginProcessor& processor;
    Host host;
    std::array<juce::RangedAudioParameter*, lv2ports::parameterPorts.size()> parameters{};
    std::array<float, lv2ports::parameterPorts.size()> hostValues{};
    bool applyingHostValue = false;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<embeddedEditor::Frame> frame;
};

Lv2Editor& editorOf (LV2UI_Handle handle)
{
    return *static_cast<Lv2Editor*> (handle);
}

LV2UI_Handle instantiate (const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function write,
                          LV2UI_Controller controller, LV2UI_Widget* widget,
                          const LV2_Feature* const* features)
{
    auto* parent = const_cast<void*> (lv2support::findFeature (features, LV2_UI__parent));
    auto* plugin = static_cast<Lv2Plugin*> (
        const_cast<void*> (lv2support::findFeature (features, LV2_INSTANCE_ACCESS_URI)));
    // One editor per instance, as in every format.
    if (parent == nullptr || plugin == nullptr || plugin->getProcessor().getActiveEditor() != nullptr)
        return nullptr;

    const Lv2Editor::Host host{
        write, controller,
        static_cast<const LV2UI_Resize*> (lv2support::findFeature (features, LV2_UI__resize)),
        static_cast<const LV2UI_Touch*> (lv2support::findFeature (features, LV2_UI__touch))};
    auto* editor = new Lv2Editor (*plugin, host, parent);
    *widget = editor->widget();
    return editor;
}

void portEvent (LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
    if (format == 0 && size == sizeof (float) && buffer != nullptr)
        editorOf (handle).portEvent (port, *static_cast<const float*> (buffer));
}

const void* extensionData (const char* uri)
{
    static const LV2UI_Idle_Interface idle{[] (LV2UI_Handle handle) { return editorOf (handle).idle(); }};
    // The window has a fixed size: a host's request for another is refused.
    static const LV2UI_Resize resize{nullptr, [] (LV2UI_Feature_Handle, int, int) { return 1; }};
    if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
        return &idle;
    if (std::strcmp (uri, LV2_UI__resize) == 0)
        return &resize;
    return nullptr;
}

const std::string uiUri = lv2ports::uiUri (product::lv2Uri);

const LV2UI_Descriptor descriptor{
    uiUri.c_str(), instantiate,   [] (LV2UI_Handle handle) { delete &editorOf (handle); },
    portEvent,     extensionData,
};
} // namespace

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    return index == 0 ? &descriptor : nullptr;
}
