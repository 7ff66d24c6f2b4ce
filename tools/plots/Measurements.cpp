#include "Measurements.h"

#include "FactoryPresets.h"
#include "PluginHost.h"
#include "SineFit.h"

#include <algorithm>
#include <cmath>

namespace measurements
{
namespace
{
constexpr int blockSize = 512;
constexpr double pi = juce::MathConstants<double>::pi;

double toDb (double gain)
{
    return 20.0 * std::log10 (std::max (gain, 1.0e-12));
}

double fromDb (double db)
{
    return std::pow (10.0, db / 20.0);
}

int frames (double seconds)
{
    return (int) std::lround (seconds * sampleRate);
}

// A sine on both channels whose level (peak, dBFS) changes at the given times.
juce::AudioBuffer<float> tone (double frequency, const std::vector<std::pair<double, double>>& levelsFrom,
                               double seconds)
{
    juce::AudioBuffer<float> audio (2, frames (seconds));
    size_t segment = 0;
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const auto time = (double) i / sampleRate;
        while (segment + 1 < levelsFrom.size() && time >= levelsFrom[segment + 1].first)
            ++segment;
        const auto sample =
            (float) (fromDb (levelsFrom[segment].second) * std::sin (2.0 * pi * frequency * time));
        audio.setSample (0, i, sample);
        audio.setSample (1, i, sample);
    }
    return audio;
}

// The plug-in from a fresh start with the settings, as an offline export plays it.
juce::AudioBuffer<float> play (juce::AudioPluginInstance& plugin, const Settings& settings,
                               const juce::AudioBuffer<float>& input)
{
    hosting::prepareWithParameters (plugin,
                                    {{"Effect", settings.effect},
                                     {"Attack", (float) settings.attack},
                                     {"Release", (float) settings.release},
                                     {"Tone", (float) settings.tone}},
                                    sampleRate, blockSize);
    return hosting::renderInBlocks (plugin, input, blockSize);
}

// Output over input (dB) of a steady sine, fitted over the last `measuredSeconds` once the followers have
// settled. The fastest attack and slowest release hold the detected level on the sine's peak, so that the
// static curve is what is measured.
double steadyGainDb (juce::AudioPluginInstance& plugin, float effect, int toneIndex, double frequency,
                     double levelDb, double seconds, double measuredSeconds)
{
    const auto output = play (plugin, {effect, 1, 9, toneIndex}, tone (frequency, {{0.0, levelDb}}, seconds));
    const auto length = frames (measuredSeconds);
    const auto amplitude = sineAmplitude (output.getReadPointer (0, output.getNumSamples() - length), length,
                                          frequency, sampleRate);
    return toDb (amplitude) - levelDb;
}

TransferCurves measureTransfer (juce::AudioPluginInstance& plugin)
{
    TransferCurves transfer;
    transfer.frequencyHz = 3109.0; // well inside band 2, whose Natural voicing adds nothing to Effect
    transfer.tone = product::voicings::natural;
    transfer.effects = {-20.0f, -10.0f, 0.0f, 10.0f, 20.0f};

    for (const auto effect : transfer.effects)
    {
        std::vector<Point> curve;
        for (double inputDb = -100.0; inputDb <= 0.0; inputDb += 2.0)
            curve.push_back ({inputDb, inputDb + steadyGainDb (plugin, effect, transfer.tone,
                                                               transfer.frequencyHz, inputDb, 0.4, 0.1)});
        transfer.curves.push_back (curve);
    }
    return transfer;
}

// Rows of settings measured with a quiet tone in the middle of each band.
QuietGains measureQuietGains (juce::AudioPluginInstance& plugin,
                              const std::vector<std::pair<juce::String, Settings>>& rows)
{
    QuietGains quiet;
    quiet.inputDb = -60.0; // every band's share of a tone this quiet sits where the gain is the target
    quiet.bandFrequenciesHz = {41.0, 487.0, 3109.0, 13297.0};

    for (const auto& [name, settings] : rows)
    {
        std::array<double, 4> gains{};
        for (size_t band = 0; band < 4; ++band)
            gains[band] = steadyGainDb (plugin, settings.effect, settings.tone, quiet.bandFrequenciesHz[band],
                                        quiet.inputDb, 0.6, 0.25);
        quiet.names.push_back (name);
        quiet.settings.push_back (settings);
        quiet.gainsDb.push_back (gains);
    }
    return quiet;
}

QuietGains measureTones (juce::AudioPluginInstance& plugin)
{
    std::vector<std::pair<juce::String, Settings>> rows;
    for (int tone = 0; tone < product::voicings::count; ++tone)
        rows.push_back ({product::voicings::names[(size_t) tone], {10.0f, 5, 5, tone}});
    return measureQuietGains (plugin, rows);
}

QuietGains measurePresets (juce::AudioPluginInstance& plugin)
{
    std::vector<std::pair<juce::String, Settings>> rows;
    for (const auto& preset : product::factoryPresets)
        rows.push_back ({preset.name,
                         {(float) preset.effectDb, preset.attack, preset.release,
                          product::voicings::indexOf (preset.tone)}});
    return measureQuietGains (plugin, rows);
}

// Solves the normal equations of an over-determined system rows * x = values (four unknowns).
std::array<double, 4> leastSquares (const std::vector<std::array<double, 4>>& rows,
                                    const std::vector<double>& values)
{
    double a[4][5] = {};
    for (size_t r = 0; r < rows.size(); ++r)
        for (int i = 0; i < 4; ++i)
        {
            for (int j = 0; j < 4; ++j)
                a[i][j] += rows[r][(size_t) i] * rows[r][(size_t) j];
            a[i][4] += rows[r][(size_t) i] * values[r];
        }

    for (int pivot = 0; pivot < 4; ++pivot)
        for (int row = 0; row < 4; ++row)
            if (row != pivot)
            {
                const auto factor = a[row][pivot] / a[pivot][pivot];
                for (int column = pivot; column < 5; ++column)
                    a[row][column] -= factor * a[pivot][column];
            }

    return {a[0][4] / a[0][0], a[1][4] / a[1][1], a[2][4] / a[2][2], a[3][4] / a[3][3]};
}

// The host hears only the sum of the bands. Quiet enough that every band's share sits where its gain is
// exactly the target, a sine comes out as the sum of its shares times the bands' targets; the seven tones
// tilt those targets seven ways, which gives each frequency's four shares by least squares.
BandSplit measureBandSplit (juce::AudioPluginInstance& plugin)
{
    constexpr double quietDb = -49.5; // below every band's lower threshold, above the expansion below -80
    constexpr double loudDb = -3.0;   // every band share that matters is above -10 dBFS: no gain at all

    std::vector<std::array<double, 4>> targets;
    for (int tone = 0; tone < product::voicings::count; ++tone)
    {
        const auto s = product::voicings::voicingTilt (tone);
        targets.push_back ({fromDb (3.0 * s), fromDb (s - 1.5), fromDb (-s), fromDb (-3.0 * s)});
    }

    // Eight points per octave, and the split frequencies themselves.
    std::vector<double> frequencies (product::splitHz.begin(), product::splitHz.end());
    for (double frequency = 20.0; frequency <= 20000.0 * 1.001; frequency *= std::pow (2.0, 1.0 / 8.0))
        frequencies.push_back (frequency);
    std::sort (frequencies.begin(), frequencies.end());

    BandSplit split;
    for (const auto frequency : frequencies)
    {
        std::vector<double> gains;
        for (int tone = 0; tone < product::voicings::count; ++tone)
            gains.push_back (fromDb (steadyGainDb (plugin, 0.0f, tone, frequency, quietDb, 0.6, 0.25)));

        const auto shares = leastSquares (targets, gains);
        split.frequenciesHz.push_back (frequency);
        split.bandsDb.push_back ({toDb (shares[0]), toDb (shares[1]), toDb (shares[2]), toDb (shares[3])});
        split.sumDb.push_back (
            steadyGainDb (plugin, 0.0f, product::voicings::natural, frequency, loudDb, 0.6, 0.25));
    }
    return split;
}

// Gain per window of a tone that steps from one level to another.
std::vector<double> gainTrack (juce::AudioPluginInstance& plugin, const Timing& timing,
                               const Settings& settings, double levelBeforeDb, double levelAfterDb,
                               double seconds)
{
    const auto output =
        play (plugin, settings,
              tone (timing.toneHz, {{0.0, levelBeforeDb}, {timing.stepSeconds, levelAfterDb}}, seconds));
    const auto window = frames (timing.windowSeconds);
    const auto step = frames (timing.stepSeconds);

    std::vector<double> gains;
    for (int start = 0; start + window <= output.getNumSamples(); start += window)
    {
        const auto inputDb = start + window <= step ? levelBeforeDb : levelAfterDb;
        gains.push_back (
            toDb (sineAmplitude (output.getReadPointer (0, start), window, timing.toneHz, sampleRate)) -
            inputDb);
    }
    return gains;
}

Timing measureTiming (juce::AudioPluginInstance& plugin)
{
    Timing timing;
    timing.toneHz = 15877.0; // high in band 3, so what is heard is band 3's own gain
    timing.effect = -20.0f;
    timing.windowSeconds = 0.001;
    timing.stepSeconds = 0.3; // long enough for the first level to settle
    timing.indices = {1, 5, 9};

    // Each with the other time at its extreme (slowest release, fastest attack), so that only the one
    // varied shapes the curve.
    for (const auto index : timing.indices)
    {
        timing.attackGainsDb.push_back (gainTrack (plugin, timing,
                                                   {timing.effect, index, 9, product::voicings::natural},
                                                   -60.0, -6.0, timing.stepSeconds + 0.25));
        timing.releaseGainsDb.push_back (gainTrack (plugin, timing,
                                                    {timing.effect, 1, index, product::voicings::natural},
                                                    -6.0, -70.0, timing.stepSeconds + 2.5));
    }
    return timing;
}

juce::var points (const std::vector<Point>& curve)
{
    juce::Array<juce::var> list;
    for (const auto& point : curve)
        list.add (juce::Array<juce::var>{point.x, point.y});
    return list;
}

template <typename Values> juce::var numbers (const Values& values)
{
    juce::Array<juce::var> list;
    for (const auto value : values)
        list.add (value);
    return list;
}

juce::var toJson (const QuietGains& quiet)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("inputDb", quiet.inputDb);
    object->setProperty ("bandFrequenciesHz", numbers (quiet.bandFrequenciesHz));
    juce::Array<juce::var> rows;
    for (size_t i = 0; i < quiet.names.size(); ++i)
    {
        auto* row = new juce::DynamicObject();
        row->setProperty ("name", quiet.names[i]);
        row->setProperty ("effect", quiet.settings[i].effect);
        row->setProperty ("tone", quiet.settings[i].tone);
        row->setProperty ("gainsDb", numbers (quiet.gainsDb[i]));
        rows.add (row);
    }
    object->setProperty ("rows", rows);
    return object;
}
} // namespace

All measure (juce::AudioPluginInstance& plugin)
{
    return {measureTransfer (plugin), measureTones (plugin), measurePresets (plugin),
            measureBandSplit (plugin), measureTiming (plugin)};
}

juce::var toJson (const All& all)
{
    auto* transfer = new juce::DynamicObject();
    transfer->setProperty ("frequencyHz", all.transfer.frequencyHz);
    transfer->setProperty ("tone", all.transfer.tone);
    juce::Array<juce::var> curves;
    for (size_t i = 0; i < all.transfer.effects.size(); ++i)
    {
        auto* curve = new juce::DynamicObject();
        curve->setProperty ("effect", all.transfer.effects[i]);
        curve->setProperty ("points", points (all.transfer.curves[i]));
        curves.add (curve);
    }
    transfer->setProperty ("curves", curves);

    auto* split = new juce::DynamicObject();
    split->setProperty ("frequenciesHz", numbers (all.split.frequenciesHz));
    juce::Array<juce::var> bands;
    for (const auto& row : all.split.bandsDb)
        bands.add (numbers (row));
    split->setProperty ("bandsDb", bands);
    split->setProperty ("sumDb", numbers (all.split.sumDb));

    auto* timing = new juce::DynamicObject();
    timing->setProperty ("toneHz", all.timing.toneHz);
    timing->setProperty ("effect", all.timing.effect);
    timing->setProperty ("windowSeconds", all.timing.windowSeconds);
    timing->setProperty ("stepSeconds", all.timing.stepSeconds);
    timing->setProperty ("indices", numbers (all.timing.indices));
    juce::Array<juce::var> attack, release;
    for (const auto& track : all.timing.attackGainsDb)
        attack.add (numbers (track));
    for (const auto& track : all.timing.releaseGainsDb)
        release.add (numbers (track));
    timing->setProperty ("attackGainsDb", attack);
    timing->setProperty ("releaseGainsDb", release);

    auto* root = new juce::DynamicObject();
    root->setProperty ("sampleRate", sampleRate);
    root->setProperty ("transfer", transfer);
    root->setProperty ("tones", toJson (all.tones));
    root->setProperty ("presets", toJson (all.presets));
    root->setProperty ("bandSplit", split);
    root->setProperty ("timing", timing);
    return root;
}
} // namespace measurements
