#pragma once

#include "ParameterTable.h"

#include <array>

// One stored control setting behind the editor's "A", "B" and "C" buttons; a slot never used holds the
// parameters' defaults.
struct MemorySlot
{
    float effectValue = parameterTable::effect.defaultValue;
    int attackValue = (int) parameterTable::attack.defaultValue;
    int releaseValue = (int) parameterTable::release.defaultValue;
    int eqMode = (int) parameterTable::tone.defaultValue;
};

using MemorySlots = std::array<MemorySlot, 3>;
