// corvalis-render as batches are spread over machines and stopped: shards of one batch, their reports
// merged, a batch interrupted and run again, and rendering without measuring.
#include "RendererRun.h"

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace
{
// A report's JSON without what differs between runs of the same batch: its timings, its shard and where
// its outputs went (below `outputs`).
juce::String comparable (const juce::File& report, const juce::File& outputs)
{
    auto json = readJson (report);
    auto* summary = json["summary"].getDynamicObject();
    summary->removeProperty ("wallSeconds");
    summary->removeProperty ("timesRealTime");
    json.getDynamicObject()->removeProperty ("shard");
    return juce::JSON::toString (json).replace (outputs.getFullPathName(), "<outputs>");
}

class RendererShards : public Renderer
{
protected:
    // A tree of ten short files: five in a/, two in b/, two in b/deep/ and one at the top, each different.
    void SetUp() override
    {
        Renderer::SetUp();
        const char* const names[] = {"a/1.wav", "a/2.wav", "a/3.wav",      "a/4.wav",      "a/5.wav",
                                     "b/1.wav", "b/2.wav", "b/deep/1.wav", "b/deep/2.wav", "top.wav"};
        double frequency = 200.0;
        for (const auto* name : names)
        {
            auto audio = makeTone (2, 4800, frequency, -40.0, 48000.0);
            audio.applyGainRamp (0, 4800, 0.2f, 1.0f);
            writeAudio (file ("in").getChildFile (name), audio, 48000.0);
            frequency *= 1.4;
        }
    }

    ProgramRun render (const juce::String& outputs, const juce::StringArray& extra = {})
    {
        juce::StringArray arguments{
            file ("in").getFullPathName(),    "--recursive", "--effect", "9", "--output-dir",
            file (outputs).getFullPathName(), "--jobs",      "2"};
        arguments.addArray (extra);
        return runRenderer (arguments);
    }

    static constexpr int numFiles = 10;
};
} // namespace

// N runs of --shard K/N render each file of the batch once, byte for byte as the whole batch; the reports
// name their shards and merge into the whole batch's report.
TEST_F (RendererShards, ShardsTogetherRenderTheBatchOnceAndMergeIntoItsReport)
{
    ASSERT_EQ (render ("whole", {"--report", file ("whole.json").getFullPathName()}).exitCode, 0);
    ASSERT_EQ (relativeFilesIn (file ("whole")).size(), numFiles);

    for (const auto count : {1, 2, 3, 7})
    {
        const auto outputs = "shards-of-" + juce::String (count);
        juce::Array<juce::File> reports;
        juce::StringArray rendered;
        for (int index = 1; index <= count; ++index)
        {
            const auto shard = juce::String (index) + "/" + juce::String (count);
            reports.add (file (outputs + "-" + juce::String (index) + ".json"));
            const auto run =
                render (outputs, {"--shard", shard, "--report", reports.getLast().getFullPathName()});
            ASSERT_EQ (run.exitCode, 0) << shard << ": " << run.output;

            const auto report = readJson (reports.getLast());
            EXPECT_EQ ((int) report["shard"]["index"], index);
            EXPECT_EQ ((int) report["shard"]["count"], count);
            for (const auto& entry : *report["files"].getArray())
                rendered.add (entry["input"].toString());
        }

        // No file twice, every file once, the same bytes.
        rendered.sort (false);
        auto distinct = rendered;
        distinct.removeDuplicates (false);
        EXPECT_EQ (rendered, distinct) << count << " shards";
        EXPECT_EQ (rendered.size(), numFiles) << count << " shards";
        ASSERT_EQ (relativeFilesIn (file (outputs)), relativeFilesIn (file ("whole"))) << count << " shards";
        for (const auto& name : relativeFilesIn (file ("whole")))
            EXPECT_EQ (contentsOf (file (outputs).getChildFile (name)),
                       contentsOf (file ("whole").getChildFile (name)))
                << name << ", " << count << " shards";

        juce::StringArray merge{"--merge-reports", file (outputs + ".json").getFullPathName()};
        for (const auto& report : reports)
            merge.add (report.getFullPathName());
        const auto merged = runRenderer (merge);
        ASSERT_EQ (merged.exitCode, 0) << merged.output;
        EXPECT_EQ (comparable (file (outputs + ".json"), file (outputs)),
                   comparable (file ("whole.json"), file ("whole")))
            << count << " shards";
    }
}

TEST_F (RendererShards, RefusesABadShardAndReportsThatDoNotBelongTogether)
{
    for (const auto* shard : {"0/3", "4/3", "x/y", "3"})
    {
        const auto run = render ("never", {"--shard", shard});
        EXPECT_EQ (run.exitCode, 2) << shard;
        ASSERT_EQ (errorLines (run).size(), 1) << shard << ": " << run.output;
        EXPECT_TRUE (errorLines (run)[0].contains ("--shard must be K/N")) << errorLines (run)[0];
    }
    EXPECT_FALSE (file ("never").exists());

    const auto shardReport =
        [this] (const juce::String& name, const juce::String& shard, const juce::StringArray& extra = {})
    {
        auto arguments = extra;
        arguments.addArray ({"--shard", shard, "--report", file (name).getFullPathName()});
        EXPECT_EQ (render (name + "-outputs", arguments).exitCode, 0) << name;
        return file (name).getFullPathName();
    };
    const auto first = shardReport ("1.json", "1/3"), second = shardReport ("2.json", "2/3"),
               third = shardReport ("3.json", "3/3"),
               warmer = shardReport ("warmer.json", "3/3", {"--tone", "Warm"});

    struct Case
    {
        const char* name;
        juce::StringArray reports;
        const char* expected;
    };
    const Case cases[] = {
        {"other settings", {first, second, warmer}, "has other settings"},
        {"a missing shard", {first, third}, "shard 2/3 is missing"},
        {"a shard twice", {first, second, second, third}, "shard 2/3 is given twice"},
    };
    for (const auto& c : cases)
    {
        juce::StringArray arguments{"--merge-reports", file ("merged.json").getFullPathName()};
        arguments.addArray (c.reports);
        const auto run = runRenderer (arguments);
        EXPECT_EQ (run.exitCode, 1) << c.name;
        ASSERT_EQ (errorLines (run).size(), 1) << c.name << ": " << run.output;
        EXPECT_TRUE (errorLines (run)[0].contains (c.expected)) << c.name << ": " << errorLines (run)[0];
        EXPECT_FALSE (file ("merged.json").exists()) << c.name;
    }
}

// Ctrl+C once the first output is finished: the file being rendered is dropped with its temporary file,
// the report lists what was finished, the exit status says so; the same command then renders the rest,
// every output as an uninterrupted run writes it.
TEST_F (RendererShards, AnInterruptedBatchLeavesNoPartialFileAndFinishesWhenRunAgain)
{
    // Long enough that the batch is still at its second file when the signal comes.
    for (int i = 1; i <= 4; ++i)
        writeAudio (file ("long/" + juce::String (i) + ".wav"),
                    makeTone (2, 48000 * 30, 300.0 * i, -20.0, 48000.0), 48000.0);
    const auto command = [this] (const juce::String& outputs, const juce::String& report)
    {
        return juce::StringArray{CORVALIS_RENDERER, file ("long").getFullPathName(),
                                 "--output-dir",    file (outputs).getFullPathName(),
                                 "--jobs",          "1",
                                 "--report",        file (report).getFullPathName()};
    };

    std::vector<std::string> arguments;
    for (const auto& argument : command ("out", "interrupted.json"))
        arguments.push_back (argument.toStdString());
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back (argument.data());
    argv.push_back (nullptr);
    pid_t pid = 0;
    ASSERT_EQ (posix_spawn (&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);

    for (int wait = 0; wait < 6000 && !file ("out/1.wav").exists(); ++wait)
        juce::Thread::sleep (10);
    ASSERT_TRUE (file ("out/1.wav").exists());
    kill (pid, SIGINT);
    int status = 0;
    ASSERT_EQ (waitpid (pid, &status, 0), pid);
    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 130);

    const auto finished = relativeFilesIn (file ("out"));
    EXPECT_GE (finished.size(), 1);
    EXPECT_LT (finished.size(), 4);
    const auto report = readJson (file ("interrupted.json"));
    EXPECT_TRUE ((bool) report["summary"]["interrupted"]);
    EXPECT_EQ (report["files"].size(), finished.size())
        << "the report lists what was finished, and only that";

    const auto again = runProgram (command ("out", "again.json"), bothStreams, 120000);
    EXPECT_EQ (again.exitCode, 0) << again.output;
    const auto whole = runProgram (command ("whole", "whole.json"), bothStreams, 120000);
    ASSERT_EQ (whole.exitCode, 0) << whole.output;
    ASSERT_EQ (relativeFilesIn (file ("out")), relativeFilesIn (file ("whole")));
    for (const auto& name : relativeFilesIn (file ("whole")))
        EXPECT_EQ (contentsOf (file ("out").getChildFile (name)),
                   contentsOf (file ("whole").getChildFile (name)))
            << name;
}

// Without measuring, the sound is the same; the report says nothing was measured.
TEST_F (RendererShards, WithoutLoudnessTheSoundIsTheSameAndNoLevelsAreReported)
{
    ASSERT_EQ (render ("measured").exitCode, 0);
    ASSERT_EQ (
        render ("unmeasured", {"--no-loudness", "--report", file ("unmeasured.json").getFullPathName()})
            .exitCode,
        0);
    for (const auto& name : relativeFilesIn (file ("measured")))
        EXPECT_EQ (contentsOf (file ("unmeasured").getChildFile (name)),
                   contentsOf (file ("measured").getChildFile (name)))
            << name;

    const auto report = readJson (file ("unmeasured.json"));
    EXPECT_FALSE ((bool) report["settings"]["loudness"]);
    EXPECT_TRUE (report["files"][0]["inputLevels"].isVoid());
    EXPECT_TRUE (report["files"][0]["outputLevels"].isVoid());
}
