#pragma once

// Running a program as a user or a script does, for tests that drive built tools and other hosts.
#include <juce_core/juce_core.h>

struct ProgramRun
{
    int exitCode = -1;
    juce::String output;
};

// Runs the command to its end (or the time limit) and keeps what it printed on the chosen streams.
inline ProgramRun runProgram (const juce::StringArray& command,
                              int streams = juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr,
                              int timeoutMs = 300000)
{
    ProgramRun run;
    juce::ChildProcess process;
    if (!process.start (command, streams))
        return run;
    run.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (timeoutMs);
    run.exitCode = (int) process.getExitCode();
    return run;
}
