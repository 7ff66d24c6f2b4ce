// The shipped PipeWire configuration (corvalis-microphone.conf) on a real PipeWire daemon, WirePlumber and
// session bus of the test's own: a private runtime folder and home, no sound card, and a null sink in the
// microphone's place. The configuration is installed as the user's own (pipewire.conf.d), pinned to that
// "microphone" as docs/live-microphone.md tells a user to pin one, and PipeWire finds the built LV2 through
// LV2_PATH. The demo signal is played into the null sink, the virtual source is recorded, and the
// recording must be, sample for sample, what the renderer makes of the signal with the preset the
// configuration names; a setting sent with pw-cli while it plays must be heard from one block on. As
// shipped (not pinned), the chain records the default microphone, and not its own output even when that
// is made the default source.
//
// How strict, and why it can be: the graph runs at a fixed quantum of 4096 frames and the renderer is
// driven in blocks of that size, every stream is 32-bit float at 48 kHz in two channels (no conversion,
// resampling, mixing or dither), so nothing but the plug-in touches the samples and the comparison is
// exact (no difference at all). The renderer's default block of 512 differs from 4096-frame blocks by up
// to 6e-6 (the float rounding of work done per block), so the blocks are matched rather than the
// comparison loosened. The alignment of the recording is found by correlation; the last two quanta of
// each stream are left out, since the player's last partial quantum does not reach the sink.
#include <gtest/gtest.h>

#include "../support/AudioFiles.h"
#include "../support/ProgramRun.h"
#include "../support/ProgramSession.h"
#include "../support/WaitUntil.h"
#include "DemoSignal.h"

#include <cmath>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>

#include <sys/stat.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int quantum = 4096;
constexpr int attempts = 3;

// The frame of the recording at which the reference starts: where a window of the reference, the
// loudest of its first two seconds, correlates best with the recording (channel 0, normalised by the
// recording's energy under the window).
int alignment (const juce::AudioBuffer<float>& recording, const juce::AudioBuffer<float>& reference)
{
    constexpr int window = 2048;
    const auto* ref = reference.getReadPointer (0);
    int start = 0;
    double loudest = -1.0;
    for (int at = 0; at + window <= juce::jmin (reference.getNumSamples(), 2 * (int) sampleRate);
         at += window)
        if (const auto energy = (double) reference.getRMSLevel (0, at, window); energy > loudest)
            loudest = energy, start = at;

    const auto* rec = recording.getReadPointer (0);
    int best = -1;
    double bestScore = 0.0;
    for (int lag = 0; lag + reference.getNumSamples() <= recording.getNumSamples(); ++lag)
    {
        double product = 0.0, energy = 0.0;
        for (int i = 0; i < window; ++i)
        {
            const double r = rec[lag + start + i];
            product += r * ref[start + i];
            energy += r * r;
        }
        if (energy > 0.0 && product / std::sqrt (energy) > bestScore)
            bestScore = product / std::sqrt (energy), best = lag;
    }
    return best;
}

// The first frame in [from, frames) at which the recording, from `offset` on, is not the reference bit
// for bit; frames if there is none (from if the recording is too short to tell).
int firstDifference (const juce::AudioBuffer<float>& recording, int offset,
                     const juce::AudioBuffer<float>& reference, int from, int frames)
{
    if (recording.getNumChannels() < 2 || reference.getNumChannels() < 2 || offset < 0 ||
        recording.getNumSamples() < offset + frames || reference.getNumSamples() < frames)
        return from;
    for (int frame = from; frame < frames; ++frame)
        for (int channel = 0; channel < 2; ++channel)
            if (recording.getSample (channel, offset + frame) != reference.getSample (channel, frame))
                return frame;
    return frames;
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from,
                         int frames)
{
    auto largest = 0.0f;
    for (int channel = 0; channel < 2; ++channel)
        for (int frame = from; frame < frames; ++frame)
            largest =
                juce::jmax (largest, std::abs (a.getSample (channel, frame) - b.getSample (channel, frame)));
    return largest;
}

struct Recording
{
    juce::AudioBuffer<float> heard;  // the null sink's monitor: what the chain was given
    juce::AudioBuffer<float> output; // the virtual source
};

class LiveMicrophone : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (runtime.createDirectory() && home.getChildFile (".config").createDirectory());
        // As a login's runtime folder is: the user's alone.
        ASSERT_EQ (chmod (runtime.getFullPathName().toRawUTF8(), 0700), 0);

        // In a root without systemd WirePlumber 0.4.13 was reported to exit right after it starts unless
        // its Bluetooth monitor is off, which no test needs: off in 0.4's Lua settings and in 0.5's.
        ASSERT_TRUE (
            write ("wireplumber/bluetooth.lua.d/90-corvalis-test.lua", "bluez_monitor.enabled = false\n"));
        ASSERT_TRUE (write ("wireplumber/wireplumber.conf.d/90-corvalis-test.conf",
                            "wireplumber.profiles = { main = { monitor.bluez = disabled } }\n"));

        shipped = juce::File (CORVALIS_FACTORY_PRESETS)
                      .getChildFile ("pipewire/corvalis-microphone.conf")
                      .loadFileAsString();
        preset = shipped.fromFirstOccurrenceOf ("factory preset\n# \"", false, false)
                     .upToFirstOccurrenceOf ("\"", false, false);
        ASSERT_TRUE (preset.isNotEmpty()) << shipped;

        ASSERT_TRUE (writeAudioFile (signalFile, makeDemoSignal (sampleRate, 10.0), sampleRate, 32));
        signal = readAudioFile (signalFile);
    }

    // The bus, PipeWire and WirePlumber, with the test's clock (one fixed quantum, which the renderer's
    // blocks match) and its microphone, and the shipped file as a user installs it: pinned, as the page
    // tells a user to pin a microphone, to a null sink (heard through its monitor, which
    // stream.capture.sink picks); or as shipped, with a virtual source for the default microphone.
    void startSession (bool pinned)
    {
        ASSERT_TRUE (write ("pipewire/pipewire.conf.d/10-corvalis-test.conf",
                            juce::String (R"(context.properties = {
    default.clock.rate = 48000
    default.clock.allowed-rates = [ 48000 ]
    default.clock.quantum = @QUANTUM@
    default.clock.min-quantum = @QUANTUM@
    default.clock.max-quantum = @QUANTUM@
    module.x11.bell = false
}
context.objects = [
    { factory = adapter
        args = {
            factory.name = support.null-audio-sink
            node.name = test_microphone
            media.class = @CLASS@
            audio.position = [ FL FR ]
        }
    }
]
)")
                                .replace ("@QUANTUM@", juce::String (quantum))
                                .replace ("@CLASS@", pinned ? "Audio/Sink" : "Audio/Source/Virtual")));
        ASSERT_EQ (countOf (shipped, "capture.props = {"), 1) << shipped;
        ASSERT_TRUE (write ("pipewire/pipewire.conf.d/corvalis-microphone.conf",
                            pinned ? shipped.replace ("capture.props = {",
                                                      "capture.props = {\n"
                                                      "                target.object = \"test_microphone\"\n"
                                                      "                stream.capture.sink = true")
                                   : shipped));

        bus = std::make_unique<ProgramSession> (
            withSession ({"dbus-daemon", "--session", "--nofork", "--nopidfile",
                          "--address=unix:path=" + runtime.getChildFile ("bus").getFullPathName()}));
        ASSERT_TRUE (waitUntil ([this] { return runtime.getChildFile ("bus").exists(); }, 20000))
            << "the session bus did not start";
        pipewire = std::make_unique<ProgramSession> (withSession ({"pipewire"}));
        ASSERT_TRUE (waitUntil (
            [this] {
                return pwCli ({"info", "0"}).exitCode == 0;
            },
            20000))
            << "PipeWire did not start";
        wireplumber = std::make_unique<ProgramSession> (withSession ({"wireplumber"}));
        const auto microphone = pinned ? "test_microphone:monitor_FR" : "test_microphone:capture_FR";
        ASSERT_TRUE (
            waitUntil ([&] { return linked (microphone, "corvalis_microphone.capture:input_FR"); }, 30000))
            << "WirePlumber did not link the microphone to the chain\n"
            << runProgram (withSession ({"pw-link", "-l"})).output;
    }

    void TearDown() override
    {
        for (auto* program : {&wireplumber, &pipewire, &bus})
            if (*program != nullptr)
                (*program)->terminate (10000);
        root.deleteRecursively();
    }

    static int countOf (const juce::String& text, const juce::String& part)
    {
        int count = 0;
        for (auto at = text.indexOf (part); at >= 0; at = text.indexOf (at + 1, part))
            ++count;
        return count;
    }

    bool write (const juce::String& configuration, const juce::String& text) const
    {
        const auto file = home.getChildFile (".config").getChildFile (configuration);
        return file.getParentDirectory().createDirectory() && file.replaceWithText (text);
    }

    // A command in the test's session: its runtime folder, home, bus and LV2 path, and no display.
    juce::StringArray withSession (const juce::StringArray& command) const
    {
        juce::StringArray line{
            "/usr/bin/env",
            "-u",
            "DISPLAY",
            "-u",
            "WAYLAND_DISPLAY",
            "-u",
            "PIPEWIRE_REMOTE",
            "-u",
            "PIPEWIRE_RUNTIME_DIR",
            "-u",
            "PIPEWIRE_CONFIG_DIR",
            "-u",
            "XDG_CONFIG_DIRS",
            "XDG_RUNTIME_DIR=" + runtime.getFullPathName(),
            "HOME=" + home.getFullPathName(),
            "XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName(),
            "XDG_STATE_HOME=" + home.getChildFile (".local/state").getFullPathName(),
            "XDG_DATA_HOME=" + home.getChildFile (".local/share").getFullPathName(),
            "DBUS_SESSION_BUS_ADDRESS=unix:path=" + runtime.getChildFile ("bus").getFullPathName(),
            "LV2_PATH=" + juce::File (CORVALIS_BUILT_LV2).getParentDirectory().getFullPathName()};
        line.addArray (command);
        return line;
    }

    ProgramRun pwCli (const juce::StringArray& arguments) const
    {
        juce::StringArray command{"pw-cli"};
        command.addArray (arguments);
        return runProgram (withSession (command),
                           juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr, 30000);
    }

    // Whether pw-link lists a link from the output port to the input port: each port on a line, then its
    // links indented, "|-> " for those to inputs.
    bool linked (const juce::String& output, const juce::String& input) const
    {
        juce::String port;
        for (const auto& line : juce::StringArray::fromLines (
                 runProgram (withSession ({"pw-link", "-l"}), juce::ChildProcess::wantStdOut, 30000).output))
        {
            if (!line.startsWith (" "))
                port = line;
            else if (port == output && line.trim() == "|-> " + input)
                return true;
        }
        return false;
    }

    // The signal played into the microphone, while the null sink's monitor and the virtual source are
    // recorded; `whilePlaying` runs a few seconds into the signal.
    std::optional<Recording> play (const std::function<void()>& whilePlaying)
    {
        if (plays++ > 0 && againAfter)
            againAfter();
        const auto heardFile = root.getChildFile ("heard.wav");
        heardFile.deleteFile();
        outputFile.deleteFile();
        const auto recorder = [this] (const juce::String& name, const juce::String& target, bool sinkMonitor,
                                      const juce::File& file)
        {
            return std::make_unique<ProgramSession> (withSession (
                {"pw-record", "--target", target, "-P",
                 "{ node.name = " + name + (sinkMonitor ? " stream.capture.sink = true" : "") + " }",
                 "--format", "f32", "--rate", "48000", "--channels", "2", file.getFullPathName()}));
        };
        auto heard = recorder ("corvalis-test-heard", "test_microphone", true, heardFile);
        auto output = recorder ("corvalis-test-output", "corvalis_microphone", false, outputFile);
        const auto ready = waitUntil (
            [this]
            {
                return linked ("test_microphone:monitor_FR", "corvalis-test-heard:input_FR") &&
                       linked ("corvalis_microphone:capture_FR", "corvalis-test-output:input_FR");
            },
            30000);
        EXPECT_TRUE (ready) << "the recorders were not linked\n"
                            << runProgram (withSession ({"pw-link", "-l"})).output;
        if (!ready)
            return std::nullopt;

        ProgramSession player (
            withSession ({"pw-play", "--target", "test_microphone", signalFile.getFullPathName()}));
        juce::Thread::sleep (4000);
        whilePlaying();
        const auto played = player.finish (120000);
        EXPECT_EQ (played, 0) << "pw-play";
        // Two quanta more of the virtual source, so that the signal's end is in the recording.
        const auto size = outputFile.getSize();
        waitUntil ([&] { return outputFile.getSize() >= size + 2 * quantum * 8; }, 30000);
        output->terminate (10000);
        heard->terminate (10000);
        if (played != 0)
            return std::nullopt;
        return Recording{readAudioFile (heardFile), readAudioFile (outputFile)};
    }

    // Whether the chain was given the whole signal; false (with the reason printed) when PipeWire lost
    // some of it on the way, which is outside the plug-in and worth another try.
    bool heardWhole (const Recording& recording) const
    {
        const auto frames = signal.getNumSamples() - 2 * quantum;
        const auto at = alignment (recording.heard, signal);
        if (at >= 0 && firstDifference (recording.heard, at, signal, 0, frames) == frames)
            return true;
        std::cout << "PipeWire did not give the chain the whole signal (its monitor differs from the file); "
                     "playing it again\n";
        return false;
    }

    // What the renderer makes of the signal with the preset (and the options after it), in the graph's
    // blocks.
    juce::AudioBuffer<float> rendered (const juce::StringArray& options)
    {
        const auto file = root.getChildFile ("rendered.wav");
        juce::StringArray command{CORVALIS_RENDERER,
                                  "--overwrite",
                                  "--no-loudness",
                                  "--block",
                                  juce::String (quantum),
                                  "--preset",
                                  preset,
                                  "-o",
                                  file.getFullPathName(),
                                  signalFile.getFullPathName()};
        command.addArray (options);
        const auto run = runProgram (command);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        return readAudioFile (file);
    }

    // The signal played, again where PipeWire lost part of it on the way to the chain.
    std::optional<Recording> playWhole (const std::function<void()>& whilePlaying)
    {
        for (int attempt = 1; attempt <= attempts; ++attempt)
        {
            auto recording = play (whilePlaying);
            if (!recording)
                return std::nullopt;
            if (heardWhole (*recording))
                return recording;
        }
        ADD_FAILURE() << "PipeWire lost part of the signal in each of " << attempts << " plays";
        return std::nullopt;
    }

    juce::File root = juce::File::createTempFile ("corvalis-pipewire");
    juce::File runtime = root.getChildFile ("runtime"), home = root.getChildFile ("home");
    juce::File signalFile = root.getChildFile ("signal.wav"), outputFile = root.getChildFile ("output.wav");
    // What a play after the first needs first (a setting an earlier one changed put back).
    std::function<void()> againAfter;
    int plays = 0;
    juce::AudioBuffer<float> signal;
    juce::String shipped, preset;
    std::unique_ptr<ProgramSession> bus, pipewire, wireplumber;
};
} // namespace

TEST_F (LiveMicrophone, VirtualSourceIsTheRenderersOutputWithThePresetAndThePlugInOpensNoDisplay)
{
    ASSERT_NO_FATAL_FAILURE (startSession (true));
    juce::String maps;
    const auto recording = playWhole (
        [this, &maps] {
            maps = juce::File ("/proc/" + juce::String (pipewire->processId()) + "/maps").loadFileAsString();
        });
    ASSERT_TRUE (recording.has_value());

    const auto reference = rendered ({});
    const auto frames = reference.getNumSamples() - 2 * quantum;
    const auto at = alignment (recording->output, reference);
    ASSERT_GE (at, 0) << "the virtual source holds nothing like the renderer's output";
    const auto differs = firstDifference (recording->output, at, reference, 0, frames);
    EXPECT_EQ (differs, frames) << "the virtual source differs from the renderer's output (" << preset
                                << ") from frame " << differs << " of " << frames;
    EXPECT_GT (largestDifference (reference, signal, 0, frames), 1e-2f) << "the preset changes the signal";

    // While it played, the daemon had the plug-in loaded, and no X11 library: the plug-in opened no
    // display (JUCE loads Xlib only to open one).
    juce::StringArray loaded;
    for (const auto& line : juce::StringArray::fromLines (maps))
        if (line.contains (".so"))
            loaded.addIfNotAlreadyThere (line.fromFirstOccurrenceOf ("/", true, false));
    EXPECT_TRUE (maps.contains ("/libCorvalis.so")) << loaded.joinIntoString ("\n");
    EXPECT_FALSE (maps.contains ("libX11")) << loaded.joinIntoString ("\n");
}

TEST_F (LiveMicrophone, SettingSentWithPwCliIsHeardFromTheNextBlockOn)
{
    ASSERT_NO_FATAL_FAILURE (startSession (true));
    const auto setEffect = [this] (const juce::String& value)
    {
        return pwCli ({"set-param", "corvalis_microphone.capture", "Props",
                       "{ params = [ \"corvalis:effect\" " + value + " ] }"});
    };
    // A play after the first starts from the configuration's Effect again.
    const auto configured = shipped.fromFirstOccurrenceOf ("\"effect\" = ", false, false)
                                .upToFirstOccurrenceOf ("\n", false, false);
    ASSERT_TRUE (configured.containsOnly ("-.0123456789") && configured.isNotEmpty()) << shipped;
    againAfter = [&] { EXPECT_EQ (setEffect (configured).exitCode, 0); };

    const auto before = rendered ({}), after = rendered ({"--effect", "-20"});
    const auto frames = before.getNumSamples() - 2 * quantum;
    std::optional<Recording> recording;
    int at = -1;
    for (int attempt = 1;; ++attempt)
    {
        ProgramRun sent;
        juce::int64 recordedWhenSent = 0;
        recording = playWhole (
            [&]
            {
                recordedWhenSent = outputFile.getSize() / 8;
                sent = setEffect ("-20.0");
            });
        ASSERT_TRUE (recording.has_value());
        ASSERT_EQ (sent.exitCode, 0) << sent.output;
        at = alignment (recording->output, before);
        ASSERT_GE (at, 0) << "the virtual source holds nothing like the renderer's output";

        // Sent four seconds into a ten-second signal; a busy machine can put it outside, which is no
        // fault of the plug-in's.
        const auto sentAt = recordedWhenSent - at;
        if (sentAt >= quantum && sentAt < frames - 4 * quantum)
            break;
        ASSERT_LT (attempt, attempts)
            << "the setting reached PipeWire outside the signal in each of " << attempts << " plays";
        std::cout << "the setting was sent about frame " << sentAt << " of the signal's " << frames
                  << ", outside it; playing it again\n";
    }

    // Up to one block it is the preset, bit for bit; from that block on the preset with Effect -20 (the
    // followers track the input alone, so the new setting's output is the renderer's from its start).
    const auto changed = firstDifference (recording->output, at, before, 0, frames);
    ASSERT_LT (changed, frames) << "the setting sent while it played was never heard";
    EXPECT_GT (changed, 0) << "the virtual source differs from the preset's output from its start";
    EXPECT_EQ (changed % quantum, 0) << "the change was heard from frame " << changed << ", inside a block";
    const auto differs = firstDifference (recording->output, at, after, changed, frames);
    EXPECT_EQ (differs, frames) << "from frame " << changed
                                << " on, the virtual source differs from the renderer's "
                                << "output with Effect -20 at frame " << differs;
    EXPECT_GT (largestDifference (before, after, changed, frames), 1e-3f) << "Effect -20 changes the output";
}

TEST_F (LiveMicrophone, AsShippedItRecordsTheMicrophoneEvenWhenItIsTheDefaultSource)
{
    ASSERT_NO_FATAL_FAILURE (startSession (false));
    const auto info = pwCli ({"info", "corvalis_microphone"});
    const auto id = info.output.fromFirstOccurrenceOf ("id: ", false, false).getIntValue();
    ASSERT_GT (id, 0) << info.output;
    ASSERT_EQ (runProgram (withSession ({"wpctl", "set-default", juce::String (id)})).exitCode, 0);

    // A program that records the default source, now the virtual one.
    ProgramSession recorder (withSession ({"pw-record", "-P", "{ node.name = corvalis-test-output }",
                                           "--format", "f32", outputFile.getFullPathName()}));
    ASSERT_TRUE (waitUntil (
        [this] { return linked ("corvalis_microphone:capture_FR", "corvalis-test-output:input_FR"); }, 30000))
        << runProgram (withSession ({"pw-link", "-l"})).output;
    EXPECT_TRUE (linked ("test_microphone:capture_FR", "corvalis_microphone.capture:input_FR"));
    EXPECT_FALSE (linked ("corvalis_microphone:capture_FR", "corvalis_microphone.capture:input_FR"))
        << "the chain records its own output";
    recorder.terminate (10000);
}
