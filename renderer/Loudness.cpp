/*
 * Collects a file's loudness and peaks block by block and turns them into figures on request. Each
 * add() interleaves the block's separate channels for libebur128 and gives the same block to the
 * true-peak meter. The interleaving buffer is sized once from maxBlockSize, so a block must not
 * hold more frames than that. Without a libebur128 state, add() does nothing and result() returns
 * empty levels and a range of 0.
 */
#include "Loudness.h"

#include <cmath>

namespace
{
std::optional<double> decibels (double gain)
{
    // Negated so that NaN is turned away along with zero and negative gains; a gain of 0.5 gives
    // about -6.0 dB.
    if (!(gain > 0.0))
        return std::nullopt;
    return 20.0 * std::log10 (gain);
}

juce::String format (const std::optional<double>& value, const char* unit)
{
    return (value ? juce::String (*value, 1) : juce::String ("-inf")) + " " + unit;
}
} // namespace

juce::String Loudness::describe() const
{
    return format (integratedLufs, "LUFS") + ", LRA " + juce::String (rangeLu, 1) + " LU, " +
           format (truePeakDbtp, "dBTP");
}

LoudnessMeter::LoudnessMeter (int channels, double sampleRate, int maxBlockSize)
    : state (ebur128_init ((unsigned int) channels, (unsigned long) std::lround (sampleRate),
                           EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_SAMPLE_PEAK |
                               EBUR128_MODE_HISTOGRAM)),
      numChannels (channels), interleaved ((size_t) (channels * maxBlockSize)),
      truePeakMeter (channels, sampleRate)
{
}

LoudnessMeter::~LoudnessMeter()
{
    if (state != nullptr)
        ebur128_destroy (&state);
}

void LoudnessMeter::add (const juce::AudioBuffer<float>& block, int numFrames)
{
    if (state == nullptr)
        return;

    for (int c = 0; c < numChannels; ++c)
    {
        const auto* samples = block.getReadPointer (c);
        for (int i = 0; i < numFrames; ++i)
            interleaved[(size_t) (i * numChannels + c)] = samples[i];
    }

    ebur128_add_frames_float (state, interleaved.data(), (size_t) numFrames);
    truePeakMeter.add (block, numFrames);
}

Loudness LoudnessMeter::result() const
{
    Loudness loudness;
    if (state == nullptr)
        return loudness;

    double value = 0.0;
    // Silence comes back as minus infinity with a success code, so the finite check is what leaves
    // the level empty.
    if (ebur128_loudness_global (state, &value) == EBUR128_SUCCESS && std::isfinite (value))
        loudness.integratedLufs = value;
    if (ebur128_loudness_range (state, &value) == EBUR128_SUCCESS && std::isfinite (value))
        loudness.rangeLu = value;

    // Linear gains, the highest of the channels; still 0 after silence, which decibels() turns
    // into an empty level.
    double truePeak = 0.0, samplePeak = 0.0;
    for (int c = 0; c < numChannels; ++c)
    {
        // As libebur128 gives it: the samples count too.
        if (ebur128_sample_peak (state, (unsigned int) c, &value) == EBUR128_SUCCESS)
        {
            samplePeak = std::max (samplePeak, value);
            truePeak = std::max (truePeak, std::max (value, truePeakMeter.peak (c)));
        }
    }
    loudness.truePeakDbtp = decibels (truePeak);
    loudness.samplePeakDbfs = decibels (samplePeak);
    return loudness;
}
