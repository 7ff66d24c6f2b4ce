#pragma once

#include "FactoryPresets.h"
#include "ProductFacts.h"

// Everything about one host-visible parameter. The parameter layout, the memory slots' defaults, the
// dynamics' limits and the editor's Reset all read these, so a range or default is changed here alone.
struct ParameterDefinition
{
    const char* id; // stored in projects, so it never changes
    const char* name;
    float minimum;
    float maximum;
    float step;
    float defaultValue;
    int decimals; // in the value's text; 0 makes a whole-number (index) parameter
};

namespace parameterTable
{
inline constexpr ParameterDefinition effect{"EFFECT", "Effect", -20.0f, 20.0f, 0.1f, 0.0f, 1};
inline constexpr ParameterDefinition attack{"ATTACK", "Attack", 1.0f, 9.0f, 1.0f, 5.0f, 0};
inline constexpr ParameterDefinition release{"RELEASE", "Release", 1.0f, 9.0f, 1.0f, 5.0f, 0};
inline constexpr ParameterDefinition tone{
    "TONE", "Tone", 0.0f, product::voicings::count - 1, 1.0f, product::voicings::natural, 0};

// In the order hosts list them.
inline constexpr const ParameterDefinition* all[] = {&effect, &attack, &release, &tone};

// A factory preset's value of one parameter, plain (dB, step, tone index).
constexpr float presetValue (const product::FactoryPreset& preset, const ParameterDefinition& parameter)
{
    if (&parameter == &effect)
        return (float) preset.effectDb;
    if (&parameter == &attack)
        return (float) preset.attack;
    if (&parameter == &release)
        return (float) preset.release;
    return (float) product::voicings::indexOf (preset.tone);
}
} // namespace parameterTable
