#pragma once

// One CLAP instance of the plug-in: a PluginProcessor driven through CLAP's parameters, audio ports (stereo
// or mono), state, factory presets and the editor in the host's window. The host reaches it through
// clapPlugin().
#include "ClapGui.h"
#include "ClapParameters.h"
#include "processor/PluginProcessor.h"

#include <clap/clap.h>

#include <array>
#include <atomic>
#include <memory>

class ClapPlugin
{
public:
    explicit ClapPlugin (const clap_host* host);

    static const clap_plugin_descriptor descriptor;

    const clap_plugin* clapPlugin() const noexcept { return &plugin; }
    PluginProcessor& getProcessor() noexcept { return *processor; }

private:
    bool init();
    bool activate (double sampleRate, uint32_t maximumFrames);
    void reset() noexcept;
    bool selectLayout (clap_id id);
    clap_process_status process (const clap_process& data) noexcept;
    void processFrames (float* const* channels, uint32_t from, uint32_t to) noexcept;
    void applyEvent (const clap_event_header& event) noexcept;
    void applyEvents (const clap_input_events& events) noexcept;

    bool getParameterInfo (uint32_t index, clap_param_info& info) const;
    bool getParameterValue (clap_id id, double& value) const noexcept;
    bool valueToText (clap_id id, double value, char* text, uint32_t capacity) const;
    bool textToValue (clap_id id, const char* text, double& value) const;

    bool save (const clap_ostream& stream);
    bool load (const clap_istream& stream);
    bool restore (const void* data, size_t size);
    bool loadPreset (uint32_t kind, const char* location, const char* key);

    bool createGui (const char* api, bool isFloating);
    void tellHost (ClapGui::Change change, clap_id id, double value);
    void sendEditorChanges (const clap_output_events* events) noexcept;

    static ClapPlugin& of (const clap_plugin* plugin) noexcept
    {
        return *static_cast<ClapPlugin*> (plugin->plugin_data);
    }
    static const void* extension (const clap_plugin* plugin, const char* id);

    const clap_host* host;
    const clap_host_params* hostParams = nullptr;
    const clap_host_preset_load* hostPresetLoad = nullptr;
    clap_plugin plugin;

    // The framework's message manager (its timers and message queue), which the processor's parameter tree
    // needs; it opens no display.
    juce::ScopedJuceInitialiser_GUI framework;
    std::unique_ptr<PluginProcessor> processor;
    // Each setting's parameter and the framework's atomic raw value the engine reads it through.
    std::array<juce::RangedAudioParameter*, clapParameters::settings.size()> parameters{};
    std::array<std::atomic<float>*, clapParameters::settings.size()> rawValues{};
    std::atomic<bool> hostBypassed{false};
    int preparedBlockSize = 0;
    // The audio ports' layout the host picked (stereo unless it picks mono) and its channels.
    clap_id layoutId = 0;
    int channels = 2;

    juce::AudioBuffer<float> block;
    juce::MidiBuffer noMidi;

    // The editor's changes on their way to the host (written on the main thread, sent from process() or
    // flush), and the editor, which goes before the processor.
    struct EditorChange
    {
        ClapGui::Change change;
        clap_id id;
        double value;
    };
    static constexpr int editorQueueSize = 256;
    juce::AbstractFifo editorQueue{editorQueueSize};
    std::array<EditorChange, editorQueueSize> editorChanges{};
    std::unique_ptr<ClapGui> gui;
};
