#pragma once

#include "FileRender.h"

#include <vector>

// Everything about a finished batch, for the --report file and the closing summary.
struct BatchRecord
{
    juce::String rendererVersion;
    juce::File plugin;
    std::optional<juce::File> preset;
    juce::String factoryPreset; // its name, when one of the factory bank set the controls
    std::vector<std::pair<juce::String, juce::String>> controls; // as the plug-in shows them
    OutputFormat format;
    int blockSize = 0;
    int jobs = 0;
    double wallSeconds = 0.0;
    std::vector<FileResult> files;
};

// The report's JSON. Its keys are stable: scripts read them. Levels without a value (the loudness of
// silence) are null.
juce::String reportJson (const BatchRecord& record);

// The closing summary: counts, audio time and speed, and the files that failed or are damaged by name.
juce::String summarise (const BatchRecord& record);

// One line for a file that was rendered: its output, length and levels.
juce::String describeResult (const FileResult& result);
