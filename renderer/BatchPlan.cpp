/*
 * Works out what a batch would render without rendering or writing anything. Inputs are gathered
 * in a fixed order, each is given an output path, and conflicts are noted on the job itself, so
 * one bad input does not stop the rest. Shards are cut from the finished plan, which lets every
 * shard see the same conflicts.
 */
#include "BatchPlan.h"

#include <filesystem>
#include <set>

namespace
{
// addFolder recognises earlier outputs by this same suffix, so naming and skipping have to stay in
// step.
constexpr const char* outputSuffix = "-corvalis";

bool sameFile (const juce::File& a, const juce::File& b)
{
    if (a.getLinkedTarget() == b.getLinkedTarget())
        return true;

    // Catches one file under two paths, such as hard links. Given an error code, the check answers
    // false on failure instead of throwing.
    std::error_code error;
    return a.exists() && b.exists() &&
           std::filesystem::equivalent (a.getFullPathName().toStdString(), b.getFullPathName().toStdString(),
                                        error);
}

bool isAudioFile (const juce::File& file)
{
    return file.hasFileExtension ("wav;wave;aif;aiff;flac");
}

struct Input
{
    juce::File file;
    juce::File root; // the folder it was found in, for mirroring; none for a file named directly
};

// A folder's audio files, leaving out hidden files, the contents of an output folder inside it and, when
// outputs go beside their inputs, this tool's earlier outputs, so that running a batch twice does not render
// its own results.
void addFolder (const RenderOptions& options, const juce::File& folder, std::vector<Input>& inputs)
{
    juce::Array<juce::File> found;
    for (const auto& entry :
         juce::RangedDirectoryIterator (folder, options.recursive, "*", juce::File::findFiles))
    {
        const auto& file = entry.getFile();
        if (!entry.isHidden() && isAudioFile (file) &&
            !(options.outputDir && options.outputDir->isAChildOf (folder) &&
              file.isAChildOf (*options.outputDir)) &&
            !(!options.outputDir && file.getFileNameWithoutExtension().endsWith (outputSuffix)))
            found.add (file);
    }

    // Directory iteration has no promised order, and the order decides both the shards and which
    // of two inputs with the same output keeps it.
    found.sort();
    for (const auto& file : found)
        inputs.push_back ({file, folder});
}

juce::File outputFor (const RenderOptions& options, const Input& input)
{
    const auto extension = "." + options.format.fileExtension();

    // One fixed output serves whatever the input is, so with several inputs planBatch marks the
    // second and later ones as problems.
    if (options.output)
        return *options.output;

    if (input.file == juce::File())
        return (options.outputDir ? *options.outputDir : juce::File::getCurrentWorkingDirectory())
            .getChildFile (juce::String ("corvalis-demo") + extension);

    if (!options.outputDir)
        return input.file.getSiblingFile (input.file.getFileNameWithoutExtension() + outputSuffix +
                                          extension);

    const auto relative =
        input.root == juce::File() ? input.file.getFileName() : input.file.getRelativePathFrom (input.root);
    // With WAV output, "a/b.flac" found under its root becomes "a/b.wav" in the output folder. An
    // "a/b.aif" beside it maps to the same path and is caught as a duplicate.
    return options.outputDir->getChildFile (relative).withFileExtension (extension);
}
} // namespace

std::vector<RenderJob> planBatch (const RenderOptions& options)
{
    std::vector<Input> inputs;
    for (const auto& named : options.inputs)
    {
        if (named.isDirectory())
            addFolder (options, named, inputs);
        else
            inputs.push_back ({named, {}});
    }

    // Tests the named inputs, not the gathered ones: naming nothing plans the demo, while a folder
    // without audio files plans no jobs.
    if (options.inputs.isEmpty())
        inputs.push_back ({});

    std::vector<RenderJob> jobs;
    std::set<juce::String> outputs;

    for (const auto& input : inputs)
    {
        RenderJob job{input.file, outputFor (options, input), {}};

        // The order matters: an input that is its own output never claims the path in the set, and
        // a duplicate is reported as a problem even when the file exists and would otherwise be
        // kept.
        if (input.file != juce::File() && sameFile (input.file, job.output))
            job.problem =
                "the output " + job.output.getFullPathName() + " is the input file; choose another output";
        else if (!outputs.insert (job.output.getFullPathName()).second)
            job.problem = "another input already renders to " + job.output.getFullPathName();
        else if (job.output.exists() && !options.overwrite)
            job.keepsExistingOutput = true;

        jobs.push_back (job);
    }

    return jobs;
}

std::vector<RenderJob> shardOf (const std::vector<RenderJob>& batch, const RenderOptions::Shard& shard)
{
    std::vector<RenderJob> jobs;
    // Shard numbers start at 1 and the count must be at least 1 for the loop to advance. Shard 2
    // of 3 over seven jobs takes batch[1] and batch[4]; a shard past the end of the batch is
    // empty.
    for (auto index = (size_t) shard.index - 1; index < batch.size(); index += (size_t) shard.count)
        jobs.push_back (batch[index]);
    return jobs;
}
