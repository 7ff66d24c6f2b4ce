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
    bool measureLoudness = true;
    std::optional<RenderOptions::Shard> shard;
    int batchFiles = 0; // in the whole batch, of which a shard renders its part
    double wallSeconds = 0.0;
    bool interrupted = false; // the files are those finished before the batch was stopped
    std::vector<FileResult> files;
};

// The report's JSON. Its keys are stable: scripts read them. Levels without a value (the loudness of
// silence, or not measured) are null.
juce::String reportJson (const BatchRecord& record);

// What the summary of a report holds, computed from its file entries and the wall time.
juce::var reportSummary (const juce::Array<juce::var>& files, double wallSeconds, bool interrupted);

// The closing summary: counts, audio time and speed, and the files that failed or are damaged by name.
juce::String summarise (const BatchRecord& record);

// One line for a file that was rendered: its output, length and (when measured) levels.
juce::String describeResult (const FileResult& result);
