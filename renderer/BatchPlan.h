#pragma once

#include "RenderOptions.h"

#include <vector>

// One file to render and where its output goes. An input whose output cannot be written (it is the input,
// it exists and --overwrite was not given, another input already writes it) carries the reason instead.
struct RenderJob
{
    juce::File input; // none: the built-in demo
    juce::File output;
    juce::String problem;
};

// The inputs named on the command line, folders expanded into the audio files in them (sorted, so that a
// batch always runs and reports in the same order).
std::vector<RenderJob> planBatch (const RenderOptions& options);
