/*
 * Joins shard reports in three passes: each report is read and compared with the first one given,
 * then the indexes and file counts are checked, then the files are put back in batch order. The
 * first problem found ends the merge with its reason, and merged is written only at the very end.
 * The result is a copy of the lowest shard's report with its shard, files and summary replaced, so
 * the plug-in path and jobs are that shard's.
 */
#include "ReportMerge.h"

#include "Report.h"

#include <map>

namespace
{
// What must be equal in every shard's report: everything but the plug-in's path (each machine has its
// own), the jobs and the files and figures of the shard itself.
juce::String batchIdentity (const juce::var& report)
{
    // Copying a var shares its object, so without the clone removing jobs would also change the
    // report that is kept for merging.
    auto settings = report["settings"].clone();
    if (auto* object = settings.getDynamicObject())
        object->removeProperty ("jobs");
    return report["renderer"].toString() + "\n" + juce::JSON::toString (settings, true);
}
} // namespace

juce::String mergeReports (const juce::Array<juce::File>& shardReports, juce::String& merged)
{
    // Sorted by index, so begin() is the lowest shard accepted so far, not the first one given.
    std::map<int, std::pair<juce::File, juce::var>> shards; // by index
    int count = 0, batchFiles = 0;
    juce::String identity;

    for (const auto& file : shardReports)
    {
        const auto name = file.getFullPathName();
        const auto report = juce::JSON::parse (file);
        const auto& shard = report["shard"];
        if (!report.isObject() || !report["files"].isArray())
            return "cannot read the report " + name;
        if (!shard.isObject())
            return "the report " + name + " is not of a shard (--shard K/N)";

        const auto index = (int) shard["index"];
        const auto label = juce::String (index) + "/" + juce::String ((int) shard["count"]);
        // An identity holds at least its newline, so it is empty only for the first report, which
        // sets what the others must match.
        if (identity.isEmpty())
        {
            identity = batchIdentity (report);
            count = (int) shard["count"];
            batchFiles = (int) shard["batchFiles"];
        }
        else if (batchIdentity (report) != identity)
            return "the report " + name + " has other settings or another renderer than " +
                   shards.begin()->second.first.getFullPathName();
        if ((int) shard["count"] != count || (int) shard["batchFiles"] != batchFiles)
            return "the report " + name + " (shard " + label + ") splits another batch than " +
                   shards.begin()->second.first.getFullPathName();
        // An interrupted shard lists only the files it finished, so their places in the list would
        // no longer give their places in the batch.
        if ((bool) report["summary"]["interrupted"])
            return "shard " + label + " (" + name + ") was interrupted: run it again to finish it";
        // emplace keeps the earlier entry and returns it, which lets the message name both files.
        if (const auto [at, added] = shards.emplace (index, std::pair{file, report}); !added)
            return "shard " + label + " is given twice: " + at->second.first.getFullPathName() + " and " +
                   name;
    }

    for (int index = 1; index <= count; ++index)
        if (shards.find (index) == shards.end())
            return "shard " + juce::String (index) + "/" + juce::String (count) + " is missing";

    // Shard K holds the batch's files K, K + N, K + 2N, ... in order.
    juce::Array<juce::var> files;
    double wallSeconds = 0.0;
    for (const auto& [index, shard] : shards)
    {
        // With 10 files in 3 shards, shard 1 has (10 - 1) / 3 + 1 = 4 and shards 2 and 3 have 3
        // each. An index above the number of files needs its own case: for shard 3 of 2 files, -1
        // / 3 truncates to 0 and would give 1. The loop below relies on these sizes for its
        // indexing.
        const auto expected = index <= batchFiles ? (batchFiles - index) / count + 1 : 0;
        if (shard.second["files"].size() != expected)
            return "the report " + shard.first.getFullPathName() + " lists " +
                   juce::String (shard.second["files"].size()) + " files where its shard has " +
                   juce::String (expected);
        wallSeconds = juce::jmax (wallSeconds, (double) shard.second["summary"]["wallSeconds"]);
    }
    // Position 7 of 3 shards, counted from 0, is in shard 7 % 3 + 1 = 2 at place 7 / 3 = 2, its
    // third file.
    for (int position = 0; position < batchFiles; ++position)
        files.add (shards.at (position % count + 1).second["files"][position / count]);

    const auto first = shards.begin()->second.second.clone();
    auto* root = first.getDynamicObject();
    // Null, as in the report of an unsharded run.
    root->setProperty ("shard", juce::var());
    root->setProperty ("files", files);
    // Never interrupted, since such shards were refused above.
    root->setProperty ("summary", reportSummary (files, wallSeconds, false));

    merged = juce::JSON::toString (first);
    return {};
}
