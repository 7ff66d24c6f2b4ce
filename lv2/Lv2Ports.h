#pragma once

// The LV2 plug-in's ports, in index order: what the Turtle description declares, what the DSP reads and
// the UI writes. The control ports are the parameter table's four parameters, so their ranges, defaults
// and names are written once, there.
#include "processor/ParameterTable.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>

namespace lv2ports
{
// Ports 7 and 8 stay where 1.0.2's LV2 had them: Ardour restores a session's values of a plug-in's
// control ports by index, and 1.0.2's sessions hold free-wheeling 0 and enabled 1 there. Ports that come
// later go after these, so that no session's index moves.
enum Index : uint32_t
{
    audioInLeft,
    audioInRight,
    audioOutLeft,
    audioOutRight,
    effect,
    attack,
    release,
    // The host's offline rendering (the lv2:freeWheeling designation), which the plug-in does not need.
    freeWheeling,
    // The host's bypass (the lv2:enabled designation): 0 passes the audio through untouched.
    enabled,
    tone,
    // Patch messages to and from the host, for the settings as 1.0.2's LV2 named them (its properties): its
    // sessions' automation of them plays, and hosts that track them hear the plug-in's values.
    control,
    notify,
    count
};

inline constexpr int numAudioChannels = 2;

struct ParameterPort
{
    Index index;
    const ParameterDefinition* parameter;
};

inline constexpr std::array<ParameterPort, 4> parameterPorts{{
    {effect, &parameterTable::effect},
    {attack, &parameterTable::attack},
    {release, &parameterTable::release},
    {tone, &parameterTable::tone},
}};

static_assert (parameterPorts.size() == std::size (parameterTable::all));

// Which of parameterPorts a port index is, if any.
constexpr std::optional<size_t> parameterPortOf (uint32_t port)
{
    for (size_t i = 0; i < parameterPorts.size(); ++i)
        if (parameterPorts[i].index == port)
            return i;
    return std::nullopt;
}

// The property by which 1.0.2's LV2 knew a parameter ("urn:...:EFFECT"): its sessions automate these.
inline std::string propertyUri (const char* pluginUri, const ParameterDefinition& parameter)
{
    return std::string (pluginUri) + ":" + parameter.id;
}

// Ardour's own extension by which a plug-in sets the host's controls of its control ports (ports marked as
// its controllers, and a "finalize" event on an output that supports it). There is no standard LV2 way:
// without it Ardour's controls go on showing the ports' old values where a restore (a 1.0.2 session's,
// which has no port values) or a property message set the settings apart from them.
namespace ardourAutomation
{
inline constexpr const char* control = "http://ardour.org/lv2/automate#automationControl";
inline constexpr const char* controller = "http://ardour.org/lv2/automate#automationController";
inline constexpr const char* finalize = "http://ardour.org/lv2/automate#finalize";
inline constexpr const char* parameter = "http://ardour.org/lv2/automate#parameter";
inline constexpr const char* value = "http://ardour.org/lv2/automate#value";
} // namespace ardourAutomation

// A control port's symbol: its parameter's ID in lower case ("effect"), as LV2 symbols conventionally are.
inline std::string symbolOf (const ParameterDefinition& parameter)
{
    std::string symbol (parameter.id);
    for (auto& character : symbol)
        character = (char) std::tolower ((unsigned char) character);
    return symbol;
}

// The editor's LV2 UI.
inline std::string uiUri (const char* pluginUri)
{
    return std::string (pluginUri) + ":UI";
}

// The key under which the plug-in's state block is stored, as JUCE-style base64 text: the key and form
// that 1.0.2's LV2 used, so that its sessions and presets restore, and that later ones read back.
inline std::string stateKey (const char* pluginUri)
{
    return std::string (pluginUri) + ":StateString";
}
} // namespace lv2ports
