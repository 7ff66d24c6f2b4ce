#pragma once

#include <juce_core/juce_core.h>

// Combines the --report files of the shards of one batch (--shard K/N for K = 1..N) into the report of the
// whole batch, as one run would have written it apart from its timings: the files in the batch's order and
// the summary counted again, the wall time that of the slowest shard. Returns a one-line reason when the
// reports do not belong together (another renderer or other settings, a shard missing, given twice,
// interrupted or not of the same split) or cannot be read; empty on success, with the merged report's JSON
// in merged.
juce::String mergeReports (const juce::Array<juce::File>& shardReports, juce::String& merged);
