#pragma once

#include <juce_core/juce_core.h>

#include <optional>

enum class Container
{
    wav,
    flac,
    aiff
};

// What an output file holds. 32 bits means 32-bit float; 16 and 24 are integers, dithered unless asked not
// to.
struct OutputFormat
{
    Container container = Container::wav;
    int bits = 32;
    bool dither = true;

    bool isFloat() const { return bits == 32; }
    juce::String describe() const;               // "WAV 24-bit, dithered"
    juce::String fileExtension() const;          // "wav", "flac", "aif"
    std::optional<juce::String> problem() const; // a combination the container cannot hold
};

std::optional<Container> containerForExtension (const juce::String& extension);
juce::String containerName (Container container);
