// Corvalis in a real DAW, end to end: Ardour 7 scans the built VST3, then its Lua session tool records
// a generated signal on the dummy audio backend, inserts Corvalis with Effect and Tone set, saves,
// reopens, and Ardour's exporter renders the session. The export must be what corvalis-render makes of
// the recorded signal with the same settings. A second session automates Effect (VST3 and LV2), and the
// export must lift where the automation says. A third offers the factory presets in Ardour's preset menu.
// Sessions saved with 1.0.2's LV2 open with this build's, their settings, controls and automation intact.
// Ardour's configuration and caches live in a private home.
#include <gtest/gtest.h>

#include "../support/ArdourCommand.h"
#include "../support/AudioFiles.h"
#include "../support/ProgramRun.h"
#include "FactoryPresets.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int leadFrames = 48000; // the script places the recording one second into the session
const juce::String sessionName = "corvalis-session";

class ArdourSession : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (home.createDirectory()); }
    void TearDown() override { home.deleteRecursively(); }

    // Ardour's tools with their libraries, and with the private home for configuration and caches.
    juce::StringArray ardour (const juce::StringArray& command) const
    {
        return ardourCommand (home, command);
    }

    // The built plug-in where Ardour looks for plug-ins of its format, the VST3 scanned as Ardour scans it.
    void install (const juce::String& format) const
    {
        if (format == "VST3")
        {
            ASSERT_NO_FATAL_FAILURE (installAndScanVst3());
        }
        else
        {
            ASSERT_TRUE (
                juce::File (CORVALIS_BUILT_LV2).copyDirectoryTo (home.getChildFile (".lv2/Corvalis.lv2")));
        }
    }

    void installAndScanVst3() const
    {
        const auto bundle = installBundle();
        const auto scan =
            runProgram (ardour ({CORVALIS_ARDOUR_VST3_SCANNER, "-f", bundle.getFullPathName()}));
        ASSERT_EQ (scan.exitCode, 0) << scan.output;
    }

    // A copy of the built bundle where Ardour looks for VST3 plug-ins. Ardour takes a scan as current
    // only when the cache is newer than the bundle to the sub-second, and its scanner stamps the cache
    // in whole seconds: the copy gets a whole-second time in the past.
    juce::File installBundle() const
    {
        const auto bundle = home.getChildFile (".vst3/Corvalis.vst3");
        juce::File (CORVALIS_BUILT_VST3).copyDirectoryTo (bundle);
        const auto stamp = juce::Time ((juce::Time::currentTimeMillis() / 1000 - 60) * 1000);
        for (const auto& entry : bundle.findChildFiles (juce::File::findFilesAndDirectories, true))
            entry.setLastModificationTime (stamp);
        bundle.setLastModificationTime (stamp);
        return bundle;
    }

    // Ardour's exporter renders the session to a float WAV. Now and then Ardour 7.3 stalls before the
    // first sample or crashes while tidying up, in sessions with only its own plug-ins too; such an
    // export is run again, up to three times.
    ProgramRun exportSession (const juce::File& file, const juce::String& name = sessionName) const
    {
        ProgramRun run;
        for (int attempt = 1; attempt <= 3; ++attempt)
        {
            file.deleteFile();
            run = runProgram (ardour ({CORVALIS_ARDOUR_EXPORT, "-b", "float", "-o", file.getFullPathName(),
                                       session.getFullPathName(), name}),
                              juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr, 60000);
            // It has also been seen to crash in the middle and still exit with 0, leaving no audio or a
            // file that holds no samples: an export counts as written only when its samples can be read.
            const auto failure = run.timedOut        ? "stalled"
                                 : run.exitCode != 0 ? "failed"
                                                     : exportFault (readAudioFile (file));
            if (failure.isEmpty())
                break;
            std::printf ("Ardour's export %s (attempt %d)\n", failure.toRawUTF8(), attempt);
        }
        return run;
    }

    // What is wrong with an export that Ardour itself spoiled, empty when nothing is. Besides writing no
    // samples, about one export in fifteen on this machine has one channel hold the same absurd value
    // (3e12, 2e25 ...) at the first frame of every 2048-frame chunk after the first: it was seen in
    // sessions without any plug-in too, and exporting the same session again comes out clean.
    static juce::String exportFault (const juce::AudioBuffer<float>& audio)
    {
        if (audio.getNumSamples() == 0)
            return "wrote no readable audio";

        constexpr int chunk = 2048;
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        {
            const auto stray = audio.getNumSamples() > chunk ? audio.getSample (channel, chunk) : 0.0f;
            auto everyChunk = std::abs (stray) > 1.0f;
            for (int frame = 2 * chunk; everyChunk && frame < audio.getNumSamples(); frame += chunk)
                everyChunk = audio.getSample (channel, frame) == stray;
            if (everyChunk)
                return "wrote " + juce::String (stray) + " at the start of every " + juce::String (chunk) +
                       "-frame chunk of channel " + juce::String (channel);
        }
        return {};
    }

    // The recorded stereo signal after the session's one second of silence, as the plug-in meets it.
    juce::AudioBuffer<float> recordedInput() const
    {
        const auto left = session.findChildFiles (juce::File::findFiles, true, "*%L.wav");
        const auto right = session.findChildFiles (juce::File::findFiles, true, "*%R.wav");
        if (left.size() != 1 || right.size() != 1)
            return {};

        const auto l = readAudioFile (left[0]), r = readAudioFile (right[0]);
        if (l.getNumSamples() == 0 || l.getNumSamples() != r.getNumSamples())
            return {};

        juce::AudioBuffer<float> input (2, leadFrames + l.getNumSamples());
        input.clear();
        input.copyFrom (0, leadFrames, l, 0, 0, l.getNumSamples());
        input.copyFrom (1, leadFrames, r, 0, 0, r.getNumSamples());
        return input;
    }

    // The plug-in state Ardour saved last with the session (an LV2 plug-in's is its block in JUCE's
    // base64 form): the block's document, or nothing.
    std::unique_ptr<juce::XmlElement> savedLv2State() const
    {
        auto states = session.findChildFiles (juce::File::findFiles, true, "state.ttl");
        if (states.isEmpty())
            return {};
        std::sort (states.begin(), states.end(),
                   [] (const auto& a, const auto& b)
                   { return a.getLastModificationTime() < b.getLastModificationTime(); });
        const auto text = states.getLast().loadFileAsString();
        juce::MemoryBlock block;
        block.fromBase64Encoding (text.fromFirstOccurrenceOf ("StateString> \"", false, false)
                                      .upToFirstOccurrenceOf ("\"", false, false));
        return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    }

    // Ardour 8's exporter ends a few frames off the session's end (2 to 5 past it, and 2 short of it, seen;
    // Ardour 7's at it): the input is cut or taken on in silence to the export's length, so that every frame
    // the export holds is compared, those past the recording with the plug-in's output of silence.
    static void matchLength (juce::AudioBuffer<float>& input, int exportedFrames)
    {
        constexpr int mostFramesOff = 64;
        ASSERT_LE (std::abs (exportedFrames - input.getNumSamples()), mostFramesOff);
        input.setSize (input.getNumChannels(), exportedFrames, true, true);
    }

    // Ardour's export of the session against what the renderer makes of the session's recording with the
    // given settings. Ardour's path around the plug-in leaves differences of up to about 4e-5 on some
    // recordings of the generator (1e-7 on most), so the match is to -80 dBFS; the plug-in itself changed
    // the sound.
    void expectExportIsRendered (const juce::String& name, const juce::StringArray& settings) const
    {
        const auto exported = home.getChildFile ("exported.wav");
        const auto exporting = exportSession (exported, name);
        ASSERT_TRUE (exported.existsAsFile()) << exporting.output;
        const auto fromArdour = readAudioFile (exported);
        auto input = recordedInput();
        ASSERT_GT (input.getNumSamples(), leadFrames + (int) sampleRate);
        ASSERT_NO_FATAL_FAILURE (matchLength (input, fromArdour.getNumSamples()));
        const auto inputFile = home.getChildFile ("input.wav"), rendered = home.getChildFile ("rendered.wav");
        ASSERT_TRUE (writeAudioFile (inputFile, input, sampleRate, 32));
        juce::StringArray render{CORVALIS_RENDERER};
        render.addArray (settings);
        render.addArray ({"-o", rendered.getFullPathName(), inputFile.getFullPathName()});
        const auto rendering = runProgram (render);
        ASSERT_EQ (rendering.exitCode, 0) << rendering.output;

        const auto fromRenderer = readAudioFile (rendered);
        ASSERT_EQ (fromArdour.getNumChannels(), 2);
        ASSERT_EQ (fromArdour.getNumSamples(), fromRenderer.getNumSamples());
        EXPECT_LE (largestDifference (fromArdour, fromRenderer), 1.0e-4f)
            << firstDifference (fromArdour, fromRenderer, input, 1.0e-4f);
        EXPECT_GT (largestDifference (fromArdour, input), 0.1f);
    }

    // Where two renders first differ by more than the tolerance, with the input there: what to look at
    // when the exports disagree.
    static juce::String firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b,
                                         const juce::AudioBuffer<float>& input, float tolerance)
    {
        for (int i = 0; i < std::min (a.getNumSamples(), b.getNumSamples()); ++i)
            for (int c = 0; c < std::min (a.getNumChannels(), b.getNumChannels()); ++c)
                if (std::abs (a.getSample (c, i) - b.getSample (c, i)) > tolerance)
                    return "first at sample " + juce::String (i) + ", channel " + juce::String (c) +
                           ": Ardour " + juce::String (a.getSample (c, i)) + ", renderer " +
                           juce::String (b.getSample (c, i)) + ", input " +
                           juce::String (input.getSample (c, i));
        return {};
    }

    // A session of the golden ones in tests/daw/sessions, copied in, opened with this build's LV2 and saved
    // again by Ardour's Lua tool (see ArdourReopen.lua, whose arguments after the route are passed on).
    ProgramRun reopenGolden (const char* folder, const juce::String& name, const juce::StringArray& arguments)
    {
        install ("LV2");
        // Ardour finds a session's recordings under interchange/<its folder's name>: the fixtures' is
        // "session".
        EXPECT_TRUE (juce::File (CORVALIS_GOLDEN_SESSIONS).getChildFile (folder).copyDirectoryTo (session));
        juce::StringArray command{CORVALIS_ARDOUR_LUA, CORVALIS_ARDOUR_REOPEN_SCRIPT,
                                  session.getFullPathName(), name};
        command.addArray (arguments);
        return runProgram (ardour (command));
    }

    juce::File home = juce::File::createTempFile ("corvalis-ardour");
    juce::File session = home.getChildFile (sessionName);
};

} // namespace

TEST_F (ArdourSession, ExportsWhatTheRendererMakesOfTheRecordingAfterSavingAndReopening)
{
    ASSERT_NO_FATAL_FAILURE (installAndScanVst3());

    // Effect +12 dB, Tone "Mellow" (1), three seconds of the generated signal.
    const auto script = runProgram (ardour ({CORVALIS_ARDOUR_LUA, CORVALIS_ARDOUR_SCRIPT,
                                             session.getFullPathName(), sessionName, "12", "1", "3"}));
    ASSERT_TRUE (script.output.contains ("reopened plug-in: Corvalis")) << script.output;
    EXPECT_TRUE (script.output.contains ("reopened parameter 0: 0.800000")) << script.output;
    EXPECT_TRUE (script.output.contains ("reopened parameter 3: 0.166667")) << script.output;
    EXPECT_TRUE (script.output.contains ("reopened regions: 1")) << script.output;

    expectExportIsRendered (sessionName, {"--effect", "12", "--tone", "Mellow"});
}

// A session saved with 1.0.2's LV2 (tests/daw/sessions/lv2-1.0.2: Corvalis on a track at Effect 7.3,
// Attack 2, Release 8, Tone Sizzle, with all three memory slots set and the third active) opens with this
// build's LV2: Ardour's controls show those settings, it exports what the renderer makes of the recording
// with them, and saved again it holds the same settings and slots.
TEST_F (ArdourSession, A102Lv2SessionReopensWithItsSettingsSlotsAndSound)
{
    const juce::String goldenName = "golden-lv2";
    const auto script = reopenGolden ("lv2-1.0.2", goldenName, {"Signal"});
    ASSERT_TRUE (script.output.contains ("reopened plug-in: Corvalis")) << script.output;
    EXPECT_TRUE (
        script.output.contains ("shown: Effect=7.3 Attack=2 Release=8 Free Wheeling=0 Enabled=1 Tone=5"))
        << script.output;
    ASSERT_TRUE (script.output.contains ("saved")) << script.output;

    const auto saved = savedLv2State();
    ASSERT_NE (saved, nullptr);
    const std::pair<const char*, const char*> expected[] = {
        {"audioProcessingMemory", "2"}, {"MEM_0_effectValue", "-4.5"}, {"MEM_0_attackValue", "2"},
        {"MEM_0_releaseValue", "8"},    {"MEM_0_eqMode", "1"},         {"MEM_1_effectValue", "12.5"},
        {"MEM_1_attackValue", "9"},     {"MEM_1_releaseValue", "1"},   {"MEM_1_eqMode", "6"},
        {"MEM_2_attackValue", "2"},     {"MEM_2_releaseValue", "8"},   {"MEM_2_eqMode", "5"}};
    for (const auto& [attribute, value] : expected)
        EXPECT_EQ (saved->getStringAttribute (attribute), value) << attribute;
    EXPECT_NEAR (saved->getDoubleAttribute ("MEM_2_effectValue"), 7.3, 1e-6);
    const std::pair<const char*, double> parameters[] = {
        {"EFFECT", 7.3}, {"ATTACK", 2}, {"RELEASE", 8}, {"TONE", 5}};
    for (const auto& [id, value] : parameters)
    {
        const auto* parameter = saved->getChildByAttribute ("id", id);
        ASSERT_NE (parameter, nullptr) << id;
        EXPECT_NEAR (parameter->getDoubleAttribute ("value"), value, 1e-5) << id;
    }

    expectExportIsRendered (goldenName,
                            {"--effect", "7.3", "--attack", "2", "--release", "8", "--tone", "Sizzle"});
}

// In the same session the user sets Effect to 0 dB in Ardour's control of it: the export plays Effect 0 dB
// with the session's other settings.
TEST_F (ArdourSession, A102Lv2SessionTakesEffectSetInArdour)
{
    const juce::String goldenName = "golden-lv2";
    const auto script = reopenGolden ("lv2-1.0.2", goldenName, {"Signal", "Effect", "0"});
    ASSERT_TRUE (script.output.contains ("saved")) << script.output;
    expectExportIsRendered (goldenName,
                            {"--effect", "0", "--attack", "2", "--release", "8", "--tone", "Sizzle"});
}

namespace
{
class ArdourAutomation : public ArdourSession, public ::testing::WithParamInterface<const char*>
{
};

// The first sample from `from` on whose magnitude exceeds `threshold`, or -1.
int firstSampleAbove (const juce::AudioBuffer<float>& audio, int from, float threshold)
{
    for (int i = from; i < audio.getNumSamples(); ++i)
        if (std::abs (audio.getSample (0, i)) > threshold)
            return i;
    return -1;
}

float levelDb (const juce::AudioBuffer<float>& audio, int start, int end)
{
    return juce::Decibels::gainToDecibels (audio.getMagnitude (0, start, end - start));
}

// The export of a -50 dBFS 700 Hz tone (band 1) under an Effect step from 0 dB to +20 dB: the tone at
// -51.5 dBFS before the step, lifted to -31.5 dBFS from the host block that carries it.
void expectLiftAtTheStep (const juce::AudioBuffer<float>& audio, int stepStart, int stepEnd, int blockSize,
                          const juce::String& what)
{
    ASSERT_GE (audio.getNumSamples(), 3 * (int) sampleRate);
    // Halfway between the two levels, in dB.
    const auto lift = firstSampleAbove (audio, (int) sampleRate / 2, juce::Decibels::decibelsToGain (-41.5f));
    std::printf ("%s: step drawn at samples %d to %d, lift heard at sample %d (host blocks of %d)\n",
                 what.toRawUTF8(), stepStart, stepEnd, lift, blockSize);
    EXPECT_GE (lift, stepStart - blockSize);
    EXPECT_LE (lift, stepEnd + blockSize);

    EXPECT_NEAR (levelDb (audio, (int) sampleRate / 2, stepStart - blockSize), -51.5f, 1.0f);
    EXPECT_NEAR (levelDb (audio, stepEnd + blockSize, audio.getNumSamples() - blockSize), -31.5f, 1.0f);
}
} // namespace

// Effect drawn as a step from 0 dB to +20 dB a little after 1.49 s, under a -50 dBFS 700 Hz tone (band 1):
// the export holds the tone at -51.5 dBFS before the step and lifts it to -31.5 dBFS from the host block
// that carries the step (Ardour merges automation points closer than about 64 samples, so the step's two
// points are 384 samples apart).
TEST_P (ArdourAutomation, ExportLiftsTheToneWhereTheEffectStepIsDrawn)
{
    const juce::String format = GetParam();
    ASSERT_NO_FATAL_FAILURE (install (format));

    constexpr int stepStart = 71616, stepEnd = 72000;
    const auto script = runProgram (
        ardour ({CORVALIS_ARDOUR_LUA, CORVALIS_ARDOUR_AUTOMATION_SCRIPT, session.getFullPathName(),
                 sessionName, format, juce::String (stepStart), juce::String (stepEnd)}));
    ASSERT_TRUE (script.output.contains ("saved")) << script.output;
    const auto blockSize = script.output.fromFirstOccurrenceOf ("block size: ", false, false).getIntValue();
    ASSERT_GT (blockSize, 0) << script.output;

    const auto exported = home.getChildFile ("exported.wav");
    const auto exporting = exportSession (exported);
    const auto audio = readAudioFile (exported);
    ASSERT_GE (audio.getNumSamples(), 3 * (int) sampleRate) << exporting.output;
    expectLiftAtTheStep (audio, stepStart, stepEnd, blockSize, format);
}

INSTANTIATE_TEST_SUITE_P (Formats, ArdourAutomation, ::testing::Values ("VST3", "LV2"),
                          [] (const auto& instance) { return std::string (instance.param); });

// Effect drawn on 1.0.2's LV2, whose settings were properties
// (tests/daw/sessions/lv2-1.0.2-effect-automation, made with that build by tools/golden-lv2-session: the tone
// under a step from 0 dB to +20 dB at 1.5 s, the lane playing): this build's LV2 plays the step where it is
// drawn.
TEST_F (ArdourSession, A102Lv2EffectAutomationLiftsTheToneWhereItsStepIsDrawn)
{
    constexpr int stepStart = 71616, stepEnd = 72000;
    const juce::String name = "golden-lv2-effect-automation";
    const auto script = reopenGolden ("lv2-1.0.2-effect-automation", name, {"Tone"});
    ASSERT_TRUE (script.output.contains ("saved")) << script.output;
    const auto blockSize = script.output.fromFirstOccurrenceOf ("block size: ", false, false).getIntValue();
    ASSERT_GT (blockSize, 0) << script.output;

    const auto exported = home.getChildFile ("exported.wav");
    const auto exporting = exportSession (exported, name);
    const auto audio = readAudioFile (exported);
    ASSERT_GE (audio.getNumSamples(), 3 * (int) sampleRate) << exporting.output;
    expectLiftAtTheStep (audio, stepStart, stepEnd, blockSize, "1.0.2's Effect lane");
}

namespace
{
class ArdourPresets : public ArdourSession, public ::testing::WithParamInterface<const char*>
{
protected:
    // The labels Ardour's script listed, sorted.
    static juce::StringArray listedPresets (const juce::String& output)
    {
        juce::StringArray labels;
        for (const auto& line : juce::StringArray::fromLines (output))
            if (line.startsWith ("preset: ["))
                labels.add (
                    line.fromFirstOccurrenceOf ("[", false, false).upToLastOccurrenceOf ("]", false, false));
        labels.sort (false);
        return labels;
    }

    // The parameter values in the plug-in state that Ardour saved with the session, by parameter ID.
    juce::StringPairArray savedLv2Parameters() const
    {
        juce::StringPairArray values;
        if (const auto xml = savedLv2State())
            for (const auto* parameter : xml->getChildWithTagNameIterator ("PARAM"))
                values.set (parameter->getStringAttribute ("id"), parameter->getStringAttribute ("value"));
        return values;
    }
};
} // namespace

// Ardour's preset menu offers the factory bank by name, with no empty entry, in both formats: the LV2's from
// its bundle, the VST3's from the presets folder VST3 hosts search in the user's home. Picking an LV2 preset
// sets the plug-in and the controls Ardour shows to its row. (Loading a .vstpreset hangs Ardour's Lua tool
// for every VST3, Ardour's own ZamComp too; the VST3 files are loaded through JUCE's VST3 host in the host
// tests.)
TEST_P (ArdourPresets, OffersTheFactoryBankAndLoadsAPresetByItsName)
{
    const juce::String format = GetParam();
    ASSERT_NO_FATAL_FAILURE (install (format));
    if (format == "VST3")
    {
        ASSERT_TRUE (juce::File (CORVALIS_FACTORY_PRESETS)
                         .getChildFile ("vst3")
                         .copyDirectoryTo (home.getChildFile (".vst3/presets/Hollowbeam/Corvalis")));
    }

    const auto& preset = product::factoryPresets[2];
    juce::StringArray command{CORVALIS_ARDOUR_LUA, CORVALIS_ARDOUR_PRESETS_SCRIPT, session.getFullPathName(),
                              format};
    if (format == "LV2")
        command.add (preset.name);
    const auto script = runProgram (ardour (command));
    ASSERT_EQ (script.exitCode, 0) << script.output;

    juce::StringArray bank;
    for (const auto& row : product::factoryPresets)
        bank.add (row.name);
    bank.sort (false);
    EXPECT_EQ (listedPresets (script.output), bank) << script.output;

    if (format == "LV2")
    {
        // Each preset sets the controls Ardour shows to its row.
        for (const auto& row : product::factoryPresets)
        {
            const auto shown =
                "applied [" + juce::String (row.name) + "] Effect=" + juce::String (row.effectDb) +
                " Attack=" + juce::String (row.attack) + " Release=" + juce::String (row.release) +
                " Free Wheeling=0 Enabled=1 Tone=" + juce::String (product::voicings::indexOf (row.tone));
            EXPECT_TRUE (script.output.contains (shown)) << shown << " in " << script.output;
        }

        ASSERT_TRUE (script.output.contains ("saved")) << script.output;
        const auto saved = savedLv2Parameters();
        EXPECT_EQ (saved["EFFECT"].getDoubleValue(), preset.effectDb) << saved.getDescription();
        EXPECT_EQ (saved["ATTACK"].getIntValue(), preset.attack) << saved.getDescription();
        EXPECT_EQ (saved["RELEASE"].getIntValue(), preset.release) << saved.getDescription();
        EXPECT_EQ (saved["TONE"].getIntValue(), product::voicings::indexOf (preset.tone))
            << saved.getDescription();
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, ArdourPresets, ::testing::Values ("VST3", "LV2"),
                          [] (const auto& instance) { return std::string (instance.param); });
