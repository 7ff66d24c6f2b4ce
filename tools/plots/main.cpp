// corvalis-plots: measures the built plug-in through the VST3 hosting a DAW uses and draws what it does to
// the sound, as the PNG pictures under docs/: corvalis-plots [--plugin BUNDLE] [--data FILE.json] FOLDER
// The data file holds every measured point, so that tests can check what the pictures show.
#include "Chart.h"
#include "PluginHost.h"
#include "ProductFacts.h"

#include <cmath>
#include <cstdio>

namespace
{
using measurements::Point;

// The typeface is built from the bytes of the font file in the configured folder, not looked up
// among the installed fonts, so the text in the pictures does not depend on what the machine has.
juce::Font textFont()
{
    juce::MemoryBlock data;
    juce::File (CORVALIS_FONTS_DIR).getChildFile ("Arial.ttf").loadFileAsData (data);
    return juce::Font (juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize()))
        .withHeight (15.0f);
}

// Tick values from one end to the other, both included: steps (0.0, 2.5, 0.5) gives 0, 0.5, 1,
// 1.5, 2 and 2.5. The step must be positive, or the loop would not end.
std::vector<double> steps (double from, double to, double step)
{
    std::vector<double> values;
    // Repeated adding can land a hair above the end value, so a thousandth of a step is allowed on
    // top; without it the last tick could vanish.
    for (auto value = from; value <= to + step * 0.001; value += step)
        values.push_back (value);
    return values;
}

// Only positive values need a sign added: 20 becomes "+20", 0 stays "0" and a negative value
// brings its own minus.
juce::String signedDb (double value)
{
    return (value > 0.0 ? "+" : "") + juce::String (value, 0);
}

// Expects one curve for each entry in effects, since both are read with the same index.
Chart transferChart (const measurements::TransferCurves& transfer)
{
    Chart chart ("Output level of a steady " + juce::String (transfer.frequencyHz, 0) +
                     " Hz tone (Tone Natural)",
                 {"Input level (dBFS)", -100.0, 0.0, false, steps (-100.0, 0.0, 10.0)},
                 {"Output level (dBFS)", -120.0, 0.0, false, steps (-120.0, 0.0, 10.0)});
    // Two points are enough for the line where output equals input. A curve above it means the
    // tone got louder, one below it quieter.
    chart.add ({"Unchanged", juce::Colours::grey, {{-100.0, -100.0}, {0.0, 0.0}}});
    // Counts down with an unsigned index: the test runs before the decrement, so three effects
    // give 2, 1, 0 and an empty list adds nothing. The colour follows the index in the list, not
    // the order of adding.
    for (size_t i = transfer.effects.size(); i-- > 0;)
        chart.add ({"Effect " + signedDb (transfer.effects[i]) + " dB", Chart::seriesColour ((int) i),
                    transfer.curves[i]});
    return chart;
}

// Quiet-tone gains per band, one series of markers per row, under the given title and gain range.
Chart quietGainsChart (const measurements::QuietGains& quiet, const juce::String& title, double lowestDb,
                       double highestDb)
{
    // The bands sit at 0, 1, 2 and 3; the extra 0.3 on either side keeps the outer markers off the
    // chart's edges.
    Chart::Axis bands{"Band (tone frequency)", -0.3, 3.3, false, {0.0, 1.0, 2.0, 3.0}};
    // The frequencies are captured by copy, so the label function stays valid however long the
    // axis outlives the measurements.
    bands.tickText = [frequencies = quiet.bandFrequenciesHz] (double band)
    {
        // Ticks arrive as doubles and are rounded to an array index, so they must stay within 0 to
        // 3. Tick 2.0 with 1500 Hz there reads "Band 3 (1.5 kHz)".
        const auto hz = frequencies[(size_t) std::lround (band)];
        return "Band " + juce::String (std::lround (band) + 1) + " (" +
               (hz >= 1000.0 ? juce::String (hz / 1000.0, 1) + " kHz" : juce::String (hz, 0) + " Hz") + ")";
    };
    Chart chart (title, bands, {"Gain (dB)", lowestDb, highestDb, false, steps (lowestDb, highestDb, 2.0)});
    // Each row of gains needs a name at the same index.
    for (size_t row = 0; row < quiet.gainsDb.size(); ++row)
    {
        std::vector<Point> points;
        for (size_t band = 0; band < 4; ++band)
            points.push_back ({(double) band, quiet.gainsDb[row][band]});
        chart.add ({quiet.names[row], Chart::seriesColour ((int) row), points, true});
    }
    return chart;
}

// The title takes its Effect value from the first row, so there must be at least one row, and the
// title holds only while the rows share that value.
Chart tonesChart (const measurements::QuietGains& tones)
{
    auto chart = quietGainsChart (tones,
                                  "Gain of a quiet tone (" + juce::String (tones.inputDb, 0) +
                                      " dBFS) in each band at Effect " +
                                      signedDb (tones.settings.front().effect) + " dB",
                                  -2.0, 16.0);
    chart.placeLegend (Chart::LegendCorner::bottomCentre);
    return chart;
}

// Presets bring their own Effect values, so the title names none. The gain range is fixed and
// wider than the one for the tones.
Chart presetsChart (const measurements::QuietGains& presets)
{
    auto chart = quietGainsChart (presets,
                                  "Gain of a quiet tone (" + juce::String (presets.inputDb, 0) +
                                      " dBFS) in each band, per factory preset",
                                  -16.0, 22.0);
    chart.placeLegend (Chart::LegendCorner::outsideRight);
    return chart;
}

// "150", "1.5".
juce::String numberText (double value)
{
    // Whole values go through int so that they print without a decimal part.
    return value == std::floor (value) ? juce::String ((int) value) : juce::String (value);
}

// "150 Hz", "1.5 kHz".
juce::String frequencyText (double hz)
{
    return hz >= 1000.0 ? numberText (hz / 1000.0) + " kHz" : numberText (hz) + " Hz";
}

// "150 Hz to 1.5 kHz", "1.5 to 6.5 kHz".
juce::String frequencyRangeText (double low, double high)
{
    // The lower end alone picks the form: from 1 kHz up both ends are in kHz, so the unit is
    // written once. This relies on low not being above high.
    return low >= 1000.0 ? numberText (low / 1000.0) + " to " + frequencyText (high)
                         : frequencyText (low) + " to " + frequencyText (high);
}

// Draws the four band curves and then the curve of the whole plug-in over the same frequencies.
Chart splitChart (const measurements::BandSplit& split)
{
    Chart::Axis frequency{
        "Frequency (Hz)", 20.0, 20000.0, true, {20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000}};
    frequency.tickText = [] (double hz)
    { return hz >= 1000.0 ? juce::String (hz / 1000.0, 0) + "k" : juce::String (hz, 0); };
    // The title and legend read the split frequencies from the product facts, so the labels follow
    // a change there without an edit here.
    const auto& hz = product::splitHz;
    Chart chart ("Band split (" + numberText (hz[0]) + ", " + numberText (hz[1]) + ", " + numberText (hz[2]) +
                     " Hz) and the whole plug-in",
                 frequency, {"Magnitude (dB)", -30.0, 3.0, false, steps (-30.0, 0.0, 6.0)});

    const juce::String names[] = {
        "Band 1, below " + frequencyText (hz[0]), "Band 2, " + frequencyRangeText (hz[0], hz[1]),
        "Band 3, " + frequencyRangeText (hz[1], hz[2]), "Band 4, above " + frequencyText (hz[2])};
    for (size_t band = 0; band < 4; ++band)
    {
        std::vector<Point> points;
        for (size_t i = 0; i < split.frequenciesHz.size(); ++i)
            points.push_back ({split.frequenciesHz[i], split.bandsDb[i][band]});
        // Colours start at 1 here, which leaves the series colour 0 unused in this chart.
        chart.add ({names[band], Chart::seriesColour ((int) band + 1), points});
    }
    // These values were measured at the plug-in's output; they are not added up from the band
    // curves above.
    std::vector<Point> sum;
    for (size_t i = 0; i < split.frequenciesHz.size(); ++i)
        sum.push_back ({split.frequenciesHz[i], split.sumDb[i]});
    chart.add ({"Sum: a loud tone through the plug-in", juce::Colours::white, sum});
    chart.placeLegend (Chart::LegendCorner::outsideRight);
    return chart;
}

// Places each gain at the middle of its window, counted from the level step and in the given unit.
// With 1 ms windows, a step at 0.5 s and unit 0.001, window 520 lands at (0.5205 - 0.5) / 0.001 =
// 20.5 ms.
std::vector<Point> track (const std::vector<double>& gains, const measurements::Timing& timing, double unit)
{
    std::vector<Point> points;
    for (size_t i = 0; i < gains.size(); ++i)
        points.push_back (
            {(((double) i + 0.5) * timing.windowSeconds - timing.stepSeconds) / unit, gains[i]});
    return points;
}

// Attack and release share one gain axis, so the two charts can be compared side by side, but
// attack runs in milliseconds and release in seconds.
Chart timingChart (const measurements::Timing& timing, bool attack)
{
    const Chart::Axis gain{"Gain (dB)", -24.0, 2.0, false, steps (-24.0, 0.0, 4.0)};
    // Both time axes begin a little before 0 to show the gain ahead of the step, while the ticks
    // start at the step itself.
    Chart chart (attack ? "Attack: a quiet tone turns loud at 0 ms"
                        : "Release: a loud tone turns quiet at 0 s",
                 attack ? Chart::Axis{"Time (ms)", -20.0, 200.0, false, steps (0.0, 200.0, 50.0)}
                        : Chart::Axis{"Time (s)", -0.1, 2.5, false, steps (0.0, 2.5, 0.5)},
                 gain);
    const auto& tracks = attack ? timing.attackGainsDb : timing.releaseGainsDb;
    // The unit passed to track must match the axis chosen above: 0.001 for milliseconds, 1.0 for
    // seconds.
    for (size_t i = 0; i < tracks.size(); ++i)
        chart.add ({juce::String (attack ? "Attack " : "Release ") + juce::String (timing.indices[i]),
                    Chart::seriesColour ((int) i), track (tracks[i], timing, attack ? 0.001 : 1.0)});
    chart.placeLegend (attack ? Chart::LegendCorner::bottomRight : Chart::LegendCorner::topRight);
    return chart;
}

// Returns the exit code, so that main can report and leave in one statement.
int fail (const juce::String& message)
{
    std::fprintf (stderr, "corvalis-plots: %s\n", message.toRawUTF8());
    return 1;
}
} // namespace

int main (int argc, char* argv[])
{
    // Declared first so that it is destroyed last, after the plug-in instance and the charts that
    // need JUCE running.
    const juce::ScopedJuceInitialiser_GUI juce;

    juce::File plugin (CORVALIS_BUILT_VST3), data, folder;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String argument (argv[i]);
        // Takes the next argument and moves i past it, so the loop does not read it again as the
        // folder. In "--data points.json docs" the loop goes on at docs.
        const auto path = [&]
        { return juce::File::getCurrentWorkingDirectory().getChildFile (i + 1 < argc ? argv[++i] : ""); };
        if (argument == "--plugin")
            plugin = path();
        else if (argument == "--data")
            data = path();
        else
            folder = juce::File::getCurrentWorkingDirectory().getChildFile (argument);
    }
    // A default-constructed File stands for "not given", here and for the data file below.
    if (folder == juce::File())
        return fail ("usage: corvalis-plots [--plugin BUNDLE] [--data FILE.json] FOLDER");
    // An existing folder counts as success. Checking it here reports a bad path before the
    // measuring starts.
    if (!folder.createDirectory())
        return fail ("cannot create " + folder.getFullPathName());

    auto loaded = hosting::loadVst3 (plugin, measurements::sampleRate, 512);
    if (loaded.instance == nullptr)
        return fail (loaded.error);

    const auto measured = measurements::measure (*loaded.instance);

    const auto font = textFont();
    const auto transfer = transferChart (measured.transfer);
    const auto tones = tonesChart (measured.tones);
    const auto presets = presetsChart (measured.presets);
    const auto split = splitChart (measured.split);
    const auto attack = timingChart (measured.timing, true), release = timingChart (measured.timing, false);

    // The chain stops at the first picture that fails; those already written stay in the folder.
    const auto written =
        writeChartsPng (folder.getChildFile ("transfer-curves.png"), {&transfer}, 820, 600, font) &&
        writeChartsPng (folder.getChildFile ("tones.png"), {&tones}, 820, 520, font) &&
        writeChartsPng (folder.getChildFile ("presets.png"), {&presets}, 1100, 560, font) &&
        writeChartsPng (folder.getChildFile ("band-split.png"), {&split}, 1100, 520, font) &&
        writeChartsPng (folder.getChildFile ("timing.png"), {&attack, &release}, 1240, 520, font);
    if (!written)
        return fail ("cannot write the pictures in " + folder.getFullPathName());

    // Runs after the pictures, so a failure here leaves them in place but still gives a failing
    // exit code.
    if (data != juce::File() &&
        !data.replaceWithText (juce::JSON::toString (measurements::toJson (measured))))
        return fail ("cannot write " + data.getFullPathName());

    std::printf ("wrote transfer-curves.png, tones.png, presets.png, band-split.png and timing.png in %s\n",
                 folder.getFullPathName().toRawUTF8());
    return 0;
}
