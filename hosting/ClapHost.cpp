/*
 * Loads a plug-in module, creates an instance from its factory and drives it through CLAP's C
 * function tables, playing the host's part. Calls go out through the plug-in's tables; calls come
 * back through static tables of captureless lambdas, which find their Instance through host_data
 * and mostly just record what was asked. Events and the state streams work the same way, with a
 * ctx pointer leading back to the C++ object. The order matters: load, entry init, factory,
 * create, init, activate, start processing, and the reverse on the way down.
 */
#include "ClapHost.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace clapHost
{
namespace
{
void* openLibrary (const std::string& path, std::string& error)
{
#if defined(_WIN32)
    // UTF-16 never needs more units than UTF-8 has bytes, so the path's byte length is room
    // enough; the resize then cuts the string to the units written. An "é" takes two bytes but one
    // unit. The length is passed explicitly, so no terminator is counted.
    std::wstring widePath (path.size(), L'\0');
    widePath.resize ((size_t) MultiByteToWideChar (CP_UTF8, 0, path.data(), (int) path.size(),
                                                   widePath.data(), (int) widePath.size()));
    auto* library = LoadLibraryW (widePath.c_str());
    if (library == nullptr)
        error =
            path + " is not a module this system can load (error " + std::to_string (GetLastError()) + ")";
    return (void*) library;
#else
    // RTLD_NOW makes a missing symbol fail here, with a message, instead of in a later call.
    // RTLD_LOCAL keeps the module's symbols from resolving those of libraries loaded afterwards.
    auto* library = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        error = path + " is not a module this system can load (" + dlerror() + ")";
    return library;
#endif
}

void* symbol (void* library, const char* name)
{
#if defined(_WIN32)
    return (void*) GetProcAddress ((HMODULE) library, name);
#else
    return dlsym (library, name);
#endif
}

void closeLibrary (void* library)
{
#if defined(_WIN32)
    FreeLibrary ((HMODULE) library);
#else
    dlclose (library);
#endif
}
} // namespace

// Stops at the first step that fails and leaves the reason in error. The factory is set only when
// every step has succeeded, so a non-null factory also means that the entry is initialised; the
// destructor relies on this.
Module::Module (const std::string& path)
{
    library = openLibrary (path, error);
    if (library == nullptr)
        return;
    entry = static_cast<const clap_plugin_entry*> (symbol (library, "clap_entry"));
    if (entry == nullptr)
        error = path + " has no clap_entry";
    else if (!entry->init (path.c_str()))
        error = path + ": its entry refused to initialise";
    else if (factory = static_cast<const clap_plugin_factory*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
             factory == nullptr)
    {
        // The entry did initialise, so it is balanced here: with a null factory the destructor
        // will not call deinit, and it only unloads the library.
        entry->deinit();
        error = path + " has no plug-in factory";
    }
}

Module::~Module()
{
    // deinit is code inside the library, so it has to run before the library is unloaded. After a
    // failed init the factory is null and deinit is skipped.
    if (factory != nullptr)
        entry->deinit();
    if (library != nullptr)
        closeLibrary (library);
}

// The map holds weak pointers, so it does not itself keep a module loaded: once the last holder
// lets go, the next call loads it afresh. The lock is held through the loading, so two threads
// asking for the same path cannot both load it. Paths are compared as text, so two spellings of
// one file count as two modules.
std::shared_ptr<const Module> Module::shared (const std::string& path)
{
    static std::mutex lock;
    static std::map<std::string, std::weak_ptr<const Module>> loaded;
    const std::scoped_lock hold (lock);
    auto& known = loaded[path];
    if (auto module = known.lock())
        return module;
    auto module = std::make_shared<const Module> (path);
    // A failed load is handed to the caller with its error but not remembered, so a later call for
    // the same path tries again.
    if (module->error.empty())
        known = module;
    return module;
}

// Appends without sorting, so the caller has to add events in the order of their times, as CLAP
// requires of the list. It may allocate unless reserve has made room.
void Events::add (uint32_t time, clap_id id, double value)
{
    clap_event_param_value event{};
    event.header = {sizeof (event), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    event.param_id = id;
    // In CLAP, -1 is the wildcard for these four, so the value applies to the parameter as a whole
    // and not to a single note, port, channel or key.
    event.note_id = event.port_index = event.channel = event.key = -1;
    event.value = value;
    events.push_back (event);
}

uint32_t Events::count (const clap_input_events* list)
{
    return (uint32_t) static_cast<const Events*> (list->ctx)->events.size();
}

const clap_event_header* Events::get (const clap_input_events* list, uint32_t index)
{
    const auto& all = static_cast<const Events*> (list->ctx)->events;
    // The header is the first member of the event, so the plug-in can cast this pointer back to
    // the full type by its header's type and size. The pointer goes stale when the list is next
    // changed.
    return index < all.size() ? &all[index].header : nullptr;
}

// The delegated constructor creates and initialises; if that left no plug-in, reactivate returns
// false and the instance stays inactive. Callers learn the outcome from ready() or activated().
Instance::Instance (const Module& module, double sampleRate, uint32_t maximumFrames, const char* id)
    : Instance (module, id, Inactive{})
{
    reactivate (sampleRate, maximumFrames);
}

Instance::Instance (const Module& module, Inactive) : Instance (module, nullptr, Inactive{}) {}

// The host table is filled before the factory is called, because the plug-in keeps its address and
// may call back during creation or init. Both that address and host_data point into this object,
// which is why it cannot be copied. The three empty callbacks ignore requests for a restart, for
// processing and for a main-thread callback. Without an ID, the factory's first plug-in is
// created.
Instance::Instance (const Module& module, const char* id, Inactive)
    : host{CLAP_VERSION_INIT,
           this,
           "Corvalis host",
           "Hollowbeam",
           "",
           "1",
           &extension,
           [] (const clap_host*) {},
           [] (const clap_host*) {},
           [] (const clap_host*) {}}
{
    if (module.factory == nullptr || module.factory->get_plugin_count (module.factory) == 0)
        return;
    const auto* descriptor = module.factory->get_plugin_descriptor (module.factory, 0);
    plugin = module.factory->create_plugin (module.factory, &host, id != nullptr ? id : descriptor->id);
    if (plugin == nullptr)
        return;
    if (!plugin->init (plugin))
    {
        // A plug-in that refuses init must still be destroyed. The null pointer then marks the
        // instance as failed and keeps the destructor from destroying it twice.
        plugin->destroy (plugin);
        plugin = nullptr;
        return;
    }
    // Extensions may be asked for only once init has succeeded. Either pointer stays null when the
    // plug-in lacks the extension, and ready() and initialised() check for that.
    params = pluginExtension<clap_plugin_params> (CLAP_EXT_PARAMS);
    state = pluginExtension<clap_plugin_state> (CLAP_EXT_STATE);
}

// The module has to outlive the instance, since this calls into its code and the instance keeps no
// hold on the module.
Instance::~Instance()
{
    if (plugin == nullptr)
        return;
    stopAndDeactivate();
    plugin->destroy (plugin);
}

// Undoes activation in reverse order, as CLAP requires. The active flag makes a second call do
// nothing, so callers need not check first.
void Instance::stopAndDeactivate()
{
    if (!active)
        return;
    plugin->stop_processing (plugin);
    plugin->deactivate (plugin);
    active = false;
}

bool Instance::reactivate (double sampleRate, uint32_t maximumFrames)
{
    if (plugin == nullptr)
        return false;
    stopAndDeactivate();
    active = plugin->activate (plugin, sampleRate, 1, maximumFrames) && plugin->start_processing (plugin);
    return active;
}

// A layout may be selected only while the plug-in is deactivated, hence the stop first.
// Reactivation comes first in the final condition so that it runs even when the selection was
// refused; the result is true only if both succeeded.
bool Instance::selectLayout (clap_id layout, double sampleRate, uint32_t maximumFrames)
{
    const auto* config = pluginExtension<clap_plugin_audio_ports_config> (CLAP_EXT_AUDIO_PORTS_CONFIG);
    stopAndDeactivate();
    const auto selected = config != nullptr && config->select (plugin, layout);
    return reactivate (sampleRate, maximumFrames) && selected;
}

// Both main ports must exist and have exactly this many channels: asked for 2, a layout with 1 in
// and 2 out is passed over. The first match in the plug-in's order wins.
std::optional<clap_id> Instance::layoutWith (uint32_t channels) const
{
    const auto* config = pluginExtension<clap_plugin_audio_ports_config> (CLAP_EXT_AUDIO_PORTS_CONFIG);
    if (config == nullptr)
        return std::nullopt;
    const auto count = config->count (plugin);
    for (uint32_t index = 0; index < count; ++index)
    {
        clap_audio_ports_config layout{};
        if (config->get (plugin, index, &layout) && layout.has_main_input && layout.has_main_output &&
            layout.main_input_channel_count == channels && layout.main_output_channel_count == channels)
            return layout.id;
    }
    return std::nullopt;
}

std::vector<clap_param_info> Instance::parameterInfos() const
{
    std::vector<clap_param_info> infos;
    const auto count = params != nullptr ? params->count (plugin) : 0;
    for (uint32_t index = 0; index < count; ++index)
        if (clap_param_info info{}; params->get_info (plugin, index, &info))
            infos.push_back (info);
    return infos;
}

std::optional<clap_id> Instance::parameterNamed (const std::string& name) const
{
    for (const auto& info : parameterInfos())
        if (name == info.name)
            return info.id;
    return std::nullopt;
}

uint32_t Instance::mainChannels (bool input) const
{
    const auto* ports = pluginExtension<clap_plugin_audio_ports> (CLAP_EXT_AUDIO_PORTS);
    clap_audio_port_info info{};
    if (ports == nullptr || ports->count (plugin, input) == 0 || !ports->get (plugin, 0, input, &info))
        return 0;
    return info.channel_count;
}

std::optional<std::string> Instance::textOf (clap_id id, double value) const
{
    char text[CLAP_NAME_SIZE]{};
    if (params == nullptr || !params->value_to_text (plugin, id, value, text, sizeof (text)))
        return std::nullopt;
    return text;
}

std::optional<double> Instance::valueOf (clap_id id, const std::string& text) const
{
    double result = 0.0;
    if (params == nullptr || !params->text_to_value (plugin, id, text.c_str(), &result))
        return std::nullopt;
    return result;
}

double Instance::value (clap_id id) const
{
    double result = std::numeric_limits<double>::quiet_NaN();
    // On failure a fresh NaN is returned instead of result, which the plug-in may have written to
    // before refusing.
    if (params == nullptr || !params->get_value (plugin, id, &result))
        return std::numeric_limits<double>::quiet_NaN();
    return result;
}

// Uses params unchecked, so call it only when initialised() is true. Whatever the plug-in sends
// back is dropped; flushTold is the call that keeps it.
void Instance::flush (const Events& events) const
{
    params->flush (plugin, events.list(), &noOutput);
}

clap_process_status Instance::process (const float* const* inputs, float* const* outputs, uint32_t channels,
                                       uint32_t frames, const Events& events) const
{
    // CLAP uses one buffer type for both directions, with non-const pointers, so the inputs' const
    // has to be cast away. Only 32-bit samples are offered; the 64-bit pointer is null.
    clap_audio_buffer input{const_cast<float**> (inputs), nullptr, channels, 0, 0},
        output{const_cast<float**> (outputs), nullptr, channels, 0, 0};
    clap_process data{};
    // In CLAP, -1 says that the host has no steady sample clock to offer.
    data.steady_time = -1;
    data.frames_count = frames;
    data.audio_inputs = &input;
    data.audio_outputs = &output;
    data.audio_inputs_count = data.audio_outputs_count = 1;
    data.in_events = events.list();
    data.out_events = &noOutput;
    return plugin->process (plugin, &data);
}

std::optional<std::vector<char>> Instance::savedState (size_t piece) const
{
    struct Sink
    {
        std::vector<char> bytes;
        size_t piece;
    } sink{{}, piece};
    const clap_ostream stream{&sink,
                              [] (const clap_ostream* self, const void* data, uint64_t size) -> int64_t
                              {
                                  auto& to = *static_cast<Sink*> (self->ctx);
                                  // Takes no more than a piece per call and reports how much it
                                  // took, so the plug-in has to loop for the rest. With a piece of
                                  // 4, a 10-byte state arrives as 4, 4 and 2.
                                  const auto count = std::min<uint64_t> (size, to.piece);
                                  to.bytes.insert (to.bytes.end(), static_cast<const char*> (data),
                                                   static_cast<const char*> (data) + count);
                                  return (int64_t) count;
                              }};
    if (!state->save (plugin, &stream))
        return std::nullopt;
    return std::move (sink.bytes);
}

bool Instance::loadState (const std::vector<char>& bytes, size_t piece) const
{
    struct Source
    {
        const std::vector<char>& bytes;
        size_t piece, position = 0;
    } source{bytes, piece};
    const clap_istream stream{
        &source,
        [] (const clap_istream* self, void* data, uint64_t size) -> int64_t
        {
            auto& from = *static_cast<Source*> (self->ctx);
            // The least of what is asked for, the piece and what is left. With 10 bytes and a
            // piece of 4, the reads give 4, 4, 2 and then 0, which a CLAP stream takes as its end.
            const auto count = std::min<uint64_t> ({size, from.piece, from.bytes.size() - from.position});
            // An empty block has no data to copy from.
            if (count > 0)
                std::memcpy (data, from.bytes.data() + from.position, count);
            from.position += count;
            return (int64_t) count;
        }};
    return state->load (plugin, &stream);
}

// Flushes with no events going in, so what is collected comes from the plug-in's own side, in the
// order it was sent. Gestures carry no value and are recorded with 0.0.
std::vector<Instance::Told> Instance::flushTold() const
{
    std::vector<Told> told;
    const clap_output_events out{&told, [] (const clap_output_events* self, const clap_event_header* event)
                                 {
                                     auto& into = *static_cast<std::vector<Told>*> (self->ctx);
                                     if (event->type == CLAP_EVENT_PARAM_VALUE)
                                     {
                                         const auto* change =
                                             reinterpret_cast<const clap_event_param_value*> (event);
                                         into.push_back ({event->type, change->param_id, change->value});
                                     }
                                     else
                                     {
                                         const auto* gesture =
                                             reinterpret_cast<const clap_event_param_gesture*> (event);
                                         into.push_back ({event->type, gesture->param_id, 0.0});
                                     }
                                     return true;
                                 }};
    const Events none;
    params->flush (plugin, none.list(), &out);
    return told;
}

Instance& Instance::of (const clap_host* self)
{
    return *static_cast<Instance*> (self->host_data);
}

const clap_host_params Instance::hostParams{[] (const clap_host* self, clap_param_rescan_flags flags)
                                            {
                                                // The flags are a bit set, so a rescan of values
                                                // counts once whatever other bits come with it;
                                                // rescans without that bit are not counted.
                                                if ((flags & CLAP_PARAM_RESCAN_VALUES) != 0)
                                                    ++of (self).valueRescans;
                                            },
                                            [] (const clap_host*, clap_id, clap_param_clear_flags) {},
                                            [] (const clap_host* self) { ++of (self).flushRequests; }};

const clap_host_gui Instance::hostGui{[] (const clap_host*) {},
                                      [] (const clap_host* self, uint32_t width, uint32_t height)
                                      {
                                          // The request is recorded and granted, but no window is
                                          // resized here; a program that shows one has to act on
                                          // the recorded sizes. Requests to show or hide are
                                          // refused.
                                          of (self).resizeRequests.emplace_back (width, height);
                                          return true;
                                      },
                                      [] (const clap_host*) { return false; },
                                      [] (const clap_host*) { return false; },
                                      [] (const clap_host*, bool) {}};

const clap_host_posix_fd_support Instance::hostFds{
    [] (const clap_host* self, int fd, clap_posix_fd_flags_t flags)
    {
        // A descriptor already watched is refused, so each has at most one entry. Changing its
        // flags and removing it both rely on that.
        auto& watched = of (self).watchedFds;
        if (std::any_of (watched.begin(), watched.end(),
                         [fd] (const auto& entry) { return entry.first == fd; }))
            return false;
        watched.emplace_back (fd, flags);
        return true;
    },
    [] (const clap_host* self, int fd, clap_posix_fd_flags_t flags)
    {
        // The comma expression stores the new flags and then returns true; a descriptor that is
        // not watched gives false.
        for (auto& entry : of (self).watchedFds)
            if (entry.first == fd)
                return entry.second = flags, true;
        return false;
    },
    [] (const clap_host* self, int fd)
    {
        auto& watched = of (self).watchedFds;
        // Erasing exactly one entry means that the descriptor was watched; zero makes the call
        // report failure.
        return std::erase_if (watched, [fd] (const auto& entry) { return entry.first == fd; }) == 1;
    }};

const clap_host_timer_support Instance::hostTimers{
    [] (const clap_host* self, uint32_t, clap_id* id)
    {
        auto& registered = of (self).timers;
        *id = (clap_id) registered.size() + 7;
        registered.push_back (*id);
        return true;
    },
    [] (const clap_host* self, clap_id id)
    {
        auto& registered = of (self).timers;
        registered.erase (std::remove (registered.begin(), registered.end(), id), registered.end());
        return true;
    }};

const clap_host_preset_load Instance::hostPresetLoad{
    [] (const clap_host* self, uint32_t, const char*, const char* key, int32_t, const char*)
    { of (self).presetErrors.emplace_back (key); },
    [] (const clap_host* self, uint32_t, const char*, const char* key)
    { of (self).presetsLoaded.emplace_back (key); }};

// Returns true so that the plug-in takes its events as delivered, although they are discarded.
const clap_output_events Instance::noOutput{nullptr, [] (const clap_output_events*, const clap_event_header*)
                                            { return true; }};

// IDs are compared by their text, because the plug-in's strings are its own copies at other
// addresses. Null tells the plug-in that this host lacks the extension; a new table has to be
// added here before a plug-in can find it.
const void* Instance::extension (const clap_host*, const char* id)
{
    if (std::strcmp (id, CLAP_EXT_PARAMS) == 0)
        return &hostParams;
    if (std::strcmp (id, CLAP_EXT_PRESET_LOAD) == 0)
        return &hostPresetLoad;
    if (std::strcmp (id, CLAP_EXT_GUI) == 0)
        return &hostGui;
    if (std::strcmp (id, CLAP_EXT_TIMER_SUPPORT) == 0)
        return &hostTimers;
    if (std::strcmp (id, CLAP_EXT_POSIX_FD_SUPPORT) == 0)
        return &hostFds;
    return nullptr;
}
} // namespace clapHost
