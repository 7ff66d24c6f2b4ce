#pragma once

// A small CLAP host of the tests' own, written from CLAP's headers: it loads a built .clap as a host does
// (dlopen, clap_entry, the factory), makes instances, and drives their parameters, state and processing.
#include <clap/clap.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace clapHost
{
// The module, loaded and its entry initialised for as long as this lives.
class Module
{
public:
    explicit Module (const std::string& path)
    {
        library = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return;
        entry = static_cast<const clap_plugin_entry*> (dlsym (library, "clap_entry"));
        if (entry != nullptr && entry->init (path.c_str()))
            factory = static_cast<const clap_plugin_factory*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
    }

    ~Module()
    {
        if (factory != nullptr)
            entry->deinit();
        if (library != nullptr)
            dlclose (library);
    }

    const clap_plugin_entry* entry = nullptr;
    const clap_plugin_factory* factory = nullptr;

private:
    void* library = nullptr;
};

// The events a host sends in one block (or a flush), in order of their times.
class Events
{
public:
    void add (uint32_t time, clap_id id, double value)
    {
        clap_event_param_value event{};
        event.header = {sizeof (event), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
        event.param_id = id;
        event.note_id = event.port_index = event.channel = event.key = -1;
        event.value = value;
        events.push_back (event);
    }

    const clap_input_events* list() const { return &input; }

private:
    std::vector<clap_event_param_value> events;
    clap_input_events input{this,
                            [] (const clap_input_events* list)
                            { return (uint32_t) static_cast<const Events*> (list->ctx)->events.size(); },
                            [] (const clap_input_events* list, uint32_t index) -> const clap_event_header*
                            {
                                const auto& all = static_cast<const Events*> (list->ctx)->events;
                                return index < all.size() ? &all[index].header : nullptr;
                            }};
};

// One instance, created by the factory, initialised and activated, with the host's side of it: its
// parameter callbacks are counted.
class Instance
{
public:
    Instance (const Module& module, double sampleRate = 48000.0, uint32_t maximumFrames = 512,
              const char* id = nullptr)
    {
        if (module.factory == nullptr)
            return;
        const auto* descriptor = module.factory->get_plugin_descriptor (module.factory, 0);
        plugin = module.factory->create_plugin (module.factory, &host, id != nullptr ? id : descriptor->id);
        if (plugin == nullptr || !plugin->init (plugin))
            return;
        params = static_cast<const clap_plugin_params*> (plugin->get_extension (plugin, CLAP_EXT_PARAMS));
        state = static_cast<const clap_plugin_state*> (plugin->get_extension (plugin, CLAP_EXT_STATE));
        active = plugin->activate (plugin, sampleRate, 1, maximumFrames) && plugin->start_processing (plugin);
    }

    ~Instance()
    {
        if (plugin == nullptr)
            return;
        if (active)
        {
            plugin->stop_processing (plugin);
            plugin->deactivate (plugin);
        }
        plugin->destroy (plugin);
    }

    bool ready() const { return active && params != nullptr && state != nullptr; }

    // The audio ports' layout the host picks (audio-ports-config), between a deactivation and the next
    // activation, as hosts must.
    bool selectLayout (clap_id layout, double sampleRate = 48000.0, uint32_t maximumFrames = 512)
    {
        const auto* config = static_cast<const clap_plugin_audio_ports_config*> (
            plugin->get_extension (plugin, CLAP_EXT_AUDIO_PORTS_CONFIG));
        plugin->stop_processing (plugin);
        plugin->deactivate (plugin);
        const auto selected = config != nullptr && config->select (plugin, layout);
        active = plugin->activate (plugin, sampleRate, 1, maximumFrames) && plugin->start_processing (plugin);
        return selected && active;
    }

    double value (clap_id id) const
    {
        double result = std::numeric_limits<double>::quiet_NaN();
        EXPECT_TRUE (params->get_value (plugin, id, &result)) << "parameter " << id;
        return result;
    }

    // Sets parameters outside of processing, as a host does while it is not playing.
    void flush (const Events& events) const { params->flush (plugin, events.list(), &noOutput); }

    // One block of `audio` from `start`, processed in place or from a separate copy (the input buffers) into
    // `audio` (the output buffers).
    clap_process_status process (juce::AudioBuffer<float>& audio, int start, int frames, const Events& events,
                                 bool inPlace) const
    {
        const auto channels = audio.getNumChannels();
        std::vector<float*> outputs, inputs;
        for (int channel = 0; channel < channels; ++channel)
            outputs.push_back (audio.getWritePointer (channel, start));
        inputs = outputs;
        juce::AudioBuffer<float> copy;
        if (!inPlace)
        {
            copy.makeCopyOf (juce::AudioBuffer<float> (outputs.data(), channels, frames));
            for (int channel = 0; channel < channels; ++channel)
            {
                inputs[(size_t) channel] = copy.getWritePointer (channel);
                // What the host's output buffers held before: none of it may come through.
                std::fill (outputs[(size_t) channel], outputs[(size_t) channel] + frames, 1.0e30f);
            }
        }
        clap_audio_buffer input{inputs.data(), nullptr, (uint32_t) channels, 0, 0},
            output{outputs.data(), nullptr, (uint32_t) channels, 0, 0};
        clap_process data{};
        data.steady_time = -1;
        data.frames_count = (uint32_t) frames;
        data.audio_inputs = &input;
        data.audio_outputs = &output;
        data.audio_inputs_count = data.audio_outputs_count = 1;
        data.in_events = events.list();
        data.out_events = &noOutput;
        return plugin->process (plugin, &data);
    }

    // The whole of `audio` in consecutive blocks whose lengths cycle through `lengths`.
    void processInBlocks (juce::AudioBuffer<float>& audio, const std::vector<int>& lengths,
                          bool inPlace) const
    {
        size_t next = 0;
        for (int start = 0; start < audio.getNumSamples();)
        {
            const auto frames = std::min (lengths[next++ % lengths.size()], audio.getNumSamples() - start);
            ASSERT_EQ (process (audio, start, frames, {}, inPlace), CLAP_PROCESS_CONTINUE);
            start += frames;
        }
    }

    const clap_plugin* plugin = nullptr;
    const clap_plugin_params* params = nullptr;
    const clap_plugin_state* state = nullptr;
    int valueRescans = 0;
    // What the plug-in told the host of preset loads: the keys it loaded and those it could not.
    std::vector<std::string> presetsLoaded, presetErrors;
    // What it asked of the host's window and timers, and how often it asked for a flush.
    std::vector<std::pair<uint32_t, uint32_t>> resizeRequests;
    std::vector<clap_id> timers;
    int flushRequests = 0;

    // An event the plug-in gave the host: its type, parameter and (for a value) value.
    struct Told
    {
        uint16_t type;
        clap_id id;
        double value;
        bool operator== (const Told&) const = default;

        friend void PrintTo (const Told& told, std::ostream* stream)
        {
            *stream << "{type " << told.type << ", parameter " << told.id << ", " << told.value << "}";
        }
    };

    // The events the plug-in gives the host in a flush.
    std::vector<Told> flushTold() const
    {
        std::vector<Told> told;
        const clap_output_events out{
            &told, [] (const clap_output_events* self, const clap_event_header* event)
            {
                auto& into = *static_cast<std::vector<Told>*> (self->ctx);
                if (event->type == CLAP_EVENT_PARAM_VALUE)
                {
                    const auto* change = reinterpret_cast<const clap_event_param_value*> (event);
                    into.push_back ({event->type, change->param_id, change->value});
                }
                else
                {
                    const auto* gesture = reinterpret_cast<const clap_event_param_gesture*> (event);
                    into.push_back ({event->type, gesture->param_id, 0.0});
                }
                return true;
            }};
        const Events none;
        params->flush (plugin, none.list(), &out);
        return told;
    }

private:
    bool active = false;
    clap_host_params hostParams{[] (const clap_host* self, clap_param_rescan_flags flags)
                                {
                                    if ((flags & CLAP_PARAM_RESCAN_VALUES) != 0)
                                        ++static_cast<Instance*> (self->host_data)->valueRescans;
                                },
                                [] (const clap_host*, clap_id, clap_param_clear_flags) {},
                                [] (const clap_host* self)
                                { ++static_cast<Instance*> (self->host_data)->flushRequests; }};
    clap_host_gui hostGui{
        [] (const clap_host*) {},
        [] (const clap_host* self, uint32_t width, uint32_t height)
        {
            static_cast<Instance*> (self->host_data)->resizeRequests.emplace_back (width, height);
            return true;
        },
        [] (const clap_host*) { return false; }, [] (const clap_host*) { return false; },
        [] (const clap_host*, bool) {}};
    clap_host_timer_support hostTimers{
        [] (const clap_host* self, uint32_t, clap_id* id)
        {
            auto& registered = static_cast<Instance*> (self->host_data)->timers;
            *id = (clap_id) registered.size() + 7;
            registered.push_back (*id);
            return true;
        },
        [] (const clap_host* self, clap_id id)
        {
            auto& registered = static_cast<Instance*> (self->host_data)->timers;
            registered.erase (std::remove (registered.begin(), registered.end(), id), registered.end());
            return true;
        }};
    clap_host_preset_load hostPresetLoad{
        [] (const clap_host* self, uint32_t, const char*, const char* key, int32_t, const char*)
        { static_cast<Instance*> (self->host_data)->presetErrors.emplace_back (key); },
        [] (const clap_host* self, uint32_t, const char*, const char* key)
        { static_cast<Instance*> (self->host_data)->presetsLoaded.emplace_back (key); }};
    clap_host host{CLAP_VERSION_INIT,
                   this,
                   "Corvalis tests",
                   "Hollowbeam",
                   "",
                   "1",
                   [] (const clap_host* self, const char* id) -> const void*
                   {
                       auto& instance = *static_cast<Instance*> (self->host_data);
                       if (std::strcmp (id, CLAP_EXT_PARAMS) == 0)
                           return &instance.hostParams;
                       if (std::strcmp (id, CLAP_EXT_PRESET_LOAD) == 0)
                           return &instance.hostPresetLoad;
                       if (std::strcmp (id, CLAP_EXT_GUI) == 0)
                           return &instance.hostGui;
                       if (std::strcmp (id, CLAP_EXT_TIMER_SUPPORT) == 0)
                           return &instance.hostTimers;
                       return nullptr;
                   },
                   [] (const clap_host*) {},
                   [] (const clap_host*) {},
                   [] (const clap_host*) {}};
    clap_output_events noOutput{nullptr,
                                [] (const clap_output_events*, const clap_event_header*) { return true; }};
};
} // namespace clapHost
