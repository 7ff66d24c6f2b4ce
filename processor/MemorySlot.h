#pragma once

#include "ParameterSpecs.h"

#include <array>

// One stored control setting behind the editor's "A", "B" and "C" buttons; a slot never used holds the
// parameters' defaults.
struct MemorySlot
{
    float effectValue = parameterSpecs::effect.defaultValue;
    int attackValue = (int) parameterSpecs::attack.defaultValue;
    int releaseValue = (int) parameterSpecs::release.defaultValue;
    int eqMode = (int) parameterSpecs::tone.defaultValue;
};

using MemorySlots = std::array<MemorySlot, 3>;
