#pragma once

// Our CLAP host driven with JUCE's audio buffers, for programs that hold their audio in them.
#include "ClapHost.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <vector>

namespace clapHost
{
// One block of `audio` from `start`, processed in place or from a separate copy (the input buffers) into
// `audio` (the output buffers), whose earlier contents then must not come through.
inline clap_process_status process (const Instance& instance, juce::AudioBuffer<float>& audio, int start,
                                    int frames, const Events& events, bool inPlace)
{
    const auto channels = audio.getNumChannels();
    std::vector<float*> outputs, inputs;
    for (int channel = 0; channel < channels; ++channel)
        outputs.push_back (audio.getWritePointer (channel, start));
    inputs = outputs;
    juce::AudioBuffer<float> copy;
    if (!inPlace)
    {
        copy.makeCopyOf (juce::AudioBuffer<float> (outputs.data(), channels, frames));
        for (int channel = 0; channel < channels; ++channel)
        {
            inputs[(size_t) channel] = copy.getWritePointer (channel);
            std::fill (outputs[(size_t) channel], outputs[(size_t) channel] + frames, 1.0e30f);
        }
    }
    return instance.process (inputs.data(), outputs.data(), (uint32_t) channels, (uint32_t) frames, events);
}

// The whole of `audio` in consecutive blocks whose lengths cycle through `lengths`; false at the first block
// the plug-in does not process.
inline bool processInBlocks (const Instance& instance, juce::AudioBuffer<float>& audio,
                             const std::vector<int>& lengths, bool inPlace)
{
    size_t next = 0;
    for (int start = 0; start < audio.getNumSamples();)
    {
        const auto frames = std::min (lengths[next++ % lengths.size()], audio.getNumSamples() - start);
        if (process (instance, audio, start, frames, {}, inPlace) != CLAP_PROCESS_CONTINUE)
            return false;
        start += frames;
    }
    return true;
}
} // namespace clapHost
