#include "Lv2Plugin.h"
#include "Lv2Support.h"

#include "processor/FrontEnd.h"

#include "ProductFacts.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

namespace
{
// The block length a host announces through the options feature (the maximum, else the nominal one), in
// either integer encoding and whatever size it gives; 0 when it announces none.
int announcedBlockLength (const LV2_Options_Option* options, LV2_URID_Map& map)
{
    if (options == nullptr)
        return 0;

    const auto maximum = map.map (map.handle, LV2_BUF_SIZE__maxBlockLength);
    const auto nominal = map.map (map.handle, LV2_BUF_SIZE__nominalBlockLength);
    const auto atomInt = map.map (map.handle, LV2_ATOM__Int);
    const auto atomLong = map.map (map.handle, LV2_ATOM__Long);

    int64_t maximumLength = 0, nominalLength = 0;
    for (auto* option = options; option->key != 0; ++option)
    {
        if ((option->key != maximum && option->key != nominal) || option->value == nullptr)
            continue;

        int64_t length = 0;
        if (option->type == atomInt && option->size >= sizeof (int32_t))
        {
            int32_t value = 0;
            std::memcpy (&value, option->value, sizeof (value));
            length = value;
        }
        else if (option->type == atomLong && option->size >= sizeof (int64_t))
        {
            std::memcpy (&length, option->value, sizeof (length));
        }
        (option->key == maximum ? maximumLength : nominalLength) = length;
    }
    const auto length = maximumLength > 0 ? maximumLength : nominalLength;
    return length > 0 ? (int) std::min<int64_t> (length, frontEnd::largestPreparedBlock) : 0;
}

// The block a state text holds, in the framework's base64 form ("<byte count>.<6-bit groups>"), or
// nothing when the text is not one whole such form: a count that its groups do not fill (a text cut
// short) would otherwise decode with zeros in place of the missing bytes, and a count out of all proportion
// to the text would be allocated as it stands.
std::optional<juce::MemoryBlock> blockOfStateText (const char* data, size_t size)
{
    static constexpr std::string_view alphabet =
        ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    const std::string_view text (data, strnlen (data, size));
    const auto dot = text.find ('.');
    if (dot == 0 || dot == std::string_view::npos || dot > 9)
        return std::nullopt;

    size_t byteCount = 0;
    for (const auto digit : text.substr (0, dot))
    {
        if (digit < '0' || digit > '9')
            return std::nullopt;
        byteCount = byteCount * 10 + (size_t) (digit - '0');
    }
    const auto groups = text.substr (dot + 1);
    if (groups.size() != (byteCount * 8 + 5) / 6 ||
        groups.find_first_not_of (alphabet) != std::string_view::npos)
        return std::nullopt;

    juce::MemoryBlock block;
    if (!block.fromBase64Encoding (juce::String::fromUTF8 (text.data(), (int) text.size())))
        return std::nullopt;
    return block;
}

// The most one report takes on the notify port: the event's header and an object of two properties (a
// patch:Set's property and value, or a finalize's port and value), each padded to 8 bytes.
constexpr uint32_t reportSize =
    sizeof (LV2_Atom_Event) + sizeof (LV2_Atom_Object) + 2 * (sizeof (LV2_Atom_Property_Body) + 8);

// A number a host may send as a setting's value, in whichever atom type it forges; nothing for others.
std::optional<float> numberIn (const LV2_Atom& atom, const auto& urids)
{
    const auto* body = LV2_ATOM_BODY_CONST (&atom);
    if (atom.type == urids.atomFloat && atom.size >= sizeof (float))
        return *static_cast<const float*> (body);
    if (atom.type == urids.atomDouble && atom.size >= sizeof (double))
        return (float) *static_cast<const double*> (body);
    if ((atom.type == urids.atomInt || atom.type == urids.atomBool) && atom.size >= sizeof (int32_t))
        return (float) *static_cast<const int32_t*> (body);
    if (atom.type == urids.atomLong && atom.size >= sizeof (int64_t))
        return (float) *static_cast<const int64_t*> (body);
    return std::nullopt;
}
} // namespace

Lv2Plugin::Lv2Plugin (double rate, const LV2_Feature* const* features)
    : processor (std::make_unique<PluginProcessor>()), sampleRate (rate),
      preparedBlockSize (frontEnd::largestPreparedBlock)
{
    for (size_t i = 0; i < lv2ports::parameterPorts.size(); ++i)
    {
        const auto* id = lv2ports::parameterPorts[i].parameter->id;
        parameters[i] = processor->parameters.getParameter (id);
        rawValues[i] = processor->parameters.getRawParameterValue (id);
        seenPortValues[i] = std::numeric_limits<float>::quiet_NaN();
        reportedValues[i] = std::numeric_limits<float>::quiet_NaN();
    }

    uridMap =
        static_cast<LV2_URID_Map*> (const_cast<void*> (lv2support::findFeature (features, LV2_URID__map)));
    if (uridMap != nullptr)
    {
        stateKey = uridMap->map (uridMap->handle, lv2ports::stateKey (product::lv2Uri).c_str());
        atomString = uridMap->map (uridMap->handle, LV2_ATOM__String);
        const auto map = [this] (const char* uri) { return uridMap->map (uridMap->handle, uri); };
        urids = {map (LV2_ATOM__Float),
                 map (LV2_ATOM__Double),
                 map (LV2_ATOM__Int),
                 map (LV2_ATOM__Long),
                 map (LV2_ATOM__Bool),
                 map (LV2_ATOM__URID),
                 map (LV2_PATCH__Set),
                 map (LV2_PATCH__Get),
                 map (LV2_PATCH__property),
                 map (LV2_PATCH__value),
                 map (lv2ports::ardourAutomation::finalize),
                 map (lv2ports::ardourAutomation::parameter),
                 map (lv2ports::ardourAutomation::value),
                 {}};
        for (size_t i = 0; i < urids.properties.size(); ++i)
            urids.properties[i] =
                map (lv2ports::propertyUri (product::lv2Uri, *lv2ports::parameterPorts[i].parameter).c_str());
        lv2_atom_forge_init (&forge, uridMap);
        const auto* options =
            static_cast<const LV2_Options_Option*> (lv2support::findFeature (features, LV2_OPTIONS__options));
        if (const auto announced = announcedBlockLength (options, *uridMap); announced > 0)
            preparedBlockSize = announced;
    }
}

void Lv2Plugin::connectPort (uint32_t port, void* data) noexcept
{
    switch (port)
    {
    case lv2ports::audioInLeft:
    case lv2ports::audioInRight:
        inputs[port - lv2ports::audioInLeft] = static_cast<const float*> (data);
        break;
    case lv2ports::audioOutLeft:
    case lv2ports::audioOutRight:
        outputs[port - lv2ports::audioOutLeft] = static_cast<float*> (data);
        break;
    case lv2ports::enabled:
        enabledPort = static_cast<const float*> (data);
        break;
    case lv2ports::control:
        controlPort = static_cast<const LV2_Atom_Sequence*> (data);
        break;
    case lv2ports::notify:
        notifyPort = static_cast<LV2_Atom_Sequence*> (data);
        break;
    default:
        if (const auto i = lv2ports::parameterPortOf (port))
            parameterPortData[*i] = static_cast<const float*> (data);
        break;
    }
}

void Lv2Plugin::activate()
{
    processor->setRateAndBufferSizeDetails (sampleRate, preparedBlockSize);
    processor->prepareToPlay (sampleRate, preparedBlockSize);
}

void Lv2Plugin::run (uint32_t numFrames) noexcept
{
    for (size_t channel = 0; channel < inputs.size(); ++channel)
        if (inputs[channel] == nullptr || outputs[channel] == nullptr)
            return;

    applyChangedPorts();

    // The engine works in place: on the host's output buffers, which are its input ones where it allows.
    for (size_t channel = 0; channel < inputs.size(); ++channel)
        if (outputs[channel] != inputs[channel])
            std::memmove (outputs[channel], inputs[channel], numFrames * sizeof (float));

    // A message takes effect at its frame: the block is processed in pieces between them, each of which
    // the engine takes with the settings it starts with. A message comes after a port move of the same
    // block, as the host sent it later.
    uint32_t done = 0;
    if (controlPort != nullptr && uridMap != nullptr && controlPort->atom.type == forge.Sequence)
    {
        LV2_ATOM_SEQUENCE_FOREACH (controlPort, event)
        {
            const auto frame = (uint32_t) std::clamp<int64_t> (event->time.frames, done, numFrames);
            processFrames (done, frame);
            done = frame;
            if (lv2_atom_forge_is_object_type (&forge, event->body.type))
                applyMessage (*reinterpret_cast<const LV2_Atom_Object*> (&event->body));
        }
    }
    processFrames (done, numFrames);
    reportValues();
}

void Lv2Plugin::processFrames (uint32_t from, uint32_t to) noexcept
{
    if (enabledPort != nullptr && *enabledPort < 0.5f)
        return;

    while (from < to)
    {
        const auto frames = (int) std::min<uint32_t> (to - from, (uint32_t) preparedBlockSize);
        float* channels[] = {outputs[0] + from, outputs[1] + from};
        block.setDataToReferTo (channels, lv2ports::numAudioChannels, frames);
        processor->processBlock (block, noMidi);
        from += (uint32_t) frames;
    }
}

// A patch:Set of one of 1.0.2's properties sets its parameter, as a port move does; a patch:Get asks for
// every setting's value on the notify port.
void Lv2Plugin::applyMessage (const LV2_Atom_Object& message) noexcept
{
    if (message.body.otype == urids.patchGet)
    {
        reportedValues.fill (std::numeric_limits<float>::quiet_NaN());
        return;
    }
    if (message.body.otype != urids.patchSet)
        return;

    const LV2_Atom *property = nullptr, *value = nullptr;
    lv2_atom_object_get (&message, urids.patchProperty, &property, urids.patchValue, &value, 0);
    if (property == nullptr || value == nullptr || property->type != urids.atomUrid)
        return;
    const auto key = reinterpret_cast<const LV2_Atom_URID*> (property)->body;
    const auto number = numberIn (*value, urids);
    for (size_t i = 0; i < urids.properties.size(); ++i)
        if (urids.properties[i] == key && number && std::isfinite (*number))
        {
            setPlainValue (i, *number);
            portsToReport[i] = true;
        }
}

// What the host should hear of the settings, on the notify port: each setting that a restore or a
// message set apart from its port, for Ardour to show on its control of the port (the plug-in cannot move
// the host's ports itself), and each property whose value the host has not heard yet as a patch:Set, so
// that hosts that track the properties hold the values the plug-in plays. As many as the host's buffer
// holds go out; the rest follow later.
void Lv2Plugin::reportValues() noexcept
{
    if (notifyPort == nullptr || uridMap == nullptr)
        return;
    lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (notifyPort), notifyPort->atom.size);
    LV2_Atom_Forge_Frame sequence;
    if (lv2_atom_forge_sequence_head (&forge, &sequence, 0) == 0)
        return;

    if (stateRestored.load (std::memory_order_relaxed))
    {
        stateRestored.store (false, std::memory_order_relaxed);
        portsToReport.fill (true);
        reportedValues.fill (std::numeric_limits<float>::quiet_NaN());
    }
    for (size_t i = 0; i < parameters.size() && forge.size - forge.offset >= 2 * reportSize; ++i)
    {
        const auto value = frontEnd::plainValueOf (*parameters[i]);
        // A port that holds the value already needs no word (Ardour's automation of a 1.0.2 property sends
        // the same value at every block).
        if (portsToReport[i] && (parameterPortData[i] == nullptr || *parameterPortData[i] == value))
            portsToReport[i] = false;
        if (portsToReport[i])
            reportPort (i, value);
        if (value != reportedValues[i])
            reportProperty (i, value);
    }
    lv2_atom_forge_pop (&forge, &sequence);
}

void Lv2Plugin::reportPort (size_t parameterPort, float value) noexcept
{
    portsToReport[parameterPort] = false;
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_frame_time (&forge, 0);
    lv2_atom_forge_object (&forge, &object, 0, urids.finalize);
    lv2_atom_forge_key (&forge, urids.finalizedPort);
    lv2_atom_forge_int (&forge, (int32_t) lv2ports::parameterPorts[parameterPort].index);
    lv2_atom_forge_key (&forge, urids.finalizedValue);
    lv2_atom_forge_float (&forge, value);
    lv2_atom_forge_pop (&forge, &object);
}

void Lv2Plugin::reportProperty (size_t parameterPort, float value) noexcept
{
    reportedValues[parameterPort] = value;
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_frame_time (&forge, 0);
    lv2_atom_forge_object (&forge, &object, 0, urids.patchSet);
    lv2_atom_forge_key (&forge, urids.patchProperty);
    lv2_atom_forge_urid (&forge, urids.properties[parameterPort]);
    lv2_atom_forge_key (&forge, urids.patchValue);
    lv2_atom_forge_float (&forge, value);
    lv2_atom_forge_pop (&forge, &object);
}

// A port the host moved since the last block sets its parameter, as automation in a VST3 block does.
void Lv2Plugin::applyChangedPorts() noexcept
{
    for (size_t i = 0; i < parameterPortData.size(); ++i)
    {
        if (parameterPortData[i] == nullptr)
            continue;
        const auto value = *parameterPortData[i];
        // A load and a store, not an exchange: a restore never runs beside a block, and a read-modify-write
        // of each port at every block costs more than the rest of this function.
        if (takeAsSeen[i].load (std::memory_order_relaxed))
        {
            takeAsSeen[i].store (false, std::memory_order_relaxed);
            seenPortValues[i].store (value, std::memory_order_relaxed);
            continue;
        }
        if (value == seenPortValues[i].load (std::memory_order_relaxed) || !std::isfinite (value))
            continue;

        seenPortValues[i].store (value, std::memory_order_relaxed);
        setPlainValue (i, value);
    }
}

void Lv2Plugin::setPlainValue (size_t parameterPort, float value) noexcept
{
    frontEnd::setPlainValue (*parameters[parameterPort], *rawValues[parameterPort], value);
}

// Called by a restore, which the host never runs beside a block.
void Lv2Plugin::takePortsAsSeen() noexcept
{
    for (size_t i = 0; i < parameterPortData.size(); ++i)
    {
        const auto connected = parameterPortData[i] != nullptr;
        if (connected)
            seenPortValues[i].store (*parameterPortData[i], std::memory_order_relaxed);
        takeAsSeen[i].store (!connected, std::memory_order_relaxed);
    }
}

LV2_State_Status Lv2Plugin::save (LV2_State_Store_Function store, LV2_State_Handle handle)
{
    if (uridMap == nullptr)
        return LV2_STATE_ERR_NO_FEATURE;

    frontEnd::syncParameterTree (*processor);
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    const auto text = state.toBase64Encoding();
    return store (handle, stateKey, text.toRawUTF8(), text.getNumBytesAsUTF8() + 1, atomString,
                  LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status Lv2Plugin::restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    if (uridMap == nullptr)
        return LV2_STATE_ERR_NO_FEATURE;

    size_t size = 0;
    uint32_t type = 0, flags = 0;
    const auto* data = static_cast<const char*> (retrieve (handle, stateKey, &size, &type, &flags));
    if (data == nullptr)
        return LV2_STATE_ERR_NO_PROPERTY;
    if (type != atomString)
        return LV2_STATE_ERR_BAD_TYPE;

    // A block that does not decode, or decodes to something the processor cannot read, changes nothing
    // and is reported to the host as a failure.
    const auto restored = blockOfStateText (data, size);
    if (!restored || !processor->restoreState (restored->getData(), (int) restored->getSize()))
        return LV2_STATE_ERR_UNKNOWN;
    takePortsAsSeen();
    stateRestored.store (true, std::memory_order_relaxed);
    return LV2_STATE_SUCCESS;
}
