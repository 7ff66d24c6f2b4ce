#pragma once

#include "TruePeak.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <ebur128.h>

#include <optional>
#include <vector>

// EBU R 128 / ITU-R BS.1770 figures of a whole file. A level is empty where it has no value (silence has
// no integrated loudness and no peak in dB).
struct Loudness
{
    std::optional<double> integratedLufs;
    double rangeLu = 0.0;
    std::optional<double> truePeakDbtp;
    std::optional<double> samplePeakDbfs;

    juce::String describe() const; // "-23.0 LUFS, LRA 4.1 LU, -1.2 dBTP"
};

// Measures with libebur128, in its histogram mode so that memory stays bounded for long files; the true peak
// with TruePeakMeter, which gives libebur128's values without interpolating what cannot reach the peak.
class LoudnessMeter
{
public:
    LoudnessMeter (int numChannels, double sampleRate, int maxBlockSize);
    ~LoudnessMeter();

    LoudnessMeter (const LoudnessMeter&) = delete;
    LoudnessMeter& operator= (const LoudnessMeter&) = delete;

    void add (const juce::AudioBuffer<float>& block, int numFrames);
    Loudness result() const;

private:
    ebur128_state* state = nullptr;
    int numChannels;
    std::vector<float> interleaved;
    TruePeakMeter truePeakMeter;
};
