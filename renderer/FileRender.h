#pragma once

#include "BatchPlan.h"
#include "MeterFeed.h"
#include "OutputAudio.h"
#include "OutputFormat.h"
#include "PluginSettings.h"

#include <atomic>

// How every file of a batch is rendered.
struct RenderSetup
{
    PluginSettings settings;
    OutputFormat format;
    int blockSize = 512;
    bool overwrite = false;
    bool measureLoudness = true;
    bool metersOnThreadsOfTheirOwn = false; // when there are more jobs than files, for the spare cores
};

struct FileResult
{
    enum class Status
    {
        rendered,
        damaged, // rendered what the file holds, which is less than it declares
        skipped, // its output exists and is kept
        failed,
        interrupted // stopped part way; nothing was written
    };

    RenderJob job;
    Status status = Status::failed;
    juce::String message; // why it failed, or what is damaged
    double sampleRate = 0.0;
    int numChannels = 0;
    juce::int64 framesDeclared = 0;
    juce::int64 framesRendered = 0;
    juce::int64 clippedSamples = 0;
    std::optional<Loudness> inputLoudness, outputLoudness;

    double seconds() const { return sampleRate > 0.0 ? (double) framesRendered / sampleRate : 0.0; }
};

// A file rendered to the end. Its output, when there is one, is complete but not yet in place: putting it
// there can wait on the file system (ext4 writes a file out before it replaces another), so the batch does
// that beside the rendering of the next file.
struct RenderedFile
{
    FileResult result;
    std::unique_ptr<OutputAudio> output;
};

// Renders one file through the instance, which it first puts into the settings from a fresh start.
// Adds the audio time rendered to microsecondsDone as it goes, and stops between blocks once stop is set.
RenderedFile renderFile (juce::AudioPluginInstance& plugin, const RenderJob& job, const RenderSetup& setup,
                         std::atomic<juce::int64>& microsecondsDone, const std::atomic<bool>& stop);

// Moves the output into place; the file's result, failed when that cannot be done.
FileResult putInPlace (RenderedFile rendered, bool overwrite);
