#pragma once

// One stored control setting behind the editor's "A", "B" and "C" buttons.
struct MemorySlot
{
    float effectValue = 0.0f;
    int attackValue = 5;
    int releaseValue = 5;
    int eqMode = 3;
};
