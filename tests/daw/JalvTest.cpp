// Corvalis in jalv 1.6.6, LV2's reference host, on a JACK server of the test's own (the dummy driver).
// The console: a 700 Hz tone at -50 dBFS from JACK's metronome goes through the plug-in, commands typed at
// jalv's console set Effect and load a factory preset (with no list of presets asked for first), and what
// the test records of the plug-in's output, the server freewheeling, holds the tone at the level the
// renderer gives it with the same settings. The GTK host on an X server: the editor, the agreement first, and
// a click on a tone that reaches the host's Tone port, as the state jalv saves from its own port values
// shows.
#include <gtest/gtest.h>

#include "../support/AudioFiles.h"
#include "../support/ProgramRun.h"
#include "../support/ProgramSession.h"
#include "../support/Tone.h"
#include "../support/WaitUntil.h"
#include "x11/EditorOnScreen.h"
#include "x11/XSession.h"

#include <jack/jack.h>

#include <atomic>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double toneHz = 700.0;
constexpr double toneDb = -50.0;

double peakDb (const juce::AudioBuffer<float>& audio, int channel, int start)
{
    return juce::Decibels::gainToDecibels (audio.getMagnitude (channel, start, audio.getNumSamples() - start),
                                           -200.0f);
}

// A JACK client of the test's own that records two ports while the server freewheels: the server then runs
// every cycle to its end however busy the CPU is, so no xrun reaches what is measured (under load the dummy
// driver's xruns, "client = corvalis was not finished", put the plug-in's level off by up to 3.7 dB). It
// is activated and connected before the server freewheels: JACK 1.9.21 stalls a freewheeling server that
// a client joins (jack_rec, started then, never finished).
class FreewheelRecorder
{
public:
    FreewheelRecorder (const juce::String& server, const juce::StringArray& sources)
    {
        client = jack_client_open ("recorder", (jack_options_t) (JackNoStartServer | JackServerName), nullptr,
                                   server.toRawUTF8());
        if (client == nullptr)
            return;
        for (int i = 0; i < 2; ++i)
            ports[i] = jack_port_register (client, ("in_" + juce::String (i + 1)).toRawUTF8(),
                                           JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback (client, process, this);
        jack_set_freewheel_callback (client, freewheel, this);
        connected = ports[0] != nullptr && ports[1] != nullptr && jack_activate (client) == 0;
        for (int i = 0; i < 2 && connected; ++i)
            connected = jack_connect (client, sources[i].toRawUTF8(), jack_port_name (ports[i])) == 0;
    }

    ~FreewheelRecorder()
    {
        if (client != nullptr)
            jack_client_close (client);
    }

    bool isConnected() const { return connected; }

    // The two ports over this many frames, all of them played while the server freewheeled; nothing if
    // the server did not play them within a minute.
    std::optional<juce::AudioBuffer<float>> record (int frames)
    {
        recorded.setSize (2, frames);
        wanted = frames;
        done = 0;
        jack_set_freewheel (client, 1);
        const auto finished = waitUntil ([this] { return done.load() == wanted; }, 60000);
        jack_set_freewheel (client, 0);
        // The next recording starts only once this client has heard that the server plays in real time.
        const auto inRealTime = waitUntil ([this] { return !freewheeling.load(); }, 10000);
        if (!finished || !inRealTime)
            return std::nullopt;
        return recorded;
    }

private:
    static int process (jack_nframes_t frames, void* self)
    {
        auto& recorder = *static_cast<FreewheelRecorder*> (self);
        if (!recorder.freewheeling.load())
            return 0;
        const auto at = recorder.done.load();
        const auto count = std::min ((int) frames, recorder.wanted.load() - at);
        for (int i = 0; i < 2; ++i)
            std::memcpy (recorder.recorded.getWritePointer (i, at),
                         jack_port_get_buffer (recorder.ports[i], frames), (size_t) count * sizeof (float));
        recorder.done.store (at + count);
        return 0;
    }

    static void freewheel (int starting, void* self)
    {
        static_cast<FreewheelRecorder*> (self)->freewheeling.store (starting != 0);
    }

    jack_client_t* client = nullptr;
    jack_port_t* ports[2] = {};
    bool connected = false;
    juce::AudioBuffer<float> recorded;
    std::atomic<int> wanted{0}, done{0};
    std::atomic<bool> freewheeling{false};
};

class Jalv : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (home.createDirectory());
        ASSERT_TRUE (
            juce::File (CORVALIS_BUILT_LV2).copyDirectoryTo (home.getChildFile (".lv2/Corvalis.lv2")));
        jackd = std::make_unique<ProgramSession> (
            withJack ({"jackd", "--no-realtime", "-n", server, "-d", "dummy", "-r", "48000", "-p", "256"}));
        ASSERT_TRUE (waitUntil ([this] { return runProgram (withJack ({"jack_lsp"})).exitCode == 0; }, 10000))
            << "the JACK server did not start";
    }

    // jalv with the plug-in, as the JACK client "corvalis": the console (its output line by line, which a
    // pipe would otherwise hold until jalv ends; the values it sets come on its standard output from jalv
    // 1.6.6, on its standard error from 1.6.8), or (with its own option for the name) jalv.gtk3.
    void startJalv (bool gtk)
    {
        jalv = std::make_unique<ProgramSession> (
            withJack (
                gtk ? juce::StringArray{"jalv.gtk3", "-x", "--jack-name", "corvalis", CORVALIS_LV2_URI}
                    : juce::StringArray{"stdbuf", "-oL", "jalv", "-x", "-n", "corvalis", CORVALIS_LV2_URI}),
            gtk ? ProgramSession::Errors::toTheTestsLog : ProgramSession::Errors::withTheAnswers);
        ASSERT_TRUE (waitUntil (
            [this] { return runProgram (withJack ({"jack_lsp"})).output.contains ("corvalis:audio_in_2"); },
            10000))
            << "jalv did not come up";
    }

    // The server last, and asked to end rather than killed: JACK's registry of running servers is shared
    // by everyone on the machine, and holds few.
    void TearDown() override
    {
        for (auto* program : {&jalv, &metronome, &jackd})
            if (*program != nullptr)
                (*program)->terminate (5000);
        home.deleteRecursively();
    }

    // A command with the test's JACK server and home.
    juce::StringArray withJack (const juce::StringArray& command) const
    {
        juce::StringArray line{"/usr/bin/env", "JACK_DEFAULT_SERVER=" + server, "JACK_NO_AUDIO_RESERVATION=1",
                               "HOME=" + home.getFullPathName()};
        line.addArray (command);
        return line;
    }

    // What the renderer makes of the same tone, held for four seconds, and the level it ends at.
    double renderedDb (const juce::StringArray& settings)
    {
        const auto input = home.getChildFile ("tone.wav"), output = home.getChildFile ("rendered.wav");
        EXPECT_TRUE (writeAudioFile (
            input,
            makeSine (2, 4 * (int) sampleRate, toneHz, juce::Decibels::decibelsToGain (toneDb), sampleRate),
            sampleRate, 32));
        juce::StringArray command{CORVALIS_RENDERER,        "--overwrite",          "--no-loudness", "-o",
                                  output.getFullPathName(), input.getFullPathName()};
        command.addArray (settings);
        const auto run = runProgram (command);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        return peakDb (readAudioFile (output), 0, 3 * (int) sampleRate);
    }

    // A command typed at jalv's console, done once jalv prints the port value it set (which the plug-in
    // reads from its next cycle on).
    ::testing::AssertionResult type (const juce::String& line, const juce::String& printed)
    {
        if (!jalv->writeLine (line))
            return ::testing::AssertionFailure() << "jalv takes no more commands";
        while (const auto answer = jalv->readLine (30000))
            if (answer->contains (printed))
                return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "jalv did not print \"" << printed << "\"";
    }

    // 30 beats a minute, each a 1.9 s tone with 1 % ramps, into the plug-in: it hears a steady tone but for a
    // short pause every two seconds.
    void playTone()
    {
        metronome = std::make_unique<ProgramSession> (
            withJack ({"jack_metro", "-n", "tone", "-b", "30", "-D", "1900", "-a", "1", "-d", "1", "-f",
                       juce::String (toneHz), "-A", juce::String (juce::Decibels::decibelsToGain (toneDb))}));
        ASSERT_TRUE (waitUntil (
            [this] { return runProgram (withJack ({"jack_lsp"})).output.contains ("tone:"); }, 10000))
            << "the metronome did not come up";
        for (const auto* input : {"corvalis:audio_in_1", "corvalis:audio_in_2"})
            ASSERT_EQ (runProgram (withJack ({"jack_connect", "tone:30_bpm", input})).exitCode, 0);
    }

    juce::File home = juce::File::createTempFile ("corvalis-jalv");
    juce::String server = "corvalis-test-" + juce::String (getpid());
    std::unique_ptr<ProgramSession> jackd, metronome, jalv;
};
} // namespace

TEST_F (Jalv, ConsoleCommandsSetEffectAndLoadAPresetAsTheRendererPlaysThem)
{
    startJalv (false);
    playTone();
    FreewheelRecorder recorder (server, {"tone:30_bpm", "corvalis:audio_out_1"});
    ASSERT_TRUE (recorder.isConnected()) << "the recorder did not connect";
    const struct
    {
        const char* command;
        const char* printed;
        juce::StringArray settings;
    } steps[] = {
        {"set effect 12", "effect = 12.000000", {"--effect", "12"}},
        {"preset " CORVALIS_LV2_URI ":preset:dialogue-lift",
         "effect = 8.000000",
         {"--preset", "Dialogue Lift"}},
        {"set effect -20", "effect = -20.000000", {"--preset", "Dialogue Lift", "--effect", "-20"}},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.command);
        ASSERT_TRUE (type (step.command, step.printed));
        // Three seconds, the first for the followers to settle after the change.
        const auto recorded = recorder.record (3 * (int) sampleRate);
        ASSERT_TRUE (recorded.has_value()) << "the server did not play three seconds in a minute";
        EXPECT_NEAR (peakDb (*recorded, 0, (int) sampleRate), toneDb, 0.1) << "the tone";
        EXPECT_NEAR (peakDb (*recorded, 1, (int) sampleRate), renderedDb (step.settings), 0.2)
            << "the plug-in's output";
    }
}

namespace
{
struct TopWindow
{
    juce::String id;
    juce::Rectangle<int> bounds;
};

// Where a window is on the screen, by its id; empty when xdotool cannot say.
juce::Rectangle<int> boundsOf (const juce::String& id)
{
    juce::StringPairArray geometry;
    for (const auto& line :
         juce::StringArray::fromLines (onscreen::xdotoolOutput ({"getwindowgeometry", "--shell", id})))
        geometry.set (line.upToFirstOccurrenceOf ("=", false, false),
                      line.fromFirstOccurrenceOf ("=", false, false));
    return {geometry["X"].getIntValue(), geometry["Y"].getIntValue(), geometry["WIDTH"].getIntValue(),
            geometry["HEIGHT"].getIntValue()};
}

// The window with this title, where it is on the screen.
std::optional<TopWindow> windowTitled (const juce::String& title)
{
    const auto id =
        juce::StringArray::fromLines (onscreen::xdotoolOutput ({"search", "--name", "^" + title + "$"}))[0];
    const auto bounds = id.isEmpty() ? juce::Rectangle<int>() : boundsOf (id);
    if (bounds.isEmpty())
        return std::nullopt;
    return TopWindow{id, bounds};
}

// A menu of jalv's is open: a short window of jalv's own is on the screen (it names its every window after
// itself).
bool menuIsOpen()
{
    for (const auto& id : juce::StringArray::fromLines (
             onscreen::xdotoolOutput ({"search", "--onlyvisible", "--name", "^jalv.gtk3$"})))
        if (const auto height = boundsOf (id).getHeight(); height > 0 && height < 200)
            return true;
    return false;
}

// The value jalv saved for a control port, read from the state it wrote.
std::optional<float> savedPortValue (const juce::File& stateFolder, const juce::String& symbol)
{
    const auto turtle = stateFolder.getChildFile ("state.ttl").loadFileAsString();
    const auto port = turtle.indexOf ("lv2:symbol \"" + symbol + "\"");
    const auto value = turtle.indexOf (port, "pset:value");
    if (port < 0 || value < 0)
        return std::nullopt;
    return turtle.substring (value + 10).trimStart().getFloatValue();
}
} // namespace

class JalvGtk : public Jalv
{
protected:
    void SetUp() override
    {
        if (const auto problem = xsession::useDisplay(); problem.isNotEmpty())
            GTEST_SKIP() << "no X server: install xvfb (" << problem << ")";
        Jalv::SetUp();
    }

    // jalv's own record of its port values: File, Save, and a folder's path typed into its dialog.
    std::optional<float> savedTonePort (const juce::String& folderName)
    {
        const auto folder = home.getChildFile (folderName);
        EXPECT_TRUE (onscreen::clickAt (window.getPosition() + fileMenu));
        // Keys typed before the menu is up would go to the editor, which has the focus after a click.
        EXPECT_TRUE (waitUntil ([] { return menuIsOpen(); }, 10000)) << "the File menu did not open";
        EXPECT_TRUE (onscreen::typeKeys ({"Down", "Return"})) << "Save, the first item";
        std::optional<TopWindow> dialog;
        EXPECT_TRUE (waitUntil ([&] { return (dialog = windowTitled ("Save State")).has_value(); }, 10000))
            << "no dialog to save in";
        if (!dialog)
            return std::nullopt;
        onscreen::xdotoolOutput ({"windowfocus", "--sync", dialog->id});
        onscreen::xdotoolOutput ({"type", "--delay", "10", folder.getFullPathName()});
        // The name field's completion sometimes takes the first Return for itself.
        for (int attempt = 0; attempt < 5 && windowTitled ("Save State").has_value(); ++attempt)
        {
            if (attempt > 0)
                std::cout << "the save dialog is still open: Return again\n";
            onscreen::typeKeys ({"Return"});
            waitUntil ([] { return !windowTitled ("Save State").has_value(); }, 1000);
        }
        EXPECT_TRUE (waitUntil ([&] { return savedPortValue (folder, "tone").has_value(); }, 10000))
            << "jalv saved no state in " << folder.getFullPathName();
        return savedPortValue (folder, "tone");
    }

    juce::Image shotOfPlugin() const
    {
        return xsession::captureScreen (window.withTrimmedTop (menuHeight).withSize (720, 600));
    }

    // Clicks a point of the plug-in until the screen shows what the click does, and keeps the last
    // screenshot as an artefact. Once in a run under load a click right after jalv's save dialog closed
    // went nowhere (likely the toolkit still holding the pointer): it is made again (said so) up to twice.
    template <typename Shows>
    ::testing::AssertionResult clickUntil (juce::Point<int> inPlugin, Shows shows,
                                           const juce::String& artefact)
    {
        juce::Image shot;
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            if (attempt > 0)
                std::cout << "the click at " << inPlugin.toString() << " did not arrive: again\n";
            if (auto clicked =
                    onscreen::clickAt (window.getPosition() + juce::Point<int>{0, menuHeight} + inPlugin);
                !clicked)
                return clicked;
            if (waitUntil (
                    [&]
                    {
                        shot = shotOfPlugin();
                        return shot.isValid() && shows (shot);
                    },
                    5000))
            {
                onscreen::saveArtefact (shot, artefact);
                return ::testing::AssertionSuccess();
            }
        }
        return ::testing::AssertionFailure()
               << "see " << onscreen::saveArtefact (shot, artefact).getFullPathName();
    }

    static constexpr int agreementHeight = 600;
    const juce::Point<int> fileMenu{19, 12};
    juce::Rectangle<int> window;
    int menuHeight = 0;
};

TEST_F (JalvGtk, ShowsTheAgreementThenTheEditorWhoseClickOnSharpReachesTheTonePort)
{
    using namespace onscreen::layout;
    startJalv (true);

    // Without a window manager the window opens at its place with no frame: below jalv's menu bar, the
    // plug-in's agreement panel, which sets the window's size.
    std::optional<TopWindow> top;
    ASSERT_TRUE (waitUntil ([&] { return (top = windowTitled ("Corvalis")).has_value(); }, 10000));
    window = top->bounds;
    menuHeight = window.getHeight() - agreementHeight;
    ASSERT_GT (menuHeight, 0) << "the window is " << window.toString();

    juce::Image shot;
    const auto agreementShown = waitUntil (
        [&]
        {
            shot = shotOfPlugin();
            return shot.isValid() && onscreen::showsColour (shot, agreementTextBox.getCentre(), field);
        },
        10000);
    const auto agreement = onscreen::saveArtefact (shot, "jalv-agreement.png");
    ASSERT_TRUE (agreementShown) << "see " << agreement.getFullPathName();
    EXPECT_GT (onscreen::inkIn (shot, agreementTextBox.reduced (4), field).pixels, 1000)
        << "the agreement's text";

    ASSERT_TRUE (clickUntil (
        acceptButton.getCentre(),
        [] (const juce::Image& editor)
        {
            return onscreen::showsColour (editor, emptySpot, background) &&
                   onscreen::showsColour (editor, segmentFill (natural), accent);
        },
        "jalv-editor.png"))
        << "the editor after I Accept";

    EXPECT_EQ (savedTonePort ("before"), 3.0f) << "Natural, the default";

    EXPECT_TRUE (clickUntil (
        toneButton (sharp).getCentre(),
        [] (const juce::Image& editor)
        { return onscreen::showsColour (editor, segmentFill (sharp), accent); },
        "jalv-editor-after-click.png"))
        << "Sharp lit";
    EXPECT_EQ (savedTonePort ("after"), 6.0f) << "Sharp, as the host holds the Tone port";
}
