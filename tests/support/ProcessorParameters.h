#pragma once

// Moving and reading the processor's parameters from a test, in plain values (dB, indices).
#include "processor/PluginProcessor.h"

// Moves a parameter as a host or the editor would.
inline void setParameter (PluginProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline float parameterValue (PluginProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}
