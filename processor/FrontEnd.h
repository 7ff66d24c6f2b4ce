#pragma once

// What the front ends of our own (LV2, CLAP) share in driving the processor for a host: the largest block
// they prepare it for, and its parameters set and read in plain values from the audio thread.
#include "ParameterTable.h"
#include "PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace frontEnd
{
// Blocks are processed in pieces of at most this many frames, whatever the host announces or sends: the
// engine's buffers stay small, and a block longer than announced is no fault.
inline constexpr int largestPreparedBlock = 4096;

// A parameter's value as hosts see it: plain (dB, step, tone index), as the parameter snapped it.
inline float plainValueOf (const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1 (parameter.getValue());
}

// The parameter's value and the raw value the engine compares at every block, both plain atomic stores:
// safe on the audio thread, where the framework's listeners (which lock) are not called.
inline void setPlainValue (juce::RangedAudioParameter& parameter, std::atomic<float>& rawValue, float value)
{
    parameter.setValue (parameter.convertTo0to1 (value));
    rawValue.store (plainValueOf (parameter));
}

// Values set so lag behind in the parameter tree that the state is written from; it catches up here, off
// the audio thread.
inline void syncParameterTree (PluginProcessor& processor)
{
    for (const auto* definition : parameterTable::all)
        processor.parameters.getParameterAsValue (definition->id) =
            processor.parameters.getRawParameterValue (definition->id)->load();
}
} // namespace frontEnd
