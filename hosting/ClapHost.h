#pragma once

// A small CLAP host of our own, written from CLAP's headers: it loads a built .clap as a host does (the
// module, clap_entry, the factory), makes instances and drives their parameters, state and processing.
// The tests, the benchmarks, the renderer and the Windows probe use it; it links no copy of the plug-in,
// nor of JUCE (ClapBlocks.h drives it with JUCE's buffers), so that a program with either can use it.
#include <clap/clap.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace clapHost
{
// The module, loaded and its entry initialised for as long as this lives.
class Module
{
public:
    explicit Module (const std::string& path);
    ~Module();
    // The module at the path, loaded once for however many instances, as hosts load it: its entry is
    // initialised once. It stays loaded while anyone holds it.
    static std::shared_ptr<const Module> shared (const std::string& path);
    Module (const Module&) = delete;
    Module& operator= (const Module&) = delete;

    const clap_plugin_entry* entry = nullptr;
    const clap_plugin_factory* factory = nullptr;
    // Why the module could not be loaded, if it could not.
    std::string error;

private:
    void* library = nullptr;
};

// The events a host sends in one block (or a flush), in order of their times.
class Events
{
public:
    void add (uint32_t time, clap_id id, double value);
    void clear() { events.clear(); }
    bool empty() const { return events.empty(); }
    // Room for this many events without allocating, for a host that fills the list on its audio thread.
    void reserve (size_t count) { events.reserve (count); }

    // The list as the plug-in reads it; it points at this object as it is now, copied or not.
    const clap_input_events* list() const
    {
        input.ctx = const_cast<Events*> (this);
        return &input;
    }

private:
    std::vector<clap_event_param_value> events;
    mutable clap_input_events input{this, &count, &get};

    static uint32_t count (const clap_input_events*);
    static const clap_event_header* get (const clap_input_events*, uint32_t index);
};

// One instance, created by the factory, initialised, activated and processing, with the host's side of it:
// what the plug-in asks of the host is recorded.
class Instance
{
public:
    Instance (const Module& module, double sampleRate = 48000.0, uint32_t maximumFrames = 512,
              const char* id = nullptr);
    // Created and initialised but never activated, as a host that only scans the plug-in or reads its
    // parameters and state keeps it.
    struct Inactive
    {
    };
    Instance (const Module& module, Inactive);
    ~Instance();
    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    // One of the plug-in's extensions by its ID, as the headers type it; null where the plug-in has none.
    template <typename Extension> const Extension* pluginExtension (const char* id) const
    {
        return static_cast<const Extension*> (plugin->get_extension (plugin, id));
    }

    bool ready() const { return active && params != nullptr && state != nullptr; }
    bool initialised() const { return plugin != nullptr && params != nullptr && state != nullptr; }
    // Activated and processing, whether or not it keeps a state of its own (not every plug-in does).
    bool activated() const { return active; }

    // Activates (after deactivating, if active) at this rate and largest block, as hosts do between sessions.
    bool reactivate (double sampleRate, uint32_t maximumFrames);

    // The audio ports' layout the host picks (audio-ports-config), between a deactivation and the next
    // activation, as hosts must.
    bool selectLayout (clap_id layout, double sampleRate = 48000.0, uint32_t maximumFrames = 512);

    // The audio-ports-config layout whose main input and output have this many channels, if the plug-in
    // offers one.
    std::optional<clap_id> layoutWith (uint32_t channels) const;

    // The parameters as the plug-in lists them, and the first one of them with this name.
    std::vector<clap_param_info> parameterInfos() const;
    std::optional<clap_id> parameterNamed (const std::string& name) const;

    // The channels of the plug-in's first input or output port (0 without one).
    uint32_t mainChannels (bool input) const;

    // A parameter's value; NaN if the plug-in gives none.
    double value (clap_id id) const;

    // A value as the plug-in writes it, and a text as it reads it; none where it cannot.
    std::optional<std::string> textOf (clap_id id, double value) const;
    std::optional<double> valueOf (clap_id id, const std::string& text) const;

    // Sets parameters outside of processing, as a host does while it is not playing.
    void flush (const Events& events) const;

    // One block from the host's buffers; `inputs` may be `outputs` (in place). Allocates nothing.
    clap_process_status process (const float* const* inputs, float* const* outputs, uint32_t channels,
                                 uint32_t frames, const Events& events) const;

    // The plug-in's state as it saves it (none if it refuses), and a state loaded from bytes (false if
    // refused), through streams that take or give at most `piece` bytes a call, as some hosts' do.
    static constexpr size_t wholeStream = SIZE_MAX;
    std::optional<std::vector<char>> savedState (size_t piece = wholeStream) const;
    bool loadState (const std::vector<char>& bytes, size_t piece = wholeStream) const;

    const clap_plugin* plugin = nullptr;
    const clap_plugin_params* params = nullptr;
    const clap_plugin_state* state = nullptr;
    int valueRescans = 0;
    // What the plug-in told the host of preset loads: the keys it loaded and those it could not.
    std::vector<std::string> presetsLoaded, presetErrors;
    // What it asked of the host's window and timers, and how often it asked for a flush.
    std::vector<std::pair<uint32_t, uint32_t>> resizeRequests;
    std::vector<clap_id> timers;
    // The file descriptors it asked the host to watch, and for what (posix-fd-support).
    std::vector<std::pair<int, clap_posix_fd_flags_t>> watchedFds;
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
    std::vector<Told> flushTold() const;

private:
    bool active = false;
    static const clap_host_params hostParams;
    static const clap_host_gui hostGui;
    static const clap_host_timer_support hostTimers;
    static const clap_host_posix_fd_support hostFds;
    static const clap_host_preset_load hostPresetLoad;
    clap_host host;
    static const clap_output_events noOutput;

    Instance (const Module& module, const char* id, Inactive);
    void stopAndDeactivate();
    static Instance& of (const clap_host*);
    static const void* extension (const clap_host*, const char* id);
};
} // namespace clapHost
