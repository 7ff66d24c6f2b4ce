#pragma once

#include <juce_core/juce_core.h>

#include <optional>

struct RenderOptions
{
    juce::File input; // none: render the built-in demo signal
    juce::File output;
    juce::File plugin;
    float effectDb = 0.0f;
    int attack = 5;
    int release = 5;
    int tone = 3;
    int blockSize = 512;
    bool showHelp = false;
};

struct ParsedOptions
{
    std::optional<RenderOptions> options;
    juce::String error; // one line, set when options is empty
};

// Reads the command line. Relative paths resolve against the working directory; the output defaults to
// "<input name>-corvalis.wav" beside the input, or "corvalis-demo.wav" for the demo signal.
ParsedOptions parseRenderOptions (const juce::StringArray& arguments, const juce::File& defaultPlugin);

juce::String renderUsage();
