#pragma once

#include "Voicings.h"

// Everything about one host-visible parameter. The parameter layout, the memory slots' defaults, the
// dynamics' limits and the editor's Reset all read these, so a range or default is changed here alone.
struct ParameterSpec
{
    const char* id; // stored in projects, so it never changes
    const char* name;
    float minimum;
    float maximum;
    float step;
    float defaultValue;
    int decimals; // in the value's text; 0 makes a whole-number (index) parameter
};

namespace parameterSpecs
{
inline constexpr ParameterSpec effect{"EFFECT", "Effect", -20.0f, 20.0f, 0.1f, 0.0f, 1};
inline constexpr ParameterSpec attack{"ATTACK", "Attack", 1.0f, 9.0f, 1.0f, 5.0f, 0};
inline constexpr ParameterSpec release{"RELEASE", "Release", 1.0f, 9.0f, 1.0f, 5.0f, 0};
inline constexpr ParameterSpec tone{"TONE", "Tone", 0.0f, voicings::count - 1, 1.0f, voicings::natural, 0};

// In the order hosts list them.
inline constexpr const ParameterSpec* all[] = {&effect, &attack, &release, &tone};
} // namespace parameterSpecs
