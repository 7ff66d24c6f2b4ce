#pragma once

// What the DSP and the UI both take from their host and give their parameters.
#include <juce_audio_processors/juce_audio_processors.h>
#include <lv2/core/lv2.h>

#include <cstring>

namespace lv2support
{
// The data of the host's feature with this URI, or nullptr when the host offers none.
inline const void* findFeature (const LV2_Feature* const* features, const char* uri)
{
    for (auto* const* feature = features; feature != nullptr && *feature != nullptr; ++feature)
        if (std::strcmp ((*feature)->URI, uri) == 0)
            return (*feature)->data;
    return nullptr;
}

// A parameter's value as its port carries it: plain (dB, step, tone index), as the parameter snapped it.
inline float plainValueOf (const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1 (parameter.getValue());
}
} // namespace lv2support
