#pragma once

#include "FileRender.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// What the batch has done so far, for a progress display.
struct BatchProgress
{
    int filesDone = 0;
    double audioSeconds = 0.0;
    double wallSeconds = 0.0;
};

// Renders the jobs on one thread per instance, each thread with an instance of its own (the results do not
// depend on which thread renders which file). Runs on the message thread and keeps its loop going while
// the threads work: the VST3 host prepares plug-ins on that thread. onFileDone and onTick are called there,
// as each file ends and a few times a second. Once stop is set, the files being rendered are abandoned
// and no more are started. Returns the results of the files that were finished, in the jobs' order.
std::vector<FileResult> renderBatch (const std::vector<RenderJob>& jobs,
                                     std::vector<std::unique_ptr<juce::AudioPluginInstance>>& instances,
                                     const RenderSetup& setup, const std::atomic<bool>& stop,
                                     const std::function<void (const FileResult&)>& onFileDone,
                                     const std::function<void (const BatchProgress&)>& onTick);
