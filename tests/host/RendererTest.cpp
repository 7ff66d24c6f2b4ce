// corvalis-render as a user runs it: renders through the built plug-in, refuses bad input in one line.
#include "RendererRun.h"

#include <algorithm>
#include <cmath>

namespace
{
// Returns null when the file does not open as a WAV, so callers check the pointer before they use
// it.
std::unique_ptr<juce::AudioFormatReader> readWav (const juce::File& file)
{
    // createReaderFor takes a raw stream that the reader then owns, hence the release(). The true
    // makes it delete the stream itself when no reader can be made, so neither outcome leaks.
    return std::unique_ptr<juce::AudioFormatReader> (
        juce::WavAudioFormat().createReaderFor (file.createInputStream().release(), true));
}
} // namespace

TEST_F (Renderer, RendersTheDemoToAFloatWav)
{
    const auto output = file ("demo.wav");
    // With no input file named, the renderer plays its built-in demo signal.
    const auto run = runRenderer ({"-o", output.getFullPathName()});

    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("input")) << run.output;
    EXPECT_TRUE (run.output.contains ("output")) << run.output;

    const auto reader = readWav (output);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    // No --bits is given, so these two lines fix the default WAV format as 32-bit float.
    EXPECT_EQ (reader->bitsPerSample, 32u);
    EXPECT_TRUE (reader->usesFloatingPointData);
    // Ten seconds: 480000 samples / 48000 per second.
    EXPECT_EQ (reader->lengthInSamples, 480000);
}

TEST_F (Renderer, AppliesTheSettingsToAMonoFileAtItsOwnRate)
{
    // A quiet 16 kHz tone (band 3, far from the split so that band 2 hardly leaks) at -50 dBFS:
    // Effect -12 with "Bright" (+1.5 dB in band 3) lowers it by 10.5 dB; the file keeps its rate and
    // single channel.
    constexpr double rate = 44100.0;
    const auto input = file ("tone.wav");
    writeAudio (input, makeTone (1, 44100, 16000.0, -50.0, rate), rate);

    // The tone name is given in lower case here, while --list-tones prints "Bright", so names must
    // match in either case. At 100 samples a block the 44100 samples make 441 blocks.
    const auto run = runRenderer ({input.getFullPathName(), "--effect", "-12", "--tone", "bright", "--attack",
                                   "1", "--release", "9", "--block", "100"});
    ASSERT_EQ (run.exitCode, 0) << run.output;

    // Without -o the output lands beside the input, with "-corvalis" added to the name.
    const auto reader = readWav (file ("tone-corvalis.wav"));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->sampleRate, rate);

    juce::AudioBuffer<float> rendered (1, 44100);
    reader->read (&rendered, 0, 44100, 0, true, false);
    // Only the peak of the second half counts, from sample 22050 on, because the gain is still
    // moving towards its settled value at the start. The target is -50 - 12 + 1.5 = -60.5 dB, so
    // anything from -60.75 to -60.25 passes.
    const auto settledDb = juce::Decibels::gainToDecibels (rendered.getMagnitude (0, 22050, 22050));
    EXPECT_NEAR (settledDb, -50.0f - 10.5f, 0.25f);
}

TEST_F (Renderer, RefusesBadInputWithOneLineAndNoOutput)
{
    // This file has the right extension but no audio in it, so its refusal has to come from
    // reading the content. It, take.wav and surround.wav are the three files counted at the end of
    // the test; another input added here changes that count.
    const auto text = file ("notes.wav");
    text.replaceWithText ("not audio");
    const auto wav = file ("take.wav");
    writeAudio (wav, makeTone (2, 4800, 440.0, -20.0, 48000.0), 48000.0);
    const auto surround = file ("surround.wav");
    writeAudio (surround, makeTone (3, 4800, 440.0, -20.0, 48000.0), 48000.0);

    struct Case
    {
        juce::StringArray arguments;
        // A part of the error line, enough to tell which check refused the arguments.
        const char* expected;
    };

    // The first eight cases concern files, the rest mostly option values. Those without an input
    // would render the demo if their bad value were accepted, so the refusal must come from the
    // option. The --output-dir case asks for a folder below take.wav, which is a regular file, so
    // it cannot be created. Upper and lower limits are tried just outside the range, such as
    // --attack 0 and --release 10 for 1 to 9.
    const Case cases[] = {
        {{file ("missing.wav").getFullPathName()}, "no such file"},
        {{text.getFullPathName()}, "not a WAV, AIFF or FLAC file"},
        {{surround.getFullPathName()}, "mono or stereo"},
        {{wav.getFullPathName(), "-o", wav.getFullPathName()}, "is the input file"},
        {{wav.getFullPathName(), "--output-dir", wav.getFullPathName() + "/out"}, "cannot create the folder"},
        {{wav.getFullPathName(), "-o", file ("take.mp3").getFullPathName()}, ".wav, .flac, .aif or .aiff"},
        {{wav.getFullPathName(), "-o", file ("take.flac").getFullPathName(), "--bits", "32f"}, "16 or 24"},
        {{folder.getFile().getFullPathName(), "-o", file ("all.wav").getFullPathName()}, "--output-dir"},
        {{"--effect", "25"}, "-20 to 20"},
        {{"--effect", "much"}, "-20 to 20"},
        {{"--attack", "0"}, "1 to 9"},
        {{"--release", "10"}, "1 to 9"},
        {{"--release", "2.5"}, "whole number"},
        {{"--tone", "Loud"}, "Subsonic"},
        {{"--tone", "7"}, "0 to 6"},
        {{"--block", "0"}, "1 to 8192"},
        {{"--bits", "20"}, "16, 24 or 32f"},
        {{"--jobs", "0"}, "1 to 64"},
        {{"--format", "mp3"}, "wav, flac or aiff"},
        {{"--preset", file ("none.vstpreset").getFullPathName()}, "cannot read the preset"},
        {{"--effect"}, "needs a value"},
        {{"--volume", "3"}, "unknown option"},
    };

    for (const auto& c : cases)
    {
        const auto run = runRenderer (c.arguments);
        const auto described = c.arguments.joinIntoString (" ");
        EXPECT_NE (run.exitCode, 0) << described;
        const auto errors = errorLines (run);
        // errorLines keeps the lines that begin with the program's name, so a second complaint
        // about the same mistake fails here. The assertion also guards errors[0] below.
        ASSERT_EQ (errors.size(), 1) << described << ": " << run.output;
        EXPECT_TRUE (errors[0].contains (c.expected)) << described << ": " << run.output;
    }

    // The search is recursive and includes folders, so a leftover output folder or temporary file
    // raises the count just as a finished render would.
    EXPECT_EQ (folder.getFile().findChildFiles (juce::File::findFilesAndDirectories, true).size(), 3)
        << "nothing written but the three inputs";
    // One case names take.wav as its own output; its full length shows that the refusal came
    // before the file was opened for writing.
    EXPECT_EQ (readWav (wav)->lengthInSamples, 4800);
}

// The help's settings carry the ranges and defaults the loaded plug-in reports; with no plug-in to load it
// still helps, and says why the ranges are missing.
TEST_F (Renderer, HelpShowsTheRangesAndDefaultsOfThePlugIn)
{
    const auto help = runRenderer ({"--help"});
    ASSERT_EQ (help.exitCode, 0) << help.output;
    // Each expected text ends in a line break, so nothing may follow the default on its line. The
    // --output entry spans two lines, which pins the wrapping and the indent as well.
    for (const auto* line :
         {"  --effect <dB>           -20 to 20 (default 0)\n",
          "  --attack <index>        1 to 9 (default 5)\n", "  --release <index>       1 to 9 (default 5)\n",
          "  --tone <name|index>     see --list-tones (default Natural)\n",
          "  -o, --output <file>     the output of a single input (default: <input>-corvalis.<ext> "
          "beside it,\n                          or corvalis-demo.<ext>); its extension picks the "
          "format\n"})
        EXPECT_TRUE (help.output.contains (line)) << line << help.output;

    // The option with the missing plug-in comes before --help, yet the exit status must stay 0:
    // failing to load is no error when only help is asked for.
    const auto withoutPlugIn = runRenderer ({"--plugin", file ("missing.vst3").getFullPathName(), "--help"});
    ASSERT_EQ (withoutPlugIn.exitCode, 0) << withoutPlugIn.output;
    EXPECT_TRUE (withoutPlugIn.output.contains (
        "  --effect <dB>           (the plug-in could not be loaded to read its range)\n"))
        << withoutPlugIn.output;
}

// The manual page documents every option the help lists.
TEST_F (Renderer, ManualDocumentsEveryOptionOfTheHelp)
{
    const auto help = runRenderer ({"--help"});
    ASSERT_EQ (help.exitCode, 0) << help.output;
    const auto manual = juce::File (CORVALIS_RENDERER_MANUAL).loadFileAsString();
    ASSERT_TRUE (manual.isNotEmpty());

    juce::StringArray options;
    for (const auto& line : juce::StringArray::fromLines (help.output))
        for (const auto& word : juce::StringArray::fromTokens (line, " ,()", ""))
            if (word.startsWith ("--") && word.length() > 2)
                options.addIfNotAlreadyThere (word);
    // Without this the loop below would pass on an empty list if the help changed its layout.
    EXPECT_GT (options.size(), 20) << help.output;
    // The manual's source writes each hyphen as a backslash and a hyphen, so --list-tones is
    // looked up as \-\-list\-tones.
    for (const auto& option : options)
        EXPECT_TRUE (manual.contains (option.replace ("-", "\\-"))) << option;
}

// Telephone and old-sampler rates, too low for the 6500 Hz split: the file comes out finite, and a quiet
// 500 Hz tone (band 1) is lowered by Effect -12 and Natural's 1.5 dB as at any other rate.
TEST_F (Renderer, RendersLowRateFilesWithTheirBands)
{
    // Half of each rate, 4000 and 5512.5 Hz, lies below the split, so the upper band has no room
    // in these files.
    for (const auto rate : {8000.0, 11025.0})
    {
        const auto length = (int) rate;
        const auto input = file ("low.wav"), output = file ("low-corvalis.wav");
        // Both rates use the same file names; deleting the output keeps the second pass from
        // meeting the result of the first.
        output.deleteFile();
        writeAudio (input, makeTone (1, length, 500.0, -50.0, rate), rate);

        const auto run = runRenderer ({input.getFullPathName(), "--effect", "-12", "--tone", "natural",
                                       "--attack", "1", "--release", "9"});
        ASSERT_EQ (run.exitCode, 0) << rate << " Hz: " << run.output;

        const auto reader = readWav (output);
        ASSERT_NE (reader, nullptr) << rate << " Hz";
        EXPECT_EQ (reader->sampleRate, rate);
        juce::AudioBuffer<float> rendered (1, length);
        reader->read (&rendered, 0, length, 0, true, false);

        const auto* samples = rendered.getReadPointer (0);
        // Comparisons with NaN are false, so a peak search can pass over one. Each sample is
        // therefore checked before the level is measured.
        EXPECT_TRUE (std::all_of (samples, samples + length, [] (float x) { return std::isfinite (x); }))
            << rate << " Hz";
        const auto settledDb =
            juce::Decibels::gainToDecibels (rendered.getMagnitude (0, length / 2, length / 2));
        // -50 - 12 - 1.5 = -63.5 dB, measured over the second half second, once the gain has
        // settled.
        EXPECT_NEAR (settledDb, -50.0f - 13.5f, 0.5f) << rate << " Hz";
    }
}

// Without --plugin: the build's own plug-in only when run from the build tree, else where Linux VST3 hosts
// look, the user's folder first.
TEST_F (Renderer, FindsThePluginInItsBuildTreeElseWhereHostsLook)
{
    // An empty home and a copy of the program outside the build tree: the copy can find neither
    // the build's plug-in nor one of the real user's.
    const auto home = file ("home");
    const auto copied = file ("bin/corvalis-render");
    ASSERT_TRUE (home.createDirectory());
    ASSERT_TRUE (copied.getParentDirectory().createDirectory());
    ASSERT_TRUE (juce::File (CORVALIS_RENDERER).copyFileTo (copied));
    ASSERT_TRUE (copied.setExecutePermission (true));

    // Going through env sets HOME for the child process alone and leaves the test's own
    // environment as it is. The runs share out.wav, hence --overwrite.
    const auto renderWith = [&] (const juce::File& renderer)
    {
        return runProgram ({"/usr/bin/env", "HOME=" + home.getFullPathName(), renderer.getFullPathName(),
                            "--overwrite", "-o", file ("out.wav").getFullPathName()},
                           juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr, 60000);
    };

    // On a machine with the plug-in installed for all users the copy would find that one, so the
    // failing search can be tested only where neither folder has it.
    const auto installedForEveryone = juce::File ("/usr/lib/vst3/Corvalis.vst3").exists() ||
                                      juce::File ("/usr/local/lib/vst3/Corvalis.vst3").exists();
    if (!installedForEveryone)
    {
        const auto nowhere = renderWith (copied);
        EXPECT_EQ (nowhere.exitCode, 1) << nowhere.output;
        EXPECT_TRUE (nowhere.output.startsWith ("corvalis-render: no Corvalis.vst3 found in " +
                                                home.getFullPathName() +
                                                "/.vst3/Corvalis.vst3, /usr/lib/vst3/Corvalis.vst3, "
                                                "/usr/local/lib/vst3/Corvalis.vst3"))
            << nowhere.output;
        EXPECT_EQ (nowhere.output.trim().indexOfChar ('\n'), -1) << "one line";
    }

    // The plug-in is a folder, not a single file, so the whole tree is copied. From here on the
    // home has a plug-in too.
    const auto userPlugin = home.getChildFile (".vst3/Corvalis.vst3");
    ASSERT_TRUE (juce::File (CORVALIS_BUILT_VST3).copyDirectoryTo (userPlugin));
    const auto fromUser = renderWith (copied);
    ASSERT_EQ (fromUser.exitCode, 0) << fromUser.output;
    EXPECT_TRUE (fromUser.output.contains (userPlugin.getFullPathName())) << fromUser.output;

    // The home still holds its copy, so naming the build's path here proves that the build tree
    // comes before the user's folder.
    const auto fromBuild = renderWith (juce::File (CORVALIS_RENDERER));
    ASSERT_EQ (fromBuild.exitCode, 0) << fromBuild.output;
    EXPECT_TRUE (fromBuild.output.contains (juce::File (CORVALIS_BUILT_VST3).getFullPathName()))
        << fromBuild.output;
}

// The tones and version as a script would read them.
TEST_F (Renderer, ListsTheTonesThePluginOffersAndItsVersion)
{
    // Only standard output is captured, and it is compared whole: an extra line there would break
    // a script that reads it. The numbers are the indexes --tone accepts.
    const auto tones = runRenderer ({"--list-tones"}, juce::ChildProcess::wantStdOut);
    ASSERT_EQ (tones.exitCode, 0) << tones.output;
    EXPECT_EQ (tones.output, "0 Subsonic\n1 Mellow\n2 Warm\n3 Natural\n4 Bright\n5 Sizzle\n6 Sharp\n");

    const auto version = runRenderer ({"--version"}, juce::ChildProcess::wantStdOut);
    ASSERT_EQ (version.exitCode, 0);
    EXPECT_EQ (version.output, "corvalis-render " CORVALIS_VERSION "\n");
}
