#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <vector>

// What the plots show, measured on the hosted plug-in at 48 kHz in stereo, 512-frame blocks: every curve
// is the plug-in's output for a test signal, played from a fresh start as a DAW's offline export plays it.
namespace measurements
{
inline constexpr double sampleRate = 48000.0;

struct Settings
{
    float effect = 0.0f;
    int attack = 5;
    int release = 5;
    int tone = 3;
};

struct Point
{
    double x = 0.0;
    double y = 0.0;
};

// Output level against input level (dBFS) of a steady tone in one band, per Effect value.
struct TransferCurves
{
    double frequencyHz = 0.0;
    int tone = 0;
    std::vector<float> effects;
    std::vector<std::vector<Point>> curves; // per effect: (input dBFS, output dBFS)
};

// The gain (dB) of a quiet tone in each band, per row of settings (the tones at one Effect value, the
// factory presets).
struct QuietGains
{
    double inputDb = 0.0;
    std::array<double, 4> bandFrequenciesHz{};
    std::vector<juce::String> names;
    std::vector<Settings> settings;
    std::vector<std::array<double, 4>> gainsDb; // per row
};

// Each band's share of a sine by frequency, and the whole plug-in's gain for a loud sine (where the
// dynamics leave every band alone), in dB.
struct BandSplit
{
    std::vector<double> frequenciesHz;
    std::vector<std::array<double, 4>> bandsDb;
    std::vector<double> sumDb;
};

// The gain over time (1 ms windows) of a tone stepping between a quiet and a loud level, per follower index.
struct Timing
{
    double toneHz = 0.0;
    float effect = 0.0f;
    double windowSeconds = 0.0;
    double stepSeconds = 0.0;
    std::vector<int> indices;
    std::vector<std::vector<double>> attackGainsDb;  // quiet to loud, per attack index
    std::vector<std::vector<double>> releaseGainsDb; // loud to quiet, per release index
};

struct All
{
    TransferCurves transfer;
    QuietGains tones;
    QuietGains presets;
    BandSplit split;
    Timing timing;
};

All measure (juce::AudioPluginInstance& plugin);

juce::var toJson (const All& all);
} // namespace measurements
