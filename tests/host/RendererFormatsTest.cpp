// corvalis-render's outputs and figures: word lengths and dither, file formats, clipping, metadata,
// loudness, and DAW presets.
#include "RendererRun.h"

#include "FactoryPresets.h"
#include "PluginHost.h"

#include <cmath>

namespace
{
// Sample values in units of the word length's least significant bit.
std::vector<double> inSteps (const juce::AudioBuffer<float>& audio, int bits)
{
    std::vector<double> steps;
    const auto fullScale = std::ldexp (1.0, bits - 1);
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            steps.push_back (audio.getSample (c, i) * fullScale);
    return steps;
}

juce::var settingsOf (const juce::File& report)
{
    return readJson (report)["settings"];
}

// A tone that swells from quiet to loud and back, so that every setting changes the result.
// Renders the input to FOLDER/NAME.wav with the report FOLDER/NAME.json; returns the written bytes.
juce::MemoryBlock renderWithReport (const juce::File& input, const juce::File& outputWithoutExtension,
                                    juce::StringArray options)
{
    options.insert (0, input.getFullPathName());
    options.addArray ({"-o", outputWithoutExtension.withFileExtension ("wav").getFullPathName(), "--report",
                       outputWithoutExtension.withFileExtension ("json").getFullPathName()});
    const auto run = runRenderer (options);
    EXPECT_EQ (run.exitCode, 0) << outputWithoutExtension.getFileName() << ": " << run.output;
    return contentsOf (outputWithoutExtension.withFileExtension ("wav"));
}

juce::AudioBuffer<float> swellingTone()
{
    auto audio = makeTone (2, 48000, 700.0, -6.0, 48000.0);
    audio.applyGainRamp (0, 24000, 0.01f, 1.0f);
    audio.applyGainRamp (24000, 24000, 1.0f, 0.003f);
    return audio;
}
} // namespace

// Digital silence written at 16 and 24 bits: TPDF dither of one LSB peak rounds to -1, 0 or +1 LSB, a
// quarter of the samples off zero, 0.5 LSB RMS (-96.3 dBFS at 16 bits); without dither, exact zeros.
TEST_F (Renderer, DithersIntegerOutputsWithTriangularNoise)
{
    const auto input = file ("silence.wav");
    juce::AudioBuffer<float> silence (2, 96000);
    silence.clear();
    writeAudio (input, silence, 48000.0, 32);

    for (const auto bits : {16, 24})
    {
        const auto output = file ("silence-" + juce::String (bits) + ".wav");
        const auto run = runRenderer (
            {input.getFullPathName(), "-o", output.getFullPathName(), "--bits", juce::String (bits)});
        ASSERT_EQ (run.exitCode, 0) << run.output;

        double sumOfSquares = 0.0;
        int offZero = 0, outsideOneStep = 0;
        const auto steps = inSteps (readAudioFile (output), bits);
        for (const auto step : steps)
        {
            sumOfSquares += step * step;
            offZero += step != 0.0 ? 1 : 0;
            outsideOneStep += std::abs (step) > 1.0 ? 1 : 0;
        }
        EXPECT_EQ (outsideOneStep, 0) << bits;
        EXPECT_NEAR ((double) offZero / (double) steps.size(), 0.25, 0.01) << bits;
        EXPECT_NEAR (std::sqrt (sumOfSquares / (double) steps.size()), 0.5, 0.01) << bits;

        const auto undithered = file ("silence-" + juce::String (bits) + "-rounded.wav");
        ASSERT_EQ (runRenderer ({input.getFullPathName(), "-o", undithered.getFullPathName(), "--bits",
                                 juce::String (bits), "--no-dither"})
                       .exitCode,
                   0);
        EXPECT_EQ (readAudioFile (undithered).getMagnitude (0, 96000), 0.0f) << bits;
    }
}

// Without dither every integer format holds the float render rounded to the nearest step and limited to
// full scale; material lifted past full scale is counted as clipped.
TEST_F (Renderer, RoundsExactlyWithoutDitherInEveryFormat)
{
    // Loud enough (+2 dBFS peaks) that some of it stays past full scale through the plug-in.
    const auto input = file ("loud.wav");
    writeAudio (input, makeTone (2, 24000, 100.0, 2.0, 48000.0), 48000.0, 32);

    const auto floatReport = file ("float.json");
    const auto floatOutput = file ("float.wav");
    ASSERT_EQ (runRenderer ({input.getFullPathName(), "-o", floatOutput.getFullPathName(), "--report",
                             floatReport.getFullPathName()})
                   .exitCode,
               0);
    const auto reference = readAudioFile (floatOutput);

    juce::int64 pastFullScale = 0;
    for (int c = 0; c < reference.getNumChannels(); ++c)
        for (int i = 0; i < reference.getNumSamples(); ++i)
            pastFullScale += std::abs (reference.getSample (c, i)) >= 1.0f ? 1 : 0;
    EXPECT_GT (pastFullScale, 0);
    EXPECT_EQ ((juce::int64) readJson (floatReport)["files"][0]["clippedSamples"], pastFullScale);

    struct Case
    {
        const char* name;
        int bits;
    };
    for (const auto& c : {Case{"out16.wav", 16}, Case{"out24.wav", 24}, Case{"out16.flac", 16},
                          Case{"out24.flac", 24}, Case{"out16.aiff", 16}, Case{"out24.aif", 24}})
    {
        const auto output = file (c.name);
        const auto run = runRenderer ({input.getFullPathName(), "-o", output.getFullPathName(), "--bits",
                                       juce::String (c.bits), "--no-dither"});
        ASSERT_EQ (run.exitCode, 0) << c.name << ": " << run.output;

        const auto written = inSteps (readAudioFile (output), c.bits);
        const auto expected = inSteps (reference, c.bits);
        ASSERT_EQ (written.size(), expected.size()) << c.name;

        const auto top = std::ldexp (1.0, c.bits - 1);
        int mismatches = 0;
        for (size_t i = 0; i < written.size(); ++i)
            mismatches +=
                written[i] != juce::jlimit (-top, top - 1.0, std::floor (expected[i] + 0.5)) ? 1 : 0;
        EXPECT_EQ (mismatches, 0) << c.name;
    }
}

// BWF and INFO chunks of a WAV input reach its WAV output.
TEST_F (Renderer, CopiesBroadcastWaveAndInfoMetadata)
{
    auto metadata =
        juce::WavAudioFormat::createBWAVMetadata ("Take 3, room mic", "Corvalis tests", "CT-0042",
                                                  juce::Time (2026, 11, 13, 9, 30), 172800000, "A=PCM");
    metadata.set (juce::WavAudioFormat::riffInfoTitle, "Morning session");
    const auto input = file ("take.wav");
    writeAudio (input, makeTone (2, 4800, 440.0, -20.0, 48000.0), 48000.0, 24, metadata);

    const auto run = runRenderer ({input.getFullPathName(), "--bits", "24"});
    ASSERT_EQ (run.exitCode, 0) << run.output;

    std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (
        file ("take-corvalis.wav").createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    for (const auto* key :
         {juce::WavAudioFormat::bwavDescription, juce::WavAudioFormat::bwavOriginator,
          juce::WavAudioFormat::bwavOriginatorRef, juce::WavAudioFormat::bwavOriginationDate,
          juce::WavAudioFormat::bwavTimeReference, juce::WavAudioFormat::riffInfoTitle})
        EXPECT_EQ (reader->metadataValues[key], metadata[key]) << key;
}

// Signals with known answers (EBU Tech 3341 and 3342): a 1 kHz sine on both channels at -23 and -33 dBFS
// reads -23.0 and -33.0 LUFS; 20 s at -20 dBFS then 20 s at -30 dBFS has a loudness range of 10 LU; a
// 12 kHz sine of 0.5 sampled 45 degrees off its peaks has sample peaks of -9.0 dBFS and a true peak of
// -6.0 dBTP. Through the plug-in at Effect -12, a quiet 500 Hz tone comes out 13.5 LU lower.
TEST_F (Renderer, MeasuresLoudnessAndPeaksByBs1770)
{
    constexpr double rate = 48000.0;
    const auto seconds = [] (double s) { return (int) (s * rate); };

    writeAudio (file ("in/minus23.wav"), makeTone (2, seconds (20), 1000.0, -23.0, rate), rate, 32);
    writeAudio (file ("in/minus33.wav"), makeTone (2, seconds (20), 1000.0, -33.0, rate), rate, 32);

    double phase = 0.0;
    auto steps = makeTone (2, seconds (20), 1000.0, -20.0, rate, phase);
    const auto quieter = makeTone (2, seconds (20), 1000.0, -30.0, rate, phase);
    steps.setSize (2, seconds (40), true);
    for (int c = 0; c < 2; ++c)
        steps.copyFrom (c, seconds (20), quieter, c, 0, seconds (20));
    writeAudio (file ("in/range10.wav"), steps, rate, 32);

    double offPeak = 0.125;
    writeAudio (file ("in/truepeak.wav"), makeTone (2, seconds (5), 12000.0, -6.0206, rate, offPeak), rate,
                32);
    writeAudio (file ("in/quiet500.wav"), makeTone (2, seconds (10), 500.0, -50.0, rate), rate, 32);

    const auto report = file ("report.json");
    const auto run = runRenderer ({file ("in").getFullPathName(), "--output-dir",
                                   file ("out").getFullPathName(), "--effect", "-12", "--attack", "1",
                                   "--release", "9", "--report", report.getFullPathName()});
    ASSERT_EQ (run.exitCode, 0) << run.output;

    std::map<juce::String, juce::var> levels, outputLevels;
    const auto json = readJson (report);
    if (const auto* files = json["files"].getArray())
        for (const auto& entry : *files)
        {
            const auto name = juce::File (entry["input"].toString()).getFileNameWithoutExtension();
            levels[name] = entry["inputLevels"];
            outputLevels[name] = entry["outputLevels"];
        }
    ASSERT_EQ (levels.size(), 5u) << report.loadFileAsString();

    EXPECT_NEAR ((double) levels["minus23"]["integratedLufs"], -23.0, 0.1);
    EXPECT_NEAR ((double) levels["minus33"]["integratedLufs"], -33.0, 0.1);
    EXPECT_NEAR ((double) levels["range10"]["loudnessRangeLu"], 10.0, 1.0);
    EXPECT_NEAR ((double) levels["minus23"]["loudnessRangeLu"], 0.0, 0.1);
    EXPECT_NEAR ((double) levels["truepeak"]["samplePeakDbfs"], -9.03, 0.05);
    EXPECT_NEAR ((double) levels["truepeak"]["truePeakDbtp"], -6.1, 0.3);
    EXPECT_NEAR ((double) levels["minus23"]["truePeakDbtp"], -23.0, 0.1);

    EXPECT_NEAR ((double) outputLevels["quiet500"]["integratedLufs"] -
                     (double) levels["quiet500"]["integratedLufs"],
                 -13.5, 0.5);
}

// A preset saved the way a DAW saves one (the VST3 host's preset writer, after the settings have reached
// the plug-in) renders to the same bytes as the same settings given on the command line, and as a preset
// the renderer saved itself; options given with a preset override it.
TEST_F (Renderer, RendersADawPresetLikeTheSameSettings)
{
    const auto input = file ("swell.wav");
    writeAudio (input, swellingTone(), 48000.0, 24);

    const auto dawPreset = file ("from-daw.vstpreset");
    {
        auto loaded = hosting::loadVst3 (juce::File (CORVALIS_BUILT_VST3), 48000.0, 512);
        ASSERT_NE (loaded.instance, nullptr) << loaded.error;
        hosting::prepareWithParameters (
            *loaded.instance, {{"Effect", 9.5f}, {"Attack", 2.0f}, {"Release", 8.0f}, {"Tone", 5.0f}},
            48000.0, 512);
        juce::AudioBuffer<float> block (2, 512);
        block.clear();
        juce::MidiBuffer midi;
        loaded.instance->processBlock (block, midi);

        const auto preset = hosting::vst3Preset (*loaded.instance);
        ASSERT_GT (preset.getSize(), 48u);
        ASSERT_TRUE (dawPreset.replaceWithData (preset.getData(), preset.getSize()));
    }

    const auto render = [&] (const juce::String& name, const juce::StringArray& options)
    { return renderWithReport (input, file (name), options); };

    const auto fromOptions =
        render ("options", {"--effect", "9.5", "--attack", "2", "--release", "8", "--tone", "Sizzle"});
    const auto fromDaw = render ("daw", {"--preset", dawPreset.getFullPathName()});
    EXPECT_EQ (fromDaw, fromOptions);
    EXPECT_NE (render ("defaults", {}), fromOptions);

    const auto shown = settingsOf (file ("daw.json"));
    EXPECT_EQ ((double) shown["effect"], 9.5);
    EXPECT_EQ ((int) shown["attack"], 2);
    EXPECT_EQ ((int) shown["release"], 8);
    EXPECT_EQ (shown["tone"].toString(), "Sizzle");

    const auto savedPreset = file ("saved.vstpreset");
    const auto save = runRenderer ({"--effect", "9.5", "--attack", "2", "--release", "8", "--tone", "5",
                                    "--save-preset", savedPreset.getFullPathName()});
    ASSERT_EQ (save.exitCode, 0) << save.output;
    EXPECT_FALSE (file ("corvalis-demo.wav").exists()) << "with no input, only the preset is written";
    EXPECT_EQ (render ("saved", {"--preset", savedPreset.getFullPathName()}), fromOptions);

    render ("override", {"--preset", dawPreset.getFullPathName(), "--effect", "-4"});
    EXPECT_EQ ((double) settingsOf (file ("override.json"))["effect"], -4.0);
    EXPECT_EQ (settingsOf (file ("override.json"))["tone"].toString(), "Sizzle");
}

// Each factory preset by its name (in any case) sounds as its four settings given as options, which
// still override it; the list shows every preset with its settings.
TEST_F (Renderer, FactoryPresetsByNameAndAsFilesAreTheirSettings)
{
    const auto input = file ("take.wav");
    writeAudio (input, swellingTone(), 48000.0, 24);

    const auto render = [&] (const juce::String& name, const juce::StringArray& options)
    { return renderWithReport (input, file (name), options); };

    const auto list = runRenderer ({"--list-presets"}, juce::ChildProcess::wantStdOut);
    ASSERT_EQ (list.exitCode, 0) << list.output;
    const auto lines = juce::StringArray::fromLines (list.output.trimEnd());
    ASSERT_EQ (lines.size(), (int) product::factoryPresets.size()) << list.output;

    for (size_t index = 0; index < product::factoryPresets.size(); ++index)
    {
        const auto& preset = product::factoryPresets[index];
        const juce::String name (preset.name);
        SCOPED_TRACE (name);
        const auto settings = juce::StringArray{
            "--effect",  juce::String (preset.effectDb), "--attack", juce::String (preset.attack),
            "--release", juce::String (preset.release),  "--tone",   preset.tone};

        EXPECT_TRUE (lines[(int) index].startsWith (name)) << lines[(int) index];
        EXPECT_TRUE (lines[(int) index].contains ("Tone " + juce::String (preset.tone)))
            << lines[(int) index];

        const auto slug = name.removeCharacters (" ");
        const auto typed = index % 2 == 0 ? name.toLowerCase() : name;
        const auto fromOptions = render (slug + "-options", settings);
        EXPECT_EQ (render (slug, {"--preset", typed}), fromOptions);
        EXPECT_EQ (settingsOf (file (slug + ".json"))["preset"].toString(), name);

        // The bank's .vstpreset file, as the packages install it, read through JUCE's VST3 host.
        const auto presetFile =
            juce::File (CORVALIS_FACTORY_PRESETS).getChildFile ("vst3/" + name + ".vstpreset");
        EXPECT_EQ (render (slug + "-file", {"--preset", presetFile.getFullPathName()}), fromOptions);
        const auto shown = settingsOf (file (slug + "-file.json"));
        EXPECT_EQ ((double) shown["effect"], preset.effectDb);
        EXPECT_EQ ((int) shown["attack"], preset.attack);
        EXPECT_EQ ((int) shown["release"], preset.release);
        EXPECT_EQ (shown["tone"].toString(), preset.tone);
    }

    const auto& first = product::factoryPresets.front();
    render ("override", {"--preset", first.name, "--tone", "Sharp"});
    const auto shown = settingsOf (file ("override.json"));
    EXPECT_EQ ((double) shown["effect"], first.effectDb);
    EXPECT_EQ (shown["tone"].toString(), "Sharp");

    const auto unknown = runRenderer ({input.getFullPathName(), "--preset", "No Such Preset"});
    EXPECT_EQ (unknown.exitCode, 1);
    EXPECT_TRUE (unknown.output.contains ("cannot read the preset")) << unknown.output;
}

// A preset saved through the CLAP is a VST3 preset of Corvalis (the VST3's class ID, its state block): the
// VST3 renders it as the same settings given as options, and the CLAP a preset the VST3 saved.
TEST_F (Renderer, PresetsMoveBetweenTheVst3AndTheClap)
{
    const auto input = file ("swell.wav");
    writeAudio (input, swellingTone(), 48000.0, 24);
    const juce::StringArray settings{"--effect",  "-9.5", "--attack", "7",
                                     "--release", "2",    "--tone",   "Mellow"};

    const auto save = [&] (const char* plugin, const juce::String& name)
    {
        auto arguments = settings;
        arguments.addArray ({"--plugin", plugin, "--save-preset", file (name).getFullPathName()});
        const auto run = runRenderer (arguments);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        return contentsOf (file (name));
    };
    const auto fromClap = save (CORVALIS_BUILT_CLAP, "clap.vstpreset");
    const auto fromVst3 = save (CORVALIS_BUILT_VST3, "vst3.vstpreset");
    ASSERT_GT (fromClap.getSize(), 48u);
    ASSERT_GT (fromVst3.getSize(), 48u);
    EXPECT_EQ (juce::MemoryBlock (fromClap.getData(), 40), juce::MemoryBlock (fromVst3.getData(), 40))
        << "the same header: format, version and class ID";

    auto withVst3 = settings;
    withVst3.addArray ({"--plugin", CORVALIS_BUILT_VST3});
    const auto fromOptions = renderWithReport (input, file ("options"), withVst3);
    EXPECT_EQ (renderWithReport (
                   input, file ("clap-in-vst3"),
                   {"--plugin", CORVALIS_BUILT_VST3, "--preset", file ("clap.vstpreset").getFullPathName()}),
               fromOptions);
    EXPECT_EQ (renderWithReport (
                   input, file ("vst3-in-clap"),
                   {"--plugin", CORVALIS_BUILT_CLAP, "--preset", file ("vst3.vstpreset").getFullPathName()}),
               fromOptions);
    for (const auto* control : {"effect", "attack", "release", "tone"})
        EXPECT_EQ (settingsOf (file ("vst3-in-clap.json"))[control],
                   settingsOf (file ("options.json"))[control])
            << control;
}

// A file that is not a VST3 preset, another plug-in's preset and a cut-off one: one line each, nothing
// rendered, through the VST3 and through the CLAP.
TEST_F (Renderer, RefusesPresetsThatAreNotItsOwnOrDamaged)
{
    const auto input = file ("take.wav");
    writeAudio (input, makeTone (2, 4800, 440.0, -20.0, 48000.0), 48000.0);

    const auto good = file ("good.vstpreset");
    ASSERT_EQ (runRenderer ({"--effect", "3", "--save-preset", good.getFullPathName()}).exitCode, 0);
    const auto preset = contentsOf (good);

    auto foreign = preset;
    std::memcpy (static_cast<char*> (foreign.getData()) + 8, "0123456789ABCDEF0123456789ABCDEF", 32);
    auto cut = preset;
    cut.setSize (preset.getSize() - 40);

    struct Case
    {
        const char* name;
        juce::MemoryBlock contents;
        const char* expected;
    };
    const Case cases[] = {
        {"text.vstpreset", juce::MemoryBlock ("just some text, long enough to pass for a header", 48),
         "is not a VST3 preset"},
        {"foreign.vstpreset", foreign, "is not a Corvalis preset"},
        {"cut.vstpreset", cut, "is damaged"},
    };

    for (const auto* plugin : {CORVALIS_BUILT_VST3, CORVALIS_BUILT_CLAP})
        for (const auto& c : cases)
        {
            const auto presetFile = file (c.name);
            ASSERT_TRUE (presetFile.replaceWithData (c.contents.getData(), c.contents.getSize()));
            const auto run = runRenderer (
                {input.getFullPathName(), "--plugin", plugin, "--preset", presetFile.getFullPathName()});
            EXPECT_EQ (run.exitCode, 1) << plugin << " " << c.name;
            const auto errors = errorLines (run);
            ASSERT_EQ (errors.size(), 1) << plugin << " " << c.name << ": " << run.output;
            EXPECT_TRUE (errors[0].contains (c.expected)) << plugin << " " << c.name << ": " << errors[0];
            EXPECT_TRUE (errors[0].contains (presetFile.getFullPathName())) << errors[0];
            EXPECT_FALSE (file ("take-corvalis.wav").exists()) << plugin << " " << c.name;
        }
}
