#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// The true peak of each channel, as libebur128 measures it (its 49-tap interpolator, 4x oversampling below
// 96 kHz and 2x below 192 kHz, to the same float values), at a fraction of the cost: a stretch of samples
// is interpolated only where the interpolated values could pass the peak found so far. The interpolator
// cannot raise a value above the sum of its coefficients' magnitudes times the largest sample it reads, so
// the stretches it skips hold nothing larger; on music most of a file lies well below its peak.
class TruePeakMeter
{
public:
    TruePeakMeter (int numChannels, double sampleRate);

    void add (const juce::AudioBuffer<float>& block, int numFrames);

    // The largest magnitude of the interpolated signal (0 at 192 kHz and above, where the samples are it).
    double peak (int channel) const { return peaks[(size_t) channel]; }

private:
    struct Phase
    {
        std::vector<double> coefficients;
        std::vector<int> ages; // how many samples before the newest each coefficient reads
    };

    void interpolate (const float* newest, double& peak) const;

    std::vector<Phase> phases;
    int historyLength = 0;  // samples of the previous block the first frames read
    double gainBound = 0.0; // no interpolated value exceeds this times the largest sample it reads
    std::vector<std::vector<float>> samples; // per channel: the history, then the block
    std::vector<double> peaks;
};
