#include "FileRender.h"

#include "InputAudio.h"

namespace
{
InputAudio::Opened openInput (const juce::File& file)
{
    if (file == juce::File())
        return {InputAudio::demo(), {}};
    return InputAudio::open (file);
}

RenderedFile failed (FileResult result, const juce::String& message)
{
    result.status = FileResult::Status::failed;
    result.message = message;
    return {std::move (result), nullptr};
}

// The instance in the batch's settings at the input's rate and channel count; what stands in the way, if
// anything.
juce::String prepareFor (const InputAudio& input, juce::AudioPluginInstance& plugin, const RenderSetup& setup)
{
    if (input.numChannels < 1 || input.numChannels > 2)
        return "cannot render " + juce::String (input.numChannels) +
               " channels: Corvalis takes mono or stereo audio";
    return applySettings (plugin, setup.settings, input.numChannels, input.sampleRate, setup.blockSize);
}

OutputAudio::Created createOutput (const juce::File& target, const InputAudio& input,
                                   const RenderSetup& setup)
{
    // The chunks (BWF, INFO, ...) travel only between files of one kind; the framework reads and writes
    // each kind's own.
    const auto sameKind = input.formatName == containerName (setup.format.container);
    return OutputAudio::create (target, setup.format, input.sampleRate, input.numChannels, setup.blockSize,
                                sameKind ? input.metadata : juce::StringPairArray());
}

// The loudness of what goes in and what comes out, when the batch measures it.
struct Meters
{
    Meters (const InputAudio& audio, const RenderSetup& setup)
    {
        if (!setup.measureLoudness)
            return;
        input.emplace (audio.numChannels, audio.sampleRate, setup.blockSize, setup.metersOnThreadsOfTheirOwn);
        output.emplace (audio.numChannels, audio.sampleRate, setup.blockSize,
                        setup.metersOnThreadsOfTheirOwn);
    }

    std::optional<MeterFeed> input, output;
};

enum class BlocksEnd
{
    atTheEnd,
    interrupted,
    writeFailed
};

// Plays the input through the instance into the output, block by block, until the input ends or stop is set.
BlocksEnd renderBlocks (juce::AudioPluginInstance& plugin, InputAudio& input, OutputAudio& output,
                        Meters& meters, int blockSize, std::atomic<juce::int64>& microsecondsDone,
                        const std::atomic<bool>& stop)
{
    juce::AudioBuffer<float> block (input.numChannels, blockSize);
    juce::MidiBuffer midi;

    while (const auto numFrames = input.read (block, blockSize))
    {
        if (stop)
            return BlocksEnd::interrupted;

        // A view of the frames read: the plug-in is handed exactly the block's length, as a host does.
        // (Resizing the buffer instead would move its channels within its memory.)
        juce::AudioBuffer<float> frames (block.getArrayOfWritePointers(), input.numChannels, numFrames);
        if (meters.input)
            meters.input->add (frames, numFrames);
        plugin.processBlock (frames, midi);

        if (!output.write (frames, numFrames))
            return BlocksEnd::writeFailed;
        if (meters.output)
            meters.output->add (frames, numFrames);

        microsecondsDone += (juce::int64) ((double) numFrames * 1.0e6 / input.sampleRate);
    }
    return BlocksEnd::atTheEnd;
}

// What a file rendered to the end of its input comes to.
void describeRendered (FileResult& result, const InputAudio& input, const OutputAudio& output, Meters& meters)
{
    result.framesRendered = input.framesRead;
    result.clippedSamples = output.clippedSamples;
    if (meters.input)
    {
        result.inputLoudness = meters.input->result();
        result.outputLoudness = meters.output->result();
    }

    if (input.truncated())
    {
        result.status = FileResult::Status::damaged;
        result.message = "truncated: " + juce::String (input.framesRead) + " of " +
                         juce::String (input.framesDeclared) + " frames present; rendered what is there";
    }
    else
        result.status = FileResult::Status::rendered;
}
} // namespace

RenderedFile renderFile (juce::AudioPluginInstance& plugin, const RenderJob& job, const RenderSetup& setup,
                         std::atomic<juce::int64>& microsecondsDone, const std::atomic<bool>& stop)
{
    FileResult result;
    result.job = job;

    if (job.problem.isNotEmpty())
        return failed (result, job.problem);
    if (job.keepsExistingOutput)
    {
        result.status = FileResult::Status::skipped;
        result.message =
            "the output " + job.output.getFullPathName() + " exists; give --overwrite to replace it";
        return {result, nullptr};
    }

    auto [input, error] = openInput (job.input);
    if (input == nullptr)
        return failed (result, error);
    result.sampleRate = input->sampleRate;
    result.numChannels = input->numChannels;
    result.framesDeclared = input->framesDeclared;

    if (const auto problem = prepareFor (*input, plugin, setup); problem.isNotEmpty())
        return failed (result, problem);

    auto [output, outputError] = createOutput (job.output, *input, setup);
    if (output == nullptr)
        return failed (result, outputError);

    Meters meters (*input, setup);
    switch (renderBlocks (plugin, *input, *output, meters, setup.blockSize, microsecondsDone, stop))
    {
    case BlocksEnd::interrupted:
        // Dropping the output removes its temporary file: an interrupted render leaves nothing behind.
        result.status = FileResult::Status::interrupted;
        return {result, nullptr};
    case BlocksEnd::writeFailed:
        return failed (result, "writing " + job.output.getFullPathName() + " failed");
    case BlocksEnd::atTheEnd:
        break;
    }

    output->close();
    describeRendered (result, *input, *output, meters);
    return {result, std::move (output)};
}

FileResult putInPlace (RenderedFile rendered, bool overwrite)
{
    auto& result = rendered.result;
    if (rendered.output == nullptr)
        return result;

    const auto target = result.job.output.getFullPathName();
    const auto problem = result.job.output.exists() && !overwrite
                             ? "the output " + target + " appeared while rendering; not replaced"
                         : !rendered.output->putInPlace() ? "cannot write " + target
                                                          : juce::String();
    if (problem.isNotEmpty())
    {
        result.status = FileResult::Status::failed;
        result.message = problem;
    }
    return result;
}
