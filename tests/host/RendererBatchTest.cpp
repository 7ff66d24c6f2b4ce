// corvalis-render over many files: folders, parallel jobs, existing outputs and damaged inputs.
#include "RendererRun.h"

#include <string_view>

// A folder tree with one undecodable file: the others render into a mirrored tree, the bad one is named
// on its own line, in the summary and in the report, and the exit status says that something failed.
TEST_F (Renderer, RendersAFolderTreeAndNamesTheFileThatFailed)
{
    writeAudio (file ("in/a.wav"), makeTone (2, 9600, 440.0, -30.0, 48000.0), 48000.0);
    writeAudio (file ("in/sub/b.flac"), makeTone (1, 4410, 1000.0, -30.0, 44100.0), 44100.0, 16);
    writeAudio (file ("in/sub/deeper/c.aif"), makeTone (2, 9600, 200.0, -30.0, 96000.0), 96000.0);
    ASSERT_TRUE (file ("in/sub/bad.wav").replaceWithText ("RIFF but not really"));
    ASSERT_TRUE (file ("in/sub/notes.txt").replaceWithText ("not audio, not picked up"));

    const auto shallow =
        runRenderer ({file ("in").getFullPathName(), "--output-dir", file ("top").getFullPathName()});
    ASSERT_EQ (shallow.exitCode, 0) << shallow.output;
    EXPECT_EQ (relativeFilesIn (file ("top")), juce::StringArray{"a.wav"});

    const auto report = file ("report.json");
    const auto run = runRenderer ({file ("in").getFullPathName(), "--recursive", "--output-dir",
                                   file ("out").getFullPathName(), "--report", report.getFullPathName()});
    EXPECT_EQ (run.exitCode, 1) << run.output;
    EXPECT_EQ (relativeFilesIn (file ("out")), (juce::StringArray{"a.wav", "sub/b.wav", "sub/deeper/c.wav"}))
        << "no output, and no temporary file, for the bad one";

    const auto errors = errorLines (run);
    ASSERT_EQ (errors.size(), 1) << run.output;
    EXPECT_TRUE (errors[0].contains ("bad.wav")) << run.output;
    EXPECT_TRUE (run.output.contains ("4 files: 3 rendered, 1 failed (" +
                                      file ("in/sub/bad.wav").getFullPathName() + ")"))
        << run.output;

    // Each output keeps its input's rate and channels.
    const auto flacOut = readAudioFile (file ("out/sub/b.wav"));
    EXPECT_EQ (flacOut.getNumChannels(), 1);
    EXPECT_EQ (flacOut.getNumSamples(), 4410);

    const auto json = readJson (report);
    const auto* files = json["files"].getArray();
    ASSERT_NE (files, nullptr) << report.loadFileAsString();
    ASSERT_EQ (files->size(), 4);
    juce::StringArray statuses;
    for (const auto& entry : *files)
        statuses.add (juce::File (entry["input"].toString()).getFileName() + " " +
                      entry["status"].toString());
    EXPECT_EQ (statuses,
               (juce::StringArray{"a.wav rendered", "b.flac rendered", "bad.wav failed", "c.aif rendered"}));
    EXPECT_TRUE ((*files)[2]["output"].isVoid());
    EXPECT_EQ ((int) json["summary"]["failed"], 1);
    EXPECT_EQ ((int) json["summary"]["rendered"], 3);
    EXPECT_EQ ((double) (*files)[1]["sampleRate"], 44100.0);
    EXPECT_EQ ((int) (*files)[1]["framesRendered"], 4410);
    EXPECT_EQ (json["settings"]["tone"].toString(), "Natural");
}

// Files of different rates and channel counts, rendered on one, two and three threads: every output is the
// same to the byte, whichever instance played it and in whichever order.
TEST_F (Renderer, ParallelJobsWriteTheSameBytesAsOneJob)
{
    struct Input
    {
        const char* name;
        int channels;
        double rate;
        double frequency;
    };
    const Input inputs[] = {{"a.wav", 2, 48000.0, 60.0},
                            {"b.wav", 1, 44100.0, 3000.0},
                            {"c.wav", 2, 96000.0, 9000.0},
                            {"d.wav", 1, 48000.0, 500.0},
                            {"e.wav", 2, 22050.0, 800.0}};
    for (const auto& input : inputs)
    {
        // A tone that starts loud and falls quiet, so that the followers and the gains move.
        auto audio = makeTone (input.channels, (int) input.rate, input.frequency, -6.0, input.rate);
        audio.applyGainRamp (0, audio.getNumSamples(), 1.0f, 0.01f);
        writeAudio (file ("in").getChildFile (input.name), audio, input.rate);
    }

    for (const auto* jobs : {"1", "2", "3"})
    {
        const auto run = runRenderer ({file ("in").getFullPathName(), "--output-dir",
                                       file (juce::String ("out") + jobs).getFullPathName(), "--jobs", jobs,
                                       "--effect", "14", "--attack", "2", "--block", "300"});
        ASSERT_EQ (run.exitCode, 0) << run.output;
    }

    for (const auto& input : inputs)
    {
        const auto single = contentsOf (file ("out1").getChildFile (input.name));
        ASSERT_GT (single.getSize(), 1000u) << input.name;
        EXPECT_EQ (contentsOf (file ("out2").getChildFile (input.name)), single) << input.name;
        EXPECT_EQ (contentsOf (file ("out3").getChildFile (input.name)), single) << input.name;
    }
}

// An existing output is kept unless --overwrite is given; the input is never its own output, even then.
TEST_F (Renderer, ReplacesAnExistingOutputOnlyWhenAsked)
{
    const auto input = file ("take.wav"), output = file ("take-corvalis.wav");
    writeAudio (input, makeTone (2, 4800, 440.0, -30.0, 48000.0), 48000.0);
    ASSERT_TRUE (output.replaceWithText ("keep me"));

    // Kept, not failed: a batch run again renders only what is missing.
    const auto kept = runRenderer ({input.getFullPathName()});
    EXPECT_EQ (kept.exitCode, 0);
    ASSERT_EQ (errorLines (kept).size(), 1) << kept.output;
    EXPECT_TRUE (errorLines (kept)[0].contains ("exists; give --overwrite")) << kept.output;
    EXPECT_EQ (output.loadFileAsString(), "keep me");

    const auto replaced = runRenderer ({input.getFullPathName(), "--overwrite"});
    ASSERT_EQ (replaced.exitCode, 0) << replaced.output;
    EXPECT_EQ (readAudioFile (output).getNumSamples(), 4800);

    const auto inputBefore = contentsOf (input);
    const auto ontoItself = runRenderer ({folder.getFile().getFullPathName(), "--output-dir",
                                          folder.getFile().getFullPathName(), "--overwrite"});
    EXPECT_EQ (ontoItself.exitCode, 1);
    EXPECT_TRUE (ontoItself.output.contains ("is the input file")) << ontoItself.output;
    EXPECT_EQ (contentsOf (input), inputBefore);
}

// Cut-off copies: a WAV cut inside its audio, a WAV whose header claims 4 GB of audio in 1 KB (a truncated
// copy), a FLAC cut in half. Each renders only the audio present, says on one line how much was there
// against how much was declared, counts as damaged, and never yields more output than there was input.
TEST_F (Renderer, RendersOnlyTheAudioADamagedFileHolds)
{
    constexpr int declared = 48000;
    constexpr int frameBytes = 6; // 24-bit stereo
    const auto tone = makeTone (2, declared, 440.0, -20.0, 48000.0);

    struct Case
    {
        const char* name;
        int framesKept;                // after the header; -1 cuts the file in half
        juce::uint32 claimedDataBytes; // written into the header; 0 keeps the header's own
        juce::int64 expectedDeclared;
    };
    const Case cases[] = {
        {"cut.wav", 1000, 0, declared},
        {"claims-4gb.wav", 150, 0xfffff000u, 0xfffff000LL / frameBytes},
        {"half.flac", -1, 0, declared},
    };

    for (const auto& c : cases)
    {
        const auto input = file (c.name);
        writeAudio (input, tone, 48000.0, 24);
        auto data = contentsOf (input);

        if (c.framesKept < 0)
            data.setSize (data.getSize() / 2);
        else
        {
            const std::string_view bytes ((const char*) data.getData(), data.getSize());
            const auto dataChunk = (int) bytes.find ("data");
            ASSERT_GT (dataChunk, 0);
            data.setSize ((size_t) (dataChunk + 8 + c.framesKept * frameBytes + 3)); // and part of a frame
            if (c.claimedDataBytes > 0)
            {
                const auto riffBytes = c.claimedDataBytes + (juce::uint32) dataChunk;
                data.copyFrom (&riffBytes, 4, 4);
                data.copyFrom (&c.claimedDataBytes, dataChunk + 4, 4);
            }
        }
        ASSERT_TRUE (input.replaceWithData (data.getData(), data.getSize()));

        const auto report = file (juce::String (c.name) + ".json");
        const auto run = runRenderer ({input.getFullPathName(), "--report", report.getFullPathName()});
        EXPECT_EQ (run.exitCode, 1) << c.name << ": " << run.output;

        const auto errors = errorLines (run);
        ASSERT_EQ (errors.size(), 1) << c.name << ": " << run.output;
        EXPECT_TRUE (errors[0].contains ("truncated")) << errors[0];
        EXPECT_TRUE (errors[0].contains (" of " + juce::String (c.expectedDeclared) + " frames present"))
            << errors[0];

        const auto output = input.getSiblingFile (input.getFileNameWithoutExtension() + "-corvalis.wav");
        const auto rendered = readAudioFile (output);
        if (c.framesKept >= 0)
            EXPECT_EQ (rendered.getNumSamples(), c.framesKept) << c.name;
        else
        {
            EXPECT_GT (rendered.getNumSamples(), 0) << c.name;
            EXPECT_LT (rendered.getNumSamples(), declared * 3 / 4) << c.name;
        }
        EXPECT_TRUE (errors[0].contains (juce::String (rendered.getNumSamples()) + " of ")) << errors[0];

        const auto entry = readJson (report)["files"][0];
        EXPECT_EQ (entry["status"].toString(), "damaged") << c.name;
        EXPECT_EQ ((juce::int64) entry["framesRendered"], (juce::int64) rendered.getNumSamples()) << c.name;
    }
}

// A FLAC stream whose header declares two channels while its frames hold one: the frames cannot be read as
// the stream says, so nothing is rendered from them, and the file is reported damaged instead of crashing
// the renderer.
TEST_F (Renderer, StopsAtFlacFramesThatContradictTheStreamHeader)
{
    const auto input = file ("lying.flac");
    writeAudio (input, makeTone (1, 48000, 440.0, -20.0, 48000.0), 48000.0, 16);
    auto data = contentsOf (input);

    // The channel count minus one sits in bits 3..1 of the stream header's byte at offset 20.
    constexpr size_t channelsByte = 20;
    ASSERT_GT (data.getSize(), channelsByte);
    auto* bytes = static_cast<juce::uint8*> (data.getData());
    ASSERT_EQ (bytes[channelsByte] & 0x0e, 0) << "expected a mono stream";
    bytes[channelsByte] |= 1 << 1;
    ASSERT_TRUE (input.replaceWithData (data.getData(), data.getSize()));

    const auto report = file ("lying.json");
    const auto run = runRenderer ({input.getFullPathName(), "--report", report.getFullPathName()});
    EXPECT_EQ (run.exitCode, 1) << run.output;
    const auto errors = errorLines (run);
    ASSERT_EQ (errors.size(), 1) << run.output;
    EXPECT_TRUE (errors[0].contains ("truncated: 0 of 48000 frames present")) << errors[0];
    EXPECT_EQ (readJson (report)["files"][0]["status"].toString(), "damaged");
}
