#pragma once

// The factory bank: named starting points, each the four settings a user would otherwise dial in. The
// build turns it into the VST3 and LV2 presets, and the renderer takes the names with --preset.
#include "ProductFacts.h"

#include <array>
#include <string_view>

namespace product
{
struct FactoryPreset
{
    const char* name;
    double effectDb;  // -20 (expand) to +20 (compress)
    int attack;       // 1 to 9
    int release;      // 1 to 9
    const char* tone; // one of voicings::names
    const char* purpose;
};

namespace voicings
{
// A voicing's index by its name, -1 for none.
constexpr int indexOf (std::string_view name) noexcept
{
    for (int index = 0; index < count; ++index)
        if (name == names[(size_t) index])
            return index;
    return -1;
}
} // namespace voicings

// clang-format off
inline constexpr std::array<FactoryPreset, 10> factoryPresets{{
    {"Dialogue Lift", 8.0, 5, 7, "Bright", "brings quiet words forward and gives them presence"},
    {"Podcast Leveller", 12.0, 4, 8, "Natural", "evens out voices that sit near and far from the microphone"},
    {"Broadcast Density", 16.0, 3, 5, "Warm", "dense, close and loud-sounding, for speech over music"},
    {"Mix Glue", 4.0, 6, 8, "Natural", "a gentle lift of the quiet parts that holds a mix together"},
    {"Acoustic Detail", 10.0, 3, 6, "Bright", "lifts the string noise, breaths and decays of acoustic instruments"},
    {"Vocal Air", 6.0, 5, 6, "Sizzle", "lifts the quiet top of a vocal, where its air is"},
    {"Bass Bloom", 3.0, 6, 7, "Subsonic", "lets the low end of bass and kick sustain and swell"},
    {"Room Tightener", -6.0, 3, 4, "Mellow", "lowers quiet room sound and darkens it, for a drier recording"},
    {"Drum Snap", -8.0, 7, 3, "Natural", "lowers the ring between hits and lets each attack through"},
    {"Hiss Tamer", -10.0, 2, 7, "Mellow", "lowers quiet hiss in the top band most, leaving loud material alone"},
}};
// clang-format on

constexpr bool isValid (const FactoryPreset& preset) noexcept
{
    return preset.effectDb >= -20.0 && preset.effectDb <= 20.0 && preset.attack >= 1 && preset.attack <= 9 &&
           preset.release >= 1 && preset.release <= 9 && voicings::indexOf (preset.tone) >= 0;
}

static_assert (
    []
    {
        for (const auto& preset : factoryPresets)
            if (!isValid (preset))
                return false;
        return true;
    }(),
    "every factory preset's settings are within the controls' ranges, with a tone by its name");
} // namespace product
