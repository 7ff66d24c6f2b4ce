#pragma once

// What the DSP and the UI both take from their host.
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
} // namespace lv2support
