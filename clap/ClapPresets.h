#pragma once

// The factory presets for CLAP hosts: a preset-discovery provider that lists them (presets held by the
// plug-in itself, by name), and each one as the whole state it is.
#include "processor/PluginProcessor.h"

#include <clap/clap.h>

#include <optional>

namespace clapPresets
{
const clap_preset_discovery_factory& discoveryFactory();

// The state a factory preset is, by its name (its load key): its settings, and the memory slots as a fresh
// instance has them.
std::optional<juce::MemoryBlock> stateOf (const char* name);
} // namespace clapPresets
