/*
 * Fits one processor to CLAP's C interface: the constructor fills a clap_plugin with lambdas that
 * find their object through plugin_data, and extension() hands out static tables that do the same.
 * In process() the input is copied to the output buffers, which the engine then works on in place,
 * piece by piece between the host's events. Parameter changes from process() and from flush both
 * pass through applyEvent, while the editor's changes take the other direction through a queue.
 * State files and factory presets meet in restore(). activate() must come before process(),
 * because preparedBlockSize starts at 0 and a piece of that size would never advance.
 */
#include "ClapPlugin.h"
#include "ClapPresets.h"

#include "ProductFacts.h"
#include "processor/FrontEnd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

namespace
{
// The null entry ends the list: the descriptor carries no count, so a host reads until it finds
// it.
const char* const features[] = {CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_COMPRESSOR,
                                CLAP_PLUGIN_FEATURE_EXPANDER,     CLAP_PLUGIN_FEATURE_STEREO,
                                CLAP_PLUGIN_FEATURE_MONO,         nullptr};

// The layouts a host may pick (audio-ports-config), by their IDs: one port in and out, stereo (as the
// plug-in starts) or mono.
struct Layout
{
    const char* name;
    int channels;
    const char* portType;
};
// A layout's index is its ID, in selectLayout and in both port extensions. Stereo has to stay
// first, since layoutId starts at 0 and channels at 2.
constexpr Layout layouts[] = {{"Stereo", 2, CLAP_PORT_STEREO}, {"Mono", 1, CLAP_PORT_MONO}};

// The bypass's two values as text.
constexpr const char* bypassTexts[] = {"Off", "On"};

// The tone whose index a plain value is nearest, within the voicings.
size_t toneOf (double value)
{
    // Rounding comes first, then the clamp, and the cast last, so a negative value never wraps to
    // a huge index: -3 gives 0 and 1.6 gives 2 where there are that many voicings. The value must
    // be finite, which valueToText checks before it calls.
    return (size_t) std::clamp<long> (std::lround (value), 0, product::voicings::count - 1);
}

// Whether a whole text (surrounding blanks allowed) is a plain decimal number, read the same in every
// locale, as the parameters' own text functions read it.
bool isNumber (const juce::String& text)
{
    // The first test turns away empty text and a lone sign or point, the second any letter or
    // inner blank, so "12 dB" and "1e3" are refused rather than read in part. The caller trims the
    // text beforehand.
    return text.containsAnyOf ("0123456789") && text.containsOnly ("0123456789.+-");
}

// Cuts a text that is too long and still ends it with a zero, provided capacity is above 0. The
// "%s" keeps a percent sign within the text from being read as a format.
void copyText (const char* text, char* destination, size_t capacity)
{
    std::snprintf (destination, capacity, "%s", text);
}
} // namespace

// The values go by position, in the order clap_plugin_descriptor declares its fields, so none can
// be moved or left out.
const clap_plugin_descriptor ClapPlugin::descriptor{
    CLAP_VERSION_INIT, product::clapId,      product::name, product::maker, "", "", "",
    product::version,  product::description, features};

// Looks up each setting once by its text ID, so that the audio thread later reaches it by index
// alone. Nothing is asked of the host here: CLAP lets a plug-in query the host's extensions only
// from init() on.
ClapPlugin::ClapPlugin (const clap_host* hostToUse)
    : host (hostToUse), processor (std::make_unique<PluginProcessor>())
{
    for (size_t i = 0; i < clapParameters::settings.size(); ++i)
    {
        const auto* id = clapParameters::settings[i].parameter->id;
        // Both pointers belong to the processor and hold for as long as it lives. They share their
        // index with clapParameters::settings, which is what lets settingOf's result select from
        // all three arrays.
        parameters[i] = processor->parameters.getParameter (id);
        rawValues[i] = processor->parameters.getRawParameterValue (id);
    }

    plugin.desc = &descriptor;
    // of() turns the host's pointer back into this object through this field, so the object must
    // stay at the address it was built at.
    plugin.plugin_data = this;
    plugin.init = [] (const clap_plugin* p) { return of (p).init(); };
    // The object deletes itself, so it has to be made with new; the clap_plugin the host holds is
    // a member and goes with it.
    plugin.destroy = [] (const clap_plugin* p) { delete &of (p); };
    plugin.activate = [] (const clap_plugin* p, double rate, uint32_t, uint32_t maximumFrames)
    { return of (p).activate (rate, maximumFrames); };
    // Nothing is released here: the engine stays prepared, and the next activate() prepares it
    // anew.
    plugin.deactivate = [] (const clap_plugin*) {};
    plugin.start_processing = [] (const clap_plugin*) { return true; };
    plugin.stop_processing = [] (const clap_plugin*) {};
    plugin.reset = [] (const clap_plugin* p) { of (p).reset(); };
    plugin.process = [] (const clap_plugin* p, const clap_process* data) { return of (p).process (*data); };
    plugin.get_extension = extension;
    plugin.on_main_thread = [] (const clap_plugin*) {};
}

bool ClapPlugin::init()
{
    // Either pointer is null when the host lacks the extension, so each use tests it first.
    hostParams = static_cast<const clap_host_params*> (host->get_extension (host, CLAP_EXT_PARAMS));
    hostPresetLoad =
        static_cast<const clap_host_preset_load*> (host->get_extension (host, CLAP_EXT_PRESET_LOAD));
    return true;
}

bool ClapPlugin::activate (double sampleRate, uint32_t maximumFrames)
{
    // The engine is prepared for no more than largestPreparedBlock, also when the host names no
    // maximum. Larger host blocks still work, because processFrames cuts them to this size.
    preparedBlockSize = maximumFrames > 0
                            ? (int) std::min<uint32_t> (maximumFrames, frontEnd::largestPreparedBlock)
                            : frontEnd::largestPreparedBlock;
    // The framework's prepareToPlay does not record the rate by itself; this call does, and
    // reset() later reads it back with getSampleRate().
    processor->setRateAndBufferSizeDetails (sampleRate, preparedBlockSize);
    processor->prepareToPlay (sampleRate, preparedBlockSize);
    return true;
}

// Called while the plug-in is not active: the next activation prepares the engine for the layout.
bool ClapPlugin::selectLayout (clap_id id)
{
    // IDs are indices into layouts, so one bounds check covers unknown IDs, CLAP_INVALID_ID among
    // them.
    if (id >= std::size (layouts))
        return false;
    const auto set =
        layouts[id].channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    // The processor is asked first: if it refuses, layoutId and channels keep their old values and
    // go on matching its buses.
    if (!processor->setBusesLayout (layout))
        return false;
    layoutId = id;
    channels = layouts[id].channels;
    return true;
}

// The filters and followers as a fresh activation leaves them, the settings kept: preparing again at the
// same size allocates nothing.
void ClapPlugin::reset() noexcept
{
    // Needs an earlier activate(), from which both the rate and the block size come.
    processor->prepareToPlay (processor->getSampleRate(), preparedBlockSize);
}

clap_process_status ClapPlugin::process (const clap_process& data) noexcept
{
    if (data.audio_inputs_count < 1 || data.audio_outputs_count < 1)
        return CLAP_PROCESS_ERROR;
    const auto& input = data.audio_inputs[0];
    const auto& output = data.audio_outputs[0];
    // Only 32-bit buffers are read, so a host that offers just data64 gets an error. Channels
    // beyond the layout's are accepted and left as they are.
    if (input.channel_count < (uint32_t) channels || output.channel_count < (uint32_t) channels ||
        input.data32 == nullptr || output.data32 == nullptr)
        return CLAP_PROCESS_ERROR;

    // The engine works in place: on the host's output buffers, which are its input ones where it allows.
    const auto frames = data.frames_count;
    // A channel the host shares between input and output needs no copy. For the others memmove,
    // unlike memcpy, also allows buffers that overlap in part.
    for (int channel = 0; channel < channels; ++channel)
        if (output.data32[channel] != input.data32[channel])
            std::memmove (output.data32[channel], input.data32[channel], frames * sizeof (float));

    // An event takes effect at its frame: the block is processed in pieces between events, each of which
    // the engine takes with the settings it starts with.
    uint32_t done = 0;
    // The list may be absent, in which case the call after the loop processes the block whole.
    if (data.in_events != nullptr)
    {
        const auto count = data.in_events->size (data.in_events);
        for (uint32_t i = 0; i < count; ++i)
        {
            const auto* event = data.in_events->get (data.in_events, i);
            if (event == nullptr)
                continue;
            // Keeps the pieces in order whatever times arrive: an event behind the current
            // position applies at once, one past the end applies at the end. With 256 frames and
            // events at 64, 32 and 300, the pieces are 0 to 64, an empty one, and 64 to 256.
            const auto frame = std::clamp (event->time, done, frames);
            processFrames (output.data32, done, frame);
            done = frame;
            // Applied only after the frames before it are done, so those still use the old
            // settings.
            applyEvent (*event);
        }
    }
    // The rest after the last event, or nothing when an event fell on the block's end.
    processFrames (output.data32, done, frames);
    sendEditorChanges (data.out_events);
    return CLAP_PROCESS_CONTINUE;
}

// Runs the engine over the frames from up to, but not including, to; an empty range does nothing.
void ClapPlugin::processFrames (float* const* audio, uint32_t from, uint32_t to) noexcept
{
    // The input is already in the output buffers, so returning passes it through. The test is made
    // for each piece, which lets a bypass event switch in the middle of a block. The engine does
    // not run meanwhile and keeps the state it had.
    if (hostBypassed.load (std::memory_order_relaxed))
        return;

    while (from < to)
    {
        // With a prepared size of 512, a stretch of 1200 frames would run as 512, 512 and 176.
        const auto frames = (int) std::min<uint32_t> (to - from, (uint32_t) preparedBlockSize);
        // The block only points into the host's buffers, starting at from; no audio is copied, and
        // the engine's result lands directly in the output.
        block.setDataToReferTo (audio, channels, (int) from, frames);
        processor->processBlock (block, noMidi);
        from += (uint32_t) frames;
    }
}

// Takes plain parameter values and ignores every other event, such as notes or modulation. Called
// from process() at the event's frame and from flush with no audio around it.
void ClapPlugin::applyEvent (const clap_event_header& event) noexcept
{
    // The size is checked before the cast below, so that no field is read past the end of a
    // shorter event.
    if (event.space_id != CLAP_CORE_EVENT_SPACE_ID || event.type != CLAP_EVENT_PARAM_VALUE ||
        event.size < sizeof (clap_event_param_value))
        return;
    const auto& change = reinterpret_cast<const clap_event_param_value&> (event);
    // NaN and infinities stop here, before they can reach a setting and the audio.
    if (!std::isfinite (change.value))
        return;
    // The bypass is not one of the processor's parameters, so it has its own flag. Relaxed order
    // is enough, since the flag guards no other data.
    if (change.param_id == clapParameters::bypass)
        hostBypassed.store (change.value >= 0.5, std::memory_order_relaxed);
    else if (const auto i = clapParameters::settingOf (change.param_id))
        frontEnd::setPlainValue (*parameters[*i], *rawValues[*i], (float) change.value);
}

// The events' times are disregarded: flush has no audio to place them in, so they apply one after
// another and the last one for a parameter wins.
void ClapPlugin::applyEvents (const clap_input_events& events) noexcept
{
    const auto count = events.size (&events);
    for (uint32_t i = 0; i < count; ++i)
        if (const auto* event = events.get (&events, i))
            applyEvent (*event);
}

bool ClapPlugin::getParameterInfo (uint32_t index, clap_param_info& info) const
{
    if (index >= clapParameters::count)
        return false;
    // Clearing first leaves the unset fields empty, the cookie and module among them; the bypass
    // also relies on it for its minimum and default of 0.
    info = {};
    info.flags = CLAP_PARAM_IS_AUTOMATABLE;
    // The bypass comes after the settings: index 4, whose ID is 5. Index and ID differ for the
    // settings too, where index 0 has ID 1.
    if (index == clapParameters::settings.size())
    {
        info.id = clapParameters::bypass;
        info.flags |= CLAP_PARAM_IS_BYPASS | CLAP_PARAM_IS_STEPPED;
        copyText ("Bypass", info.name, sizeof (info.name));
        info.max_value = 1.0;
        return true;
    }

    const auto& setting = clapParameters::settings[index];
    const auto& parameter = *setting.parameter;
    info.id = setting.id;
    // A setting shown without decimals takes whole values only, which is what the stepped flag
    // tells the host.
    if (parameter.decimals == 0)
        info.flags |= CLAP_PARAM_IS_STEPPED;
    // The tone is recognised by address, which works because settings holds pointers to the
    // table's own entries.
    if (&parameter == &parameterTable::tone)
        info.flags |= CLAP_PARAM_IS_ENUM;
    copyText (parameter.name, info.name, sizeof (info.name));
    // The host sees plain units, not the framework's 0 to 1; events, value queries and texts all
    // use the same scale.
    info.min_value = parameter.minimum;
    info.max_value = parameter.maximum;
    info.default_value = parameter.defaultValue;
    return true;
}

bool ClapPlugin::getParameterValue (clap_id id, double& value) const noexcept
{
    if (id == clapParameters::bypass)
    {
        value = hostBypassed.load (std::memory_order_relaxed) ? 1.0 : 0.0;
        return true;
    }
    const auto i = clapParameters::settingOf (id);
    if (!i)
        return false;
    // The raw value is in plain units already, so it needs no conversion.
    value = rawValues[*i]->load (std::memory_order_relaxed);
    return true;
}

bool ClapPlugin::valueToText (clap_id id, double value, char* text, uint32_t capacity) const
{
    // Without capacity there is no room even for the closing zero, and a value that is not finite
    // cannot be rounded to a tone.
    if (capacity == 0 || !std::isfinite (value))
        return false;
    if (id == clapParameters::bypass)
    {
        copyText (bypassTexts[value >= 0.5 ? 1 : 0], text, capacity);
        return true;
    }
    const auto i = clapParameters::settingOf (id);
    if (!i)
        return false;
    if (clapParameters::settings[*i].parameter == &parameterTable::tone)
    {
        copyText (product::voicings::names[toneOf (value)], text, capacity);
        return true;
    }
    const auto& parameter = *parameters[*i];
    // The framework's text function expects a value from 0 to 1, hence the conversion. The
    // temporary string lives until the end of this statement, long enough for copyText to copy it.
    copyText (parameter.getText (parameter.convertTo0to1 ((float) value), 0).toRawUTF8(), text, capacity);
    return true;
}

bool ClapPlugin::textToValue (clap_id id, const char* text, double& value) const
{
    if (id == clapParameters::bypass)
    {
        // The index of the matching text is the value: "Off" gives 0 and "On" gives 1. The match
        // is exact, case included.
        for (size_t state = 0; state < std::size (bypassTexts); ++state)
            if (std::strcmp (text, bypassTexts[state]) == 0)
            {
                value = (double) state;
                return true;
            }
        return false;
    }
    const auto i = clapParameters::settingOf (id);
    if (!i)
        return false;
    if (clapParameters::settings[*i].parameter == &parameterTable::tone)
    {
        // A negative index means no such voicing. The value is written even then, so only the
        // returned result tells whether it counts.
        const auto tone = product::voicings::indexOf (text);
        value = (double) tone;
        return tone >= 0;
    }
    const auto number = juce::String::fromUTF8 (text).trim();
    if (!isNumber (number))
        return false;
    const auto& parameter = *parameters[*i];
    // The text becomes a value from 0 to 1 and is then turned back into the plain units the host
    // works in.
    value = parameter.convertFrom0to1 (parameter.getValueForText (number));
    return true;
}

// The block the VST3 saves (getStateInformation), so that a setting moves between the formats; written
// in as many pieces as the host's stream takes at a time.
bool ClapPlugin::save (const clap_ostream& stream)
{
    // The tree is synced before the state is taken, the order clapPresets::stateOf keeps as well.
    frontEnd::syncParameterTree (*processor);
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    const auto* bytes = static_cast<const char*> (state.getData());
    // The loop has no step of its own: written advances by what the host reports. A state of 1000
    // bytes of which the host takes 600 at first is finished with a second write of 400.
    for (size_t written = 0; written < state.getSize();)
    {
        const auto count = stream.write (&stream, bytes + written, state.getSize() - written);
        // Zero counts as a failure like a negative result, since a stream that takes nothing would
        // keep the loop going for ever.
        if (count <= 0)
            return false;
        written += (size_t) count;
    }
    return true;
}

// A block that cannot be read in whole, or that the processor cannot read, changes nothing and is
// reported to the host as a failure.
bool ClapPlugin::load (const clap_istream& stream)
{
    juce::MemoryOutputStream state;
    char piece[4096];
    for (;;)
    {
        // A read may bring less than a full piece; only 0 marks the end. A state of 5000 bytes
        // could arrive as 4096, then 904, then 0.
        const auto count = stream.read (&stream, piece, sizeof (piece));
        if (count < 0)
            return false;
        if (count == 0)
            break;
        state.write (piece, (size_t) count);
    }
    // The processor sees the data only once the whole stream is in, so a read error halfway leaves
    // its settings alone.
    return restore (state.getData(), state.getDataSize());
}

// A state the processor takes (else nothing changes), and the host told to read the values again.
bool ClapPlugin::restore (const void* data, size_t size)
{
    if (!processor->restoreState (data, (int) size))
        return false;
    // The values changed without any event to the host, which would otherwise go on showing the
    // old ones.
    if (hostParams != nullptr)
        hostParams->rescan (host, CLAP_PARAM_RESCAN_VALUES);
    return true;
}

// A factory preset that the host found through the preset-discovery provider: a whole state, as every
// VST3 preset file is.
bool ClapPlugin::loadPreset (uint32_t kind, const char* location, const char* key)
{
    // Other kinds of location, such as files, and a missing key give an empty state, which ends in
    // the error report below.
    const auto state = kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN && key != nullptr
                           ? clapPresets::stateOf (key)
                           : std::nullopt;
    // restore() runs only if a state was found, and it also has the host read the new parameter
    // values.
    const auto loaded = state && restore (state->getData(), state->getSize());
    // The host gets its own kind, location and key back with either outcome, so it can tell which
    // request is meant. The 0 is the system error code: no system call was involved.
    if (hostPresetLoad != nullptr)
    {
        if (loaded)
            hostPresetLoad->loaded (host, kind, location, key);
        else
            hostPresetLoad->on_error (host, kind, location, key, 0, "no such factory preset");
    }
    return loaded;
}

// The editor, embedded in a window of the host's own; one per instance, as in every format, and only for a
// host that can run it.
bool ClapPlugin::createGui (const char* api, bool isFloating)
{
    // The processor is asked for an active editor as well, since gui only knows of the one made
    // here.
    if (gui != nullptr || isFloating || std::strcmp (api, clapWindowApi) != 0 || !ClapGui::canRunIn (host) ||
        processor->getActiveEditor() != nullptr)
        return false;
    // The callback keeps this object's pointer, so the editor must not outlive the plug-in.
    gui = std::make_unique<ClapGui> (*processor, host,
                                     [this] (ClapGui::Change change, clap_id id, double value)
                                     { tellHost (change, id, value); });
    return true;
}

// A change the editor made, queued for the next process() or flush, which the host is asked for. The queue
// holds more than a user's hand makes between two blocks; a change that finds it full is not told.
void ClapPlugin::tellHost (ClapGui::Change change, clap_id id, double value)
{
    // The queue allows one writer and one reader without locks. The new entry becomes visible to
    // the reader when scope ends, at the close of this function, and thus after it has been filled
    // in.
    const auto scope = editorQueue.write (1);
    if (scope.blockSize1 > 0)
        editorChanges[(size_t) scope.startIndex1] = {change, id, value};
    // Asked for even if the queue was full, because a flush empties it. It also lets changes
    // through while the host is not processing audio.
    if (hostParams != nullptr)
        hostParams->request_flush (host);
}

void ClapPlugin::sendEditorChanges (const clap_output_events* events) noexcept
{
    // Most blocks find nothing queued: a look at the queue is all they pay.
    if (events == nullptr || editorQueue.getNumReady() == 0)
        return;
    // Takes what is ready at this moment; a change queued later waits for the next call. The slots
    // are free for writing again once scope ends.
    const auto scope = editorQueue.read (editorQueue.getNumReady());
    // Visits the entries in the order they were queued, also where they wrap round the end of the
    // array, so a gesture's begin, values and end keep their sequence.
    scope.forEach (
        [&] (int index)
        {
            const auto& change = editorChanges[(size_t) index];
            if (change.change == ClapGui::Change::value)
            {
                clap_event_param_value event{};
                // The fields are size, time, space, type and flags; time 0 places the change at
                // the block's start.
                event.header = {sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
                event.param_id = change.id;
                // In CLAP, -1 matches any note, port, channel and key, so the change is for the
                // parameter as a whole.
                event.note_id = event.port_index = event.channel = event.key = -1;
                event.value = change.value;
                events->try_push (events, &event.header);
                return;
            }
            // Gestures mark when the user takes hold of a control and lets go, which hosts use
            // when recording automation. They carry no value.
            clap_event_param_gesture event{};
            event.header = {sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID,
                            (uint16_t) (change.change == ClapGui::Change::gestureBegin
                                            ? CLAP_EVENT_PARAM_GESTURE_BEGIN
                                            : CLAP_EVENT_PARAM_GESTURE_END),
                            0};
            event.param_id = change.id;
            events->try_push (events, &event.header);
        });
}

// Compares the ID with each one supported and returns its table, or null for the rest. The tables
// are static, so their pointers stay valid and all instances share them; the functions find their
// instance with of(). Entries go by position, so their order must be that of the CLAP structs.
const void* ClapPlugin::extension (const clap_plugin*, const char* extensionId)
{
    static const clap_plugin_params params{
        [] (const clap_plugin*) { return (uint32_t) clapParameters::count; },
        [] (const clap_plugin* p, uint32_t index, clap_param_info* info)
        { return of (p).getParameterInfo (index, *info); },
        [] (const clap_plugin* p, clap_id id, double* value)
        { return of (p).getParameterValue (id, *value); },
        [] (const clap_plugin* p, clap_id id, double value, char* text, uint32_t capacity)
        { return of (p).valueToText (id, value, text, capacity); },
        [] (const clap_plugin* p, clap_id id, const char* text, double* value)
        { return of (p).textToValue (id, text, *value); },
        [] (const clap_plugin* p, const clap_input_events* in, const clap_output_events* out)
        {
            // The host's changes are taken in before the editor's are sent out. This is the way
            // parameters move when process() is not running.
            if (in != nullptr)
                of (p).applyEvents (*in);
            of (p).sendEditorChanges (out);
        },
    };
    static const clap_plugin_state state{
        [] (const clap_plugin* p, const clap_ostream* stream) { return of (p).save (*stream); },
        [] (const clap_plugin* p, const clap_istream* stream) { return of (p).load (*stream); },
    };
    static const clap_plugin_audio_ports audioPorts{
        [] (const clap_plugin*, bool) { return 1u; },
        [] (const clap_plugin* p, uint32_t index, bool isInput, clap_audio_port_info* info)
        {
            if (index != 0)
                return false;
            *info = {};
            info->id = 0;
            copyText (isInput ? "Input" : "Output", info->name, sizeof (info->name));
            info->flags = CLAP_AUDIO_PORT_IS_MAIN;
            // Input and output both follow the picked layout, so a host has to ask again after
            // selecting another one.
            const auto& layout = layouts[of (p).layoutId];
            info->channel_count = (uint32_t) layout.channels;
            info->port_type = layout.portType;
            // Each is the other's pair: the host may give the same buffers for both.
            info->in_place_pair = 0;
            return true;
        },
    };
    static const clap_plugin_audio_ports_config audioPortsConfig{
        [] (const clap_plugin*) { return (uint32_t) std::size (layouts); },
        [] (const clap_plugin*, uint32_t index, clap_audio_ports_config* config)
        {
            if (index >= std::size (layouts))
                return false;
            const auto& layout = layouts[index];
            *config = {};
            // The ID handed out is the index, which selectLayout uses directly on the same array.
            config->id = index;
            copyText (layout.name, config->name, sizeof (config->name));
            config->input_port_count = config->output_port_count = 1;
            config->has_main_input = config->has_main_output = true;
            config->main_input_channel_count = config->main_output_channel_count = (uint32_t) layout.channels;
            config->main_input_port_type = config->main_output_port_type = layout.portType;
            return true;
        },
        [] (const clap_plugin* p, clap_id id) { return of (p).selectLayout (id); },
    };
    static const clap_plugin_preset_load presetLoad{
        [] (const clap_plugin* p, uint32_t kind, const char* location, const char* key)
        { return of (p).loadPreset (kind, location, key); },
    };
    // Each function that needs the editor tests gui first, as it is null before create and after
    // destroy; most of them then report failure.
    static const clap_plugin_gui guiExtension{
        [] (const clap_plugin*, const char* api, bool isFloating)
        { return !isFloating && std::strcmp (api, clapWindowApi) == 0; },
        [] (const clap_plugin*, const char** api, bool* isFloating)
        {
            *api = clapWindowApi;
            *isFloating = false;
            return true;
        },
        [] (const clap_plugin* p, const char* api, bool isFloating)
        { return of (p).createGui (api, isFloating); },
        [] (const clap_plugin* p) { of (p).gui.reset(); },
        [] (const clap_plugin* p, double scale)
        {
            const auto& shown = of (p).gui;
            return shown != nullptr && shown->setScale (scale);
        },
        [] (const clap_plugin* p, uint32_t* width, uint32_t* height)
        {
            const auto& shown = of (p).gui;
            if (shown == nullptr)
                return false;
            *width = shown->width();
            *height = shown->height();
            return true;
        },
        // The editor has the size its layout is made for.
        [] (const clap_plugin*) { return false; },
        [] (const clap_plugin*, clap_gui_resize_hints*) { return false; },
        [] (const clap_plugin*, uint32_t*, uint32_t*) { return false; },
        [] (const clap_plugin* p, uint32_t width, uint32_t height)
        {
            // The only size accepted is the one the editor already has, so nothing is resized
            // here.
            const auto& shown = of (p).gui;
            return shown != nullptr && width == shown->width() && height == shown->height();
        },
        [] (const clap_plugin* p, const clap_window* window)
        {
            const auto& shown = of (p).gui;
            return shown != nullptr && window != nullptr && shown->setParent (*window);
        },
        [] (const clap_plugin*, const clap_window*) { return false; },
        [] (const clap_plugin*, const char*) {},
        [] (const clap_plugin* p)
        {
            const auto& shown = of (p).gui;
            if (shown != nullptr)
                shown->setVisible (true);
            return shown != nullptr;
        },
        [] (const clap_plugin* p)
        {
            const auto& shown = of (p).gui;
            if (shown != nullptr)
                shown->setVisible (false);
            return shown != nullptr;
        },
    };
    static const clap_plugin_timer_support timers{[] (const clap_plugin* p, clap_id timer)
                                                  {
                                                      // A timer call that arrives after the editor was
                                                      // destroyed is dropped.
                                                      if (of (p).gui != nullptr)
                                                          of (p).gui->onTimer (timer);
                                                  }};
    static const clap_plugin_posix_fd_support fds{[] (const clap_plugin* p, int fd, clap_posix_fd_flags_t)
                                                  {
                                                      if (of (p).gui != nullptr)
                                                          of (p).gui->onFd (fd);
                                                  }};
    // Tells the host that there is no delay to compensate and, in the next table, that no sound
    // follows the end of the input.
    static const clap_plugin_latency latency{[] (const clap_plugin*) { return 0u; }};
    static const clap_plugin_tail tail{[] (const clap_plugin*) { return 0u; }};

    if (std::strcmp (extensionId, CLAP_EXT_PARAMS) == 0)
        return &params;
    if (std::strcmp (extensionId, CLAP_EXT_STATE) == 0)
        return &state;
    if (std::strcmp (extensionId, CLAP_EXT_AUDIO_PORTS) == 0)
        return &audioPorts;
    if (std::strcmp (extensionId, CLAP_EXT_AUDIO_PORTS_CONFIG) == 0)
        return &audioPortsConfig;
    // The compatibility ID is the one from the extension's draft stage; hosts that ask by either
    // get the same table.
    if (std::strcmp (extensionId, CLAP_EXT_PRESET_LOAD) == 0 ||
        std::strcmp (extensionId, CLAP_EXT_PRESET_LOAD_COMPAT) == 0)
        return &presetLoad;
    if (std::strcmp (extensionId, CLAP_EXT_GUI) == 0)
        return &guiExtension;
    if (std::strcmp (extensionId, CLAP_EXT_TIMER_SUPPORT) == 0)
        return &timers;
    if (std::strcmp (extensionId, CLAP_EXT_POSIX_FD_SUPPORT) == 0)
        return &fds;
    if (std::strcmp (extensionId, CLAP_EXT_LATENCY) == 0)
        return &latency;
    if (std::strcmp (extensionId, CLAP_EXT_TAIL) == 0)
        return &tail;
    return nullptr;
}
