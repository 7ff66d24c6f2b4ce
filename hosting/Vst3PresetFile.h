#pragma once

// A VST3 preset file (.vstpreset) as VST3 hosts save and load one: the class ID of the plug-in that saved
// it and its component's state, the plug-in's state block. For a host that keeps that block itself (our CLAP
// host, whose plug-in's state is the VST3's block); JUCE's VST3 host reads and writes the files on its own.
#include <juce_core/juce_core.h>

#include <optional>

namespace hosting::vst3PresetFile
{
struct Contents
{
    juce::String classId; // 32 hexadecimal digits
    juce::MemoryBlock componentState;
};

// The class ID in a file's header; none unless the file starts as a preset file does.
std::optional<juce::String> classIdOf (const juce::MemoryBlock& file);

// A file's class ID and component state; none unless it is a whole preset file with a component state.
std::optional<Contents> read (const juce::MemoryBlock& file);

// The file that holds them (the component's state alone: the controller's follows from it).
juce::MemoryBlock write (const Contents& contents);
} // namespace hosting::vst3PresetFile
