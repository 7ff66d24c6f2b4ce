/*
 * Writes one rendered file, block by block, into a temporary file and swaps it in for the target
 * at the end. The order is create, write for each block, close, then putInPlace; an object
 * destroyed before that last step takes its temporary file with it and leaves the target as it
 * was. Float formats go to the writer as they are. Integer formats pass through quantise first,
 * which uses a scratch buffer and dither state sized by the channel count and block size given to
 * create.
 */
#include "OutputAudio.h"

#include <cmath>
#include <filesystem>

namespace
{
constexpr int flacDefaultCompression = 5;

std::unique_ptr<juce::AudioFormat> makeFormat (Container container)
{
    switch (container)
    {
    case Container::flac:
        return std::make_unique<juce::FlacAudioFormat>();
    case Container::aiff:
        return std::make_unique<juce::AiffAudioFormat>();
    case Container::wav:
        break;
    }
    return std::make_unique<juce::WavAudioFormat>();
}
} // namespace

OutputAudio::OutputAudio (const juce::File& target, const OutputFormat& outputFormat, int numChannels,
                          int maxBlockSize)
    : format (outputFormat), temporary (target), integerSamples ((size_t) (numChannels * maxBlockSize)),
      dither ((size_t) numChannels)
{
    // The scratch buffer is one allocation, channel after channel: with 2 channels and 512 frames,
    // channel 1 starts at element 512. A block longer than maxBlockSize would run into the next
    // channel or past the end.
    for (int c = 0; c < numChannels; ++c)
        integerChannels.push_back (integerSamples.get() + c * maxBlockSize);
}

OutputAudio::~OutputAudio()
{
    writer.reset(); // closes the temporary file before TemporaryFile removes it
}

OutputAudio::Created OutputAudio::create (const juce::File& target, const OutputFormat& format,
                                          double sampleRate, int numChannels, int maxBlockSize,
                                          const juce::StringPairArray& metadata)
{
    // Parallel jobs may create the same folders at once. The standard library takes a folder that another
    // job made in the meantime as made; the framework's createDirectory gives up on the rest of the path.
    const auto folder = target.getParentDirectory();
    std::error_code ignored; // the check below says whether the folder is there
    std::filesystem::create_directories (folder.getFullPathName().toStdString(), ignored);
    if (!folder.isDirectory())
        return {nullptr, "cannot create the folder " + folder.getFullPathName()};

    auto output = std::unique_ptr<OutputAudio> (new OutputAudio (target, format, numChannels, maxBlockSize));
    auto stream = output->temporary.getFile().createOutputStream();
    if (stream == nullptr)
        return {nullptr, "cannot write in " + folder.getFullPathName()};

    const auto audioFormat = makeFormat (format.container);
    // The stream stays with its unique_ptr until a writer exists, so when the format is refused it
    // is still closed before the temporary file is removed.
    output->writer.reset (audioFormat->createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels,
                                                        format.bits, metadata, flacDefaultCompression));
    if (output->writer == nullptr)
        return {nullptr, "cannot write " + format.describe() + " at " + juce::String (sampleRate) +
                             " Hz with " + juce::String (numChannels) + " channels"};

    stream.release(); // the writer owns it now
    return {std::move (output), {}};
}

void OutputAudio::quantise (juce::AudioBuffer<float>& block, int numFrames)
{
    // At 16 bits full scale is 32768 and the shift is 16: without dither, 0.5 becomes level 16384,
    // stored as 0x40000000. 1.0 is limited to 32767, since the positive side has one level fewer,
    // and is left in the block as 32767/32768.
    const auto fullScale = (float) (1 << (format.bits - 1));
    const auto shift = 32 - format.bits;

    for (int c = 0; c < block.getNumChannels(); ++c)
    {
        auto* samples = block.getWritePointer (c);
        auto* integers = integerChannels[(size_t) c];
        auto& noise = dither[(size_t) c];

        for (int i = 0; i < numFrames; ++i)
        {
            const auto scaled = samples[i] * fullScale + (format.dither ? noise.next() : 0.0f);
            const auto level = juce::jlimit (-fullScale, fullScale - 1.0f, std::floor (scaled + 0.5f));
            samples[i] = level / fullScale;
            // The writers take integers left-justified in 32 bits.
            integers[i] = (int) ((std::uint32_t) (std::int32_t) level << shift);
        }
    }
}

bool OutputAudio::write (juce::AudioBuffer<float>& block, int numFrames)
{
    // Counted per channel, so a stereo frame at full scale on both sides adds two. This has to
    // come before quantise, which overwrites the samples with limited ones.
    for (int c = 0; c < block.getNumChannels(); ++c)
    {
        const auto* samples = block.getReadPointer (c);
        for (int i = 0; i < numFrames; ++i)
            clippedSamples += std::abs (samples[i]) >= 1.0f ? 1 : 0;
    }

    if (format.isFloat())
        return writer->writeFromAudioSampleBuffer (block, 0, numFrames);

    quantise (block, numFrames);
    return writer->write (const_cast<const int**> (integerChannels.data()), numFrames);
}

void OutputAudio::close()
{
    writer.reset(); // writes the final header and closes the file
}

bool OutputAudio::putInPlace()
{
    return temporary.overwriteTargetFileWithTemporary();
}
