#pragma once

#include <atomic>

// Ctrl+C (SIGINT) and SIGTERM stop a batch between blocks instead of ending the renderer in the middle of a
// file: the file being written is dropped, finished outputs stay, and the report says what was done. A
// second signal ends the renderer at once, as it would without this.
namespace interruption
{
void watch();

// Set once a signal has come.
const std::atomic<bool>& requested();

// The signal that came (SIGINT or SIGTERM), 0 if none.
int signalNumber();
} // namespace interruption
