// Corvalis in Audacity 3.2, the editor most podcasters use (Debian's build hosts LV2 and no VST3): Audacity
// runs on a private X server with a private home and a private /tmp, driven through its scripting pipe as
// a macro would drive it. It must take Corvalis for a valid effect at start-up, apply a setting (stored as a
// user preset, which is how Audacity keeps an LV2 effect's settings) and a factory preset to an imported
// file, and export what the renderer makes of that file with the same settings.
#include <gtest/gtest.h>

#include "../support/AudioFiles.h"
#include "../support/ProgramRun.h"
#include "../support/WaitUntil.h"
#include "DemoSignal.h"
#include "x11/XSession.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <unistd.h>

namespace
{
constexpr double sampleRate = 48000.0;
// Audacity keys an effect's settings by the base64 of "Effect_LV2_<vendor>_<name>".
const juce::String settingsSection =
    "pluginsettings/base64\\:" +
    juce::Base64::toBase64 ("Effect_LV2_Hollowbeam_Corvalis").replace ("=", "\\=");

// Audacity's scripting pipes are /tmp/audacity_script_pipe.to.<uid> and .from.<uid>, the same for every
// Audacity of a user on the machine: one that starts later (the user's own, another checkout's suite)
// takes them over. So Audacity runs in a mount namespace of its own with the home's "tmp" folder as its
// /tmp. Root makes one directly; any other user in a user namespace as its root, which Debian lets any user
// make (and which makes the pipes' uid 0 too). The kernel refuses a user namespace inside a chroot, where
// the suite runs as root in a Debian system of another release.
juce::StringArray inPrivateTmp (const juce::File& tmp, const juce::StringArray& command)
{
    // The shell binds its first argument over /tmp and becomes the rest.
    const auto* bindOverTmp = "mount --bind \"$0\" /tmp && exec \"$@\"";
    juce::StringArray line{"unshare"};
    if (getuid() != 0)
        line.addArray ({"--user", "--map-root-user"});
    line.addArray ({"--mount", "/bin/sh", "-c", bindOverTmp});
    line.add (tmp.getFullPathName());
    line.addArray (command);
    return line;
}

// A process's environment as /proc has it, one variable a line (empty for a process that has ended).
juce::StringArray environmentOf (const juce::File& process)
{
    std::ifstream file (process.getChildFile ("environ").getFullPathName().toStdString(), std::ios::binary);
    std::string variables{std::istreambuf_iterator<char> (file), {}};
    std::replace (variables.begin(), variables.end(), '\0', '\n');
    return juce::StringArray::fromLines (juce::String (variables));
}

class Audacity : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto display = xsession::useDisplay();
        ASSERT_TRUE (display.isEmpty()) << display;
        ASSERT_TRUE (home.getChildFile ("tmp").createDirectory());
        const auto namespaces = runProgram (inPrivateTmp (home.getChildFile ("tmp"), {"true"}));
        ASSERT_EQ (namespaces.exitCode, 0) << "no private /tmp for Audacity: " << namespaces.output;
        ASSERT_TRUE (
            juce::File (CORVALIS_BUILT_LV2).copyDirectoryTo (home.getChildFile (".lv2/Corvalis.lv2")));
        writeConfiguration();
        ASSERT_TRUE (writeAudioFile (input, makeDemoSignal (sampleRate, 4.0), sampleRate, 32));

        // The first start scans for plug-ins and registers what it finds. Its scan runs in a process of its
        // own that takes the scripting pipes away as it ends, so the session itself is a second start.
        ASSERT_TRUE (start());
        const auto registryFile = home.getChildFile (".config/audacity/pluginregistry.cfg");
        // Done once the registry names Corvalis and has not changed for three seconds.
        waitUntil (
            [&]
            {
                const auto unchangedFor =
                    juce::Time::getCurrentTime() - registryFile.getLastModificationTime();
                return registry().contains ("Path=" CORVALIS_LV2_URI) && unchangedFor.inSeconds() > 3.0;
            },
            120000);
        ASSERT_TRUE (stopAudacity()) << "Audacity's processes did not end";
        ASSERT_TRUE (registry().contains ("Path=" CORVALIS_LV2_URI)) << "Audacity did not register Corvalis";
        // What it kept of its first project would otherwise be offered for recovery.
        ASSERT_TRUE (home.getChildFile ("temporary").deleteRecursively());
        ASSERT_TRUE (home.getChildFile ("temporary").createDirectory());
        ASSERT_TRUE (start());
        // A command sent before Audacity has its project window is never answered; the window's project
        // file in the temporary folder shows that it has one.
        ASSERT_TRUE (
            waitUntil ([this] { return !temporaryProjects().isEmpty() || !audacity.isRunning(); }, 120000));
        ASSERT_FALSE (temporaryProjects().isEmpty()) << "Audacity did not open its project window";
        ASSERT_TRUE (connect()) << "Audacity's scripting pipe did not open";
        // Until its project takes commands, which under load can be a while after the window appears,
        // Audacity answers each command with an empty line and runs none: ask again until one runs. The pipe
        // is this Audacity's, not one another session left running.
        juce::String temporary;
        waitUntil (
            [&]
            {
                temporary = command ("GetPreference: Name=\"/Directories/TempDir\"");
                return temporary != notRun;
            },
            120000);
        ASSERT_TRUE (temporary.contains (home.getChildFile ("temporary").getFullPathName())) << temporary;
    }

    void TearDown() override
    {
        if (toAudacity >= 0)
            close (toAudacity);
        if (fromAudacity >= 0)
            close (fromAudacity);
        stopAudacity();
        home.deleteRecursively();
    }

    // Audacity in the home, as a user installed the built bundle there (~/.lv2, ahead of the system's
    // plug-ins). It starts in the home because it also takes an "lv2" folder in its working directory for
    // plug-ins (the build tree has one); LV2_PATH stays as it is, since Audacity stops at start-up when it
    // leaves out the system's LV2 specifications.
    bool start()
    {
        return audacity.start (
            inPrivateTmp (
                home.getChildFile ("tmp"),
                {"/usr/bin/env", "--chdir=" + home.getFullPathName(), "HOME=" + home.getFullPathName(),
                 "XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName(), CORVALIS_AUDACITY}),
            0);
    }

    // Where the test finds the pipes of the Audacity in the namespace.
    juce::String pipePath (const char* direction) const
    {
        return home.getChildFile ("tmp/audacity_script_pipe." + juce::String (direction) + ".0")
            .getFullPathName();
    }

    juce::Array<juce::File> temporaryProjects() const
    {
        return home.getChildFile ("temporary").findChildFiles (juce::File::findFiles, false, "*.aup3unsaved");
    }

    // Ends Audacity and every process it started: its scan for plug-ins runs in a process of its own,
    // which outlives a killed Audacity and, ending later, would take the next start's scripting pipes. They
    // all have the home as HOME, which no other program has (their working directory changes: Audacity
    // moves into the system's LADSPA folder as it scans).
    bool stopAudacity()
    {
        audacity.kill();
        return waitUntil (
            [this]
            {
                auto running = false;
                for (const auto& process :
                     juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
                {
                    const auto pid = process.getFileName().getIntValue();
                    if (pid > 0 && environmentOf (process).contains ("HOME=" + home.getFullPathName()))
                    {
                        ::kill (pid, SIGKILL);
                        running = true;
                    }
                }
                return !running;
            },
            10000);
    }

    juce::String registry() const
    {
        return home.getChildFile (".config/audacity/pluginregistry.cfg").loadFileAsString();
    }

    // The preferences a scripted session needs: the scripting module on, no welcome dialog, float WAV
    // exports, temporary files in the home; and the setting to apply, as a user preset.
    void writeConfiguration()
    {
        const auto module = juce::File (CORVALIS_AUDACITY_SCRIPT_PIPE);
        const auto config = home.getChildFile (".config/audacity");
        ASSERT_TRUE (config.createDirectory());
        // Audacity stops at start-up on a temporary folder that is not there.
        ASSERT_TRUE (home.getChildFile ("temporary").createDirectory());
        ASSERT_TRUE (
            config.getChildFile ("audacity.cfg")
                .replaceWithText ("PrefsVersion=1.1.1r1\n[Version]\nMajor=3\nMinor=2\nMicro=4\n"
                                  "[GUI]\nShowSplashScreen=0\n[Directories]\nTempDir=" +
                                  home.getChildFile ("temporary").getFullPathName() +
                                  "\n[Module]\nmod-script-pipe=1\n[ModulePath]\nmod-script-pipe=" +
                                  module.getFullPathName() + "\n[ModuleDateTime]\nmod-script-pipe=" +
                                  module.getLastModificationTime().toISO8601 (true).substring (0, 19) +
                                  "\n[FileFormats]\nExportFormat_SF1=65542\n"
                                  "[FileFormats/ExportFormat_SF1_Type]\nWAV_10000=65542\n"));
        ASSERT_TRUE (
            config.getChildFile ("pluginsettings.cfg")
                .replaceWithText ("pluginsettingsversion=1.0\n[" + settingsSection +
                                  "/private/UserPresets/Spoken]\nParameters=Attack=\"3\" Effect=\"6\" "
                                  "Enabled=\"1\" Free_Wheeling=\"0\" Release=\"7\" Tone=\"2\"\n"));
    }

    // Audacity opens its end of each pipe once it has started (after scanning for plug-ins).
    bool connect()
    {
        waitUntil (
            [this]
            {
                toAudacity = open (pipePath ("to").toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                return toAudacity >= 0 || !audacity.isRunning();
            },
            120000);
        if (toAudacity < 0)
            return false;
        fcntl (toAudacity, F_SETFL, 0);
        fromAudacity = open (pipePath ("from").toRawUTF8(), O_RDONLY | O_CLOEXEC);
        return fromAudacity >= 0;
    }

    // What Audacity answers when it has no project to run a command in.
    static constexpr const char* notRun = "\n";

    // One scripting command and Audacity's answer, up to its closing line ("BatchCommand finished: OK"),
    // or the empty line of a command not run.
    juce::String command (const juce::String& text)
    {
        const auto line = text + "\n";
        if (write (toAudacity, line.toRawUTF8(), line.getNumBytesAsUTF8()) < 0)
            return "(cannot write to Audacity)";

        juce::String answer;
        char buffer[4096];
        for (;;)
        {
            pollfd ready{fromAudacity, POLLIN, 0};
            if (poll (&ready, 1, 120000) <= 0)
                return answer + "(no answer in two minutes)";
            const auto got = read (fromAudacity, buffer, sizeof (buffer));
            if (got <= 0)
                return answer + "(Audacity closed its pipe)";
            answer += juce::String::fromUTF8 (buffer, (int) got);
            if ((answer.contains ("BatchCommand finished") && answer.endsWith ("\n\n")) || answer == notRun)
                return answer;
        }
    }

    // The input imported alone into a project at its rate, the effect applied to all of it with the given
    // preset, and the result exported as a float WAV. The rate is set first: Audacity 3.7 imports into an
    // empty project at its default 44.1 kHz (and exports resampled), where 3.2 took the file's.
    juce::AudioBuffer<float> applyAndExport (const juce::String& preset, const juce::String& name)
    {
        const auto exported = home.getChildFile (name);
        for (const auto& step : {juce::String ("SelectAll:"), juce::String ("RemoveTracks:"),
                                 "SetProject: Rate=" + juce::String ((int) sampleRate),
                                 "Import2: Filename=\"" + input.getFullPathName() + "\"",
                                 juce::String ("SelectAll:"), "Corvalis: Use_Preset=\"" + preset + "\"",
                                 "Export2: Filename=\"" + exported.getFullPathName() + "\" NumChannels=2"})
        {
            const auto answer = command (step);
            EXPECT_TRUE (answer.contains ("BatchCommand finished: OK")) << step << ": " << answer;
        }
        return readAudioFile (exported);
    }

    juce::AudioBuffer<float> render (const juce::StringArray& settings, const juce::String& name)
    {
        const auto output = home.getChildFile (name);
        juce::StringArray arguments{CORVALIS_RENDERER, "--no-loudness", "-o", output.getFullPathName(),
                                    input.getFullPathName()};
        arguments.addArray (settings);
        const auto run = runProgram (arguments);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        return readAudioFile (output);
    }

    // Outside /tmp, which Audacity's namespace covers.
    juce::File home =
        juce::File (CORVALIS_AUDACITY_HOMES).getNonexistentChildFile ("home-" + juce::String (getpid()), "");
    juce::File input = home.getChildFile ("input.wav");
    juce::ChildProcess audacity;
    int toAudacity = -1, fromAudacity = -1;
};
} // namespace

TEST_F (Audacity, TakesCorvalisForAValidEffectAndAppliesASettingAndAFactoryPreset)
{
    // A valid effect is registered as enabled and offered as a command; an incompatible one is neither.
    const auto registered = registry();
    const auto entry = registered.fromFirstOccurrenceOf ("Path=" CORVALIS_LV2_URI, false, false)
                           .upToFirstOccurrenceOf ("[", false, false);
    EXPECT_TRUE (entry.contains ("Valid=1")) << registered;
    EXPECT_TRUE (entry.contains ("Enabled=1")) << registered;
    EXPECT_TRUE (command ("GetInfo: Type=Commands Format=Brief").contains ("\"Corvalis\""));

    const auto original = readAudioFile (input);
    // Effect +6 dB, Attack 3, Release 7, Tone Warm.
    const auto spoken = applyAndExport ("User Preset:Spoken", "spoken.wav");
    const auto spokenByRenderer = render (
        {"--effect", "6", "--attack", "3", "--release", "7", "--tone", "Warm"}, "spoken-rendered.wav");
    ASSERT_EQ (spoken.getNumSamples(), original.getNumSamples());
    EXPECT_LE (largestDifference (spoken, spokenByRenderer), 1.0e-4f);
    EXPECT_GT (largestDifference (spoken, original), 1.0e-2f);

    const auto lift = applyAndExport ("Factory Preset:Dialogue Lift", "dialogue-lift.wav");
    const auto liftByRenderer = render ({"--preset", "Dialogue Lift"}, "dialogue-lift-rendered.wav");
    ASSERT_EQ (lift.getNumSamples(), original.getNumSamples());
    EXPECT_LE (largestDifference (lift, liftByRenderer), 1.0e-4f);
    EXPECT_GT (largestDifference (lift, spoken), 1.0e-2f);
}
