#pragma once

// The CLAP plug-in's parameters, in the order hosts list them: the parameter table's four settings (their
// ranges, defaults and steps written once, there) and the host's bypass.
#include "processor/ParameterTable.h"

#include <clap/id.h>

#include <array>
#include <cstddef>
#include <optional>

namespace clapParameters
{
struct Setting
{
    // Hosts store it in sessions and automation: it never changes.
    clap_id id;
    const ParameterDefinition* parameter;
};

inline constexpr std::array<Setting, 4> settings{{
    {1, &parameterTable::effect},
    {2, &parameterTable::attack},
    {3, &parameterTable::release},
    {4, &parameterTable::tone},
}};

static_assert (settings.size() == std::size (parameterTable::all));

// The host's bypass: 1 passes the audio through untouched.
inline constexpr clap_id bypass = 5;

inline constexpr size_t count = settings.size() + 1;

// Which of settings an ID is, if any.
constexpr std::optional<size_t> settingOf (clap_id id)
{
    for (size_t i = 0; i < settings.size(); ++i)
        if (settings[i].id == id)
            return i;
    return std::nullopt;
}
} // namespace clapParameters
