#pragma once

// Running the aarch64 build's programs under qemu-user, called directly with the arm64 libraries of
// Debian's multiarch (no binfmt registration), as the build's own emulator runs its tests.
#include "../support/ProgramRun.h"

// Emulated, a render takes many times longer than natively; one still running after this has hung.
constexpr int arm64LimitMs = 300000;

inline ProgramRun runArm64 (const juce::StringArray& program)
{
    juce::StringArray command{CORVALIS_QEMU_AARCH64, "-L", "/"};
    command.addArray (program);
    return runProgram (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr,
                       arm64LimitMs);
}
