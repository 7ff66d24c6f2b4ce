#pragma once

#include "RenderOptions.h"

#include <vector>

// One file to render and where its output goes. An input whose output cannot be written (it is the input,
// another input already writes it) carries the reason instead; one whose output exists, without
// --overwrite, is kept as it is (so that a batch run again renders only what is missing).
struct RenderJob
{
    juce::File input; // none: the built-in demo
    juce::File output;
    juce::String problem;
    bool keepsExistingOutput = false;
};

// The inputs named on the command line, folders expanded into the audio files in them: in the order the
// inputs were named, each folder's files by their paths within it, so that a batch always runs, reports
// and splits into shards the same way, wherever the tree is.
std::vector<RenderJob> planBatch (const RenderOptions& options);

// The jobs of one shard: every N-th job of the batch from the K-th on, so that the shards share long and
// short files alike and together hold each job once.
std::vector<RenderJob> shardOf (const std::vector<RenderJob>& batch, const RenderOptions::Shard& shard);
