#pragma once

// The freshly built bundles, loaded the way a DAW loads them, by format: the VST3 and the LV2 through JUCE's
// hosting, the CLAP through ours.
#include "PluginHost.h"

#include <ostream>

enum class BuiltFormat
{
    vst3,
    lv2,
    clap
};

inline const char* nameOf (BuiltFormat format)
{
    return format == BuiltFormat::vst3 ? "VST3" : format == BuiltFormat::lv2 ? "LV2" : "CLAP";
}

inline void PrintTo (BuiltFormat format, std::ostream* stream)
{
    *stream << nameOf (format);
}

inline hosting::LoadedPlugin loadBuilt (BuiltFormat format, double sampleRate, int blockSize)
{
    if (format == BuiltFormat::vst3)
        return hosting::loadVst3 (juce::File (CORVALIS_BUILT_VST3), sampleRate, blockSize);
    if (format == BuiltFormat::clap)
        return hosting::loadClap (juce::File (CORVALIS_BUILT_CLAP), sampleRate, blockSize);
    return hosting::loadLv2 (juce::File (CORVALIS_BUILT_LV2), CORVALIS_LV2_URI, sampleRate, blockSize);
}

// The plug-in's own state block out of what the host saved: JUCE's VST3 host wraps it, the LV2 and CLAP
// hosts not.
inline juce::MemoryBlock pluginBlockOf (BuiltFormat format, const juce::MemoryBlock& hostState)
{
    return format == BuiltFormat::vst3 ? hosting::vst3PluginBlock (hostState) : hostState;
}
