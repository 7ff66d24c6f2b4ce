#pragma once

#include "OutputFormat.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <memory>

// Triangular (TPDF) dither of one LSB peak, the standard for a final reduction in word length: it makes
// the rounding error independent of the signal at a cost of 4.8 dB of extra noise. Seeded the same for
// every file, so a render is reproducible.
class TpdfDither
{
public:
    float next() { return uniform() - uniform(); }

private:
    float uniform()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return (float) (state >> 40) * 0x1.0p-24f;
    }

    std::uint64_t state = 0x9e3779b97f4a7c15ull;
};

// An output file being written: a temporary file beside the target that only replaces the target once it
// is complete, so a failed render never leaves a half-written file behind.
class OutputAudio
{
public:
    struct Created
    {
        std::unique_ptr<OutputAudio> audio;
        juce::String error;
    };

    // The metadata (the framework's chunk values: BWF, INFO, ...) is written where the container takes it.
    static Created create (const juce::File& target, const OutputFormat& format, double sampleRate,
                           int numChannels, int maxBlockSize, const juce::StringPairArray& metadata);

    ~OutputAudio();

    // Writes the block's first numFrames. Integer formats are dithered and rounded here; the block is left
    // holding exactly the values written, so what is measured afterwards is what the file holds.
    bool write (juce::AudioBuffer<float>& block, int numFrames);

    // Writes the file's final header and closes it.
    void close();

    // Moves the closed file to the target; false if that failed (the temporary file is removed).
    bool putInPlace();

    // Samples at or past full scale, before any conversion: Effect +20 can lift material into clipping.
    juce::int64 clippedSamples = 0;

private:
    OutputAudio (const juce::File& target, const OutputFormat& format, int numChannels, int maxBlockSize);

    void quantise (juce::AudioBuffer<float>& block, int numFrames);

    OutputFormat format;
    juce::TemporaryFile temporary;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::HeapBlock<int> integerSamples;
    std::vector<int*> integerChannels;
    std::vector<TpdfDither> dither;
};
