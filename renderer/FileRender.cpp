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
} // namespace

RenderedFile renderFile (juce::AudioPluginInstance& plugin, const RenderJob& job, const RenderSetup& setup,
                         std::atomic<juce::int64>& microsecondsDone, const std::atomic<bool>& stop)
{
    FileResult result;
    result.job = job;
    const auto fail = [&result] (const juce::String& message)
    {
        result.status = FileResult::Status::failed;
        result.message = message;
        return RenderedFile{result, nullptr};
    };

    if (job.problem.isNotEmpty())
        return fail (job.problem);
    if (job.keepsExistingOutput)
    {
        result.status = FileResult::Status::skipped;
        result.message =
            "the output " + job.output.getFullPathName() + " exists; give --overwrite to replace it";
        return {result, nullptr};
    }

    auto [input, error] = openInput (job.input);
    if (input == nullptr)
        return fail (error);

    result.sampleRate = input->sampleRate;
    result.numChannels = input->numChannels;
    result.framesDeclared = input->framesDeclared;

    if (input->numChannels < 1 || input->numChannels > 2)
        return fail ("cannot render " + juce::String (input->numChannels) +
                     " channels: Corvalis takes mono or stereo audio");

    if (const auto problem =
            applySettings (plugin, setup.settings, input->numChannels, input->sampleRate, setup.blockSize);
        problem.isNotEmpty())
        return fail (problem);

    // The chunks (BWF, INFO, ...) travel only between files of one kind; the framework reads and writes
    // each kind's own.
    const auto sameKind = input->formatName == containerName (setup.format.container);
    auto [output, outputError] =
        OutputAudio::create (job.output, setup.format, input->sampleRate, input->numChannels, setup.blockSize,
                             sameKind ? input->metadata : juce::StringPairArray());
    if (output == nullptr)
        return fail (outputError);

    std::optional<MeterFeed> inputMeter, outputMeter;
    if (setup.measureLoudness)
    {
        inputMeter.emplace (input->numChannels, input->sampleRate, setup.blockSize,
                            setup.metersOnThreadsOfTheirOwn);
        outputMeter.emplace (input->numChannels, input->sampleRate, setup.blockSize,
                             setup.metersOnThreadsOfTheirOwn);
    }
    juce::AudioBuffer<float> block (input->numChannels, setup.blockSize);
    juce::MidiBuffer midi;

    while (const auto numFrames = input->read (block, setup.blockSize))
    {
        // Dropping the output removes its temporary file: an interrupted render leaves nothing behind.
        if (stop)
        {
            result.status = FileResult::Status::interrupted;
            return {result, nullptr};
        }

        // A view of the frames read: the plug-in is handed exactly the block's length, as a host does.
        // (Resizing the buffer instead would move its channels within its memory.)
        juce::AudioBuffer<float> frames (block.getArrayOfWritePointers(), input->numChannels, numFrames);
        if (inputMeter)
            inputMeter->add (frames, numFrames);
        plugin.processBlock (frames, midi);

        if (!output->write (frames, numFrames))
            return fail ("writing " + job.output.getFullPathName() + " failed");
        if (outputMeter)
            outputMeter->add (frames, numFrames);

        microsecondsDone += (juce::int64) ((double) numFrames * 1.0e6 / input->sampleRate);
    }

    output->close();

    result.framesRendered = input->framesRead;
    result.clippedSamples = output->clippedSamples;
    if (inputMeter)
    {
        result.inputLoudness = inputMeter->result();
        result.outputLoudness = outputMeter->result();
    }

    if (input->truncated())
    {
        result.status = FileResult::Status::damaged;
        result.message = "truncated: " + juce::String (input->framesRead) + " of " +
                         juce::String (input->framesDeclared) + " frames present; rendered what is there";
    }
    else
        result.status = FileResult::Status::rendered;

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
