#include "InputAudio.h"

#include "DemoSignal.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <FLAC/stream_decoder.h>

namespace
{
constexpr double demoSampleRate = 48000.0;
constexpr double demoSeconds = 10.0;

class MemoryInput : public InputAudio
{
public:
    explicit MemoryInput (juce::AudioBuffer<float> audioToPlay) : audio (std::move (audioToPlay))
    {
        sampleRate = demoSampleRate;
        numChannels = audio.getNumChannels();
        framesDeclared = audio.getNumSamples();
        formatName = "demo";
    }

protected:
    int readFrames (juce::AudioBuffer<float>& block, int numFrames) override
    {
        for (int c = 0; c < numChannels; ++c)
            block.copyFrom (c, 0, audio, c, (int) framesRead, numFrames);
        return numFrames;
    }

private:
    juce::AudioBuffer<float> audio;
};

// WAV and AIFF through the framework's readers. Their headers state the audio's length, which the
// framework trusts; the frames present are what a memory map of the file reaches.
class PcmFileInput : public InputAudio
{
public:
    PcmFileInput (std::unique_ptr<juce::AudioFormatReader> openedReader, juce::int64 present)
        : reader (std::move (openedReader)), framesPresent (present)
    {
        sampleRate = reader->sampleRate;
        numChannels = (int) reader->numChannels;
        framesDeclared = reader->lengthInSamples;
        metadata = reader->metadataValues;
    }

protected:
    int readFrames (juce::AudioBuffer<float>& block, int numFrames) override
    {
        const auto available = (int) juce::jmin ((juce::int64) numFrames, framesPresent - framesRead);
        if (available > 0)
            reader->read (&block, 0, available, framesRead, true, numChannels > 1);
        return juce::jmax (0, available);
    }

private:
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::int64 framesPresent;
};

juce::int64 framesInFile (juce::AudioFormat& format, const juce::File& file, juce::int64 declared)
{
    std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped (format.createMemoryMappedReader (file));
    if (mapped == nullptr)
        return declared; // a sample format the map cannot describe; trust the header

    // The map is clipped to the file's size, so its end is the last whole frame the file holds. Nothing can
    // be mapped when the file ends before its first frame.
    return mapped->mapEntireFile() ? mapped->getMappedSection().getEnd() : 0;
}

// FLAC straight from libFLAC: the framework's reader fills whatever a cut-off stream lacks with silence,
// which would turn a damaged file into a bogus one.
class FlacFileInput : public InputAudio
{
public:
    static std::unique_ptr<FlacFileInput> open (const juce::File& file, juce::String& error)
    {
        auto input = std::unique_ptr<FlacFileInput> (new FlacFileInput());
        auto* decoder = input->decoder;

        if (decoder == nullptr ||
            FLAC__stream_decoder_init_file (decoder, file.getFullPathName().toRawUTF8(),
                                            &FlacFileInput::write, &FlacFileInput::metadataFound,
                                            &FlacFileInput::errorFound,
                                            input.get()) != FLAC__STREAM_DECODER_INIT_STATUS_OK ||
            !FLAC__stream_decoder_process_until_end_of_metadata (decoder) || input->numChannels == 0)
        {
            error = "not a FLAC stream it can decode";
            return nullptr;
        }

        return input;
    }

    ~FlacFileInput() override
    {
        if (decoder != nullptr)
            FLAC__stream_decoder_delete (decoder);
    }

protected:
    int readFrames (juce::AudioBuffer<float>& block, int numFrames) override
    {
        int done = 0;

        while (done < numFrames)
        {
            if (decodedFrames == decodedUsed)
            {
                decodedFrames = decodedUsed = 0;
                // A stream cut inside a frame ends at the last whole frame: libFLAC drops the partial one.
                if (!FLAC__stream_decoder_process_single (decoder) || decodedFrames == 0)
                    break;
            }

            const auto count = juce::jmin (numFrames - done, decodedFrames - decodedUsed);
            for (int c = 0; c < numChannels; ++c)
                block.copyFrom (c, done, decoded, c, decodedUsed, count);
            decodedUsed += count;
            done += count;
        }

        return done;
    }

private:
    FlacFileInput() : decoder (FLAC__stream_decoder_new()) {}

    static FLAC__StreamDecoderWriteStatus write (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                 const FLAC__int32* const buffer[], void* client)
    {
        auto& self = *static_cast<FlacFileInput*> (client);
        // A frame whose channels differ from the stream's header is damage: the audio ends there.
        if ((int) frame->header.channels != self.numChannels)
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;

        const auto length = (int) frame->header.blocksize;
        const auto scale = 1.0 / (double) (1LL << (frame->header.bits_per_sample - 1));

        self.decoded.setSize (self.numChannels, length, false, false, true);
        for (int c = 0; c < self.numChannels; ++c)
        {
            auto* out = self.decoded.getWritePointer (c);
            for (int i = 0; i < length; ++i)
                out[i] = (float) (buffer[c][i] * scale);
        }

        self.decodedFrames = length;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static void metadataFound (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* client)
    {
        if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO)
            return;

        auto& self = *static_cast<FlacFileInput*> (client);
        const auto& info = metadata->data.stream_info;
        self.sampleRate = info.sample_rate;
        self.numChannels = (int) info.channels;
        self.framesDeclared = (juce::int64) info.total_samples;
        self.formatName = "FLAC";
    }

    // Damage shows as a stream that ends early; a frame that fails its check is skipped by libFLAC.
    static void errorFound (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

    FLAC__StreamDecoder* decoder;
    juce::AudioBuffer<float> decoded;
    int decodedFrames = 0, decodedUsed = 0;
};

bool looksLikeFlac (const juce::File& file)
{
    char magic[4] = {};
    if (auto stream = file.createInputStream())
        stream->read (magic, sizeof (magic));
    return juce::String (magic, sizeof (magic)) == "fLaC";
}
} // namespace

InputAudio::Opened InputAudio::open (const juce::File& file)
{
    if (!file.existsAsFile())
        return {nullptr, "no such file"};

    if (looksLikeFlac (file))
    {
        juce::String error;
        auto flac = FlacFileInput::open (file, error);
        return {std::move (flac), error};
    }

    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;

    for (auto* format : std::initializer_list<juce::AudioFormat*>{&wav, &aiff})
    {
        std::unique_ptr<juce::AudioFormatReader> reader (
            format->createReaderFor (file.createInputStream().release(), true));
        if (reader == nullptr)
            continue;

        const auto present = framesInFile (*format, file, reader->lengthInSamples);
        auto input = std::make_unique<PcmFileInput> (std::move (reader), present);
        input->formatName = format == &wav ? "WAV" : "AIFF";
        return {std::move (input), {}};
    }

    return {nullptr, "not a WAV, AIFF or FLAC file it can decode"};
}

std::unique_ptr<InputAudio> InputAudio::demo()
{
    return std::make_unique<MemoryInput> (makeDemoSignal (demoSampleRate, demoSeconds));
}

int InputAudio::read (juce::AudioBuffer<float>& block, int numFrames)
{
    // Never more than the header declares (a stream that states no length is read to its end).
    const auto remaining = framesDeclared - framesRead;
    const auto wanted =
        framesDeclared > 0 ? (int) juce::jmin ((juce::int64) numFrames, remaining) : numFrames;
    const auto got = wanted > 0 ? readFrames (block, wanted) : 0;
    framesRead += got;
    return got;
}
