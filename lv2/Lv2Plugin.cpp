#include "Lv2Plugin.h"
#include "Lv2Support.h"

#include "ProductFacts.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

namespace
{
// Blocks are processed in pieces of at most this many frames, whatever the host announces or sends: the
// engine's buffers stay small, and a block longer than announced is no fault.
constexpr int largestPreparedBlock = 4096;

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
    return length > 0 ? (int) std::min<int64_t> (length, largestPreparedBlock) : 0;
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
} // namespace

Lv2Plugin::Lv2Plugin (double rate, const LV2_Feature* const* features)
    : processor (std::make_unique<PluginProcessor>()), sampleRate (rate),
      preparedBlockSize (largestPreparedBlock)
{
    for (size_t i = 0; i < lv2ports::parameterPorts.size(); ++i)
    {
        const auto* id = lv2ports::parameterPorts[i].parameter->id;
        parameters[i] = processor->parameters.getParameter (id);
        rawValues[i] = processor->parameters.getRawParameterValue (id);
        seenPortValues[i] = std::numeric_limits<float>::quiet_NaN();
    }

    uridMap =
        static_cast<LV2_URID_Map*> (const_cast<void*> (lv2support::findFeature (features, LV2_URID__map)));
    if (uridMap != nullptr)
    {
        stateKey = uridMap->map (uridMap->handle, lv2ports::stateKey (product::lv2Uri).c_str());
        atomString = uridMap->map (uridMap->handle, LV2_ATOM__String);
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

    if (enabledPort != nullptr && *enabledPort < 0.5f)
        return;

    for (uint32_t done = 0; done < numFrames;)
    {
        const auto frames = (int) std::min<uint32_t> (numFrames - done, (uint32_t) preparedBlockSize);
        float* channels[] = {outputs[0] + done, outputs[1] + done};
        block.setDataToReferTo (channels, lv2ports::numAudioChannels, frames);
        processor->processBlock (block, noMidi);
        done += (uint32_t) frames;
    }
}

// A port the host moved since the last block sets its parameter, as automation in a VST3 block does: the
// parameter's value and the raw value the engine compares at every block, both plain atomic stores.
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
        auto& parameter = *parameters[i];
        parameter.setValue (parameter.convertTo0to1 (value));
        rawValues[i]->store (lv2support::plainValueOf (parameter));
    }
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

// The ports set the parameters without the framework's listeners (which lock), so the parameter tree that
// the state is written from may lag behind them; it catches up here, off the audio thread.
void Lv2Plugin::syncParameterTree()
{
    for (size_t i = 0; i < parameters.size(); ++i)
        processor->parameters.getParameterAsValue (lv2ports::parameterPorts[i].parameter->id) =
            rawValues[i]->load();
}

LV2_State_Status Lv2Plugin::save (LV2_State_Store_Function store, LV2_State_Handle handle)
{
    if (uridMap == nullptr)
        return LV2_STATE_ERR_NO_FEATURE;

    syncParameterTree();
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
    return LV2_STATE_SUCCESS;
}
