#pragma once

// Running a program as a user or a script does, for tests that drive built tools and other hosts.
#include <juce_core/juce_core.h>

#include <atomic>
#include <thread>

struct ProgramRun
{
    int exitCode = -1;
    bool timedOut = false;
    juce::String output;
};

// Runs the command to its end and keeps what it printed on the chosen streams. A program still running
// at the time limit is killed (which also ends the read of its output) and reported as timed out.
inline ProgramRun runProgram (const juce::StringArray& command,
                              int streams = juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr,
                              int timeoutMs = 300000)
{
    ProgramRun run;
    juce::ChildProcess process;
    if (!process.start (command, streams))
        return run;

    juce::WaitableEvent finished;
    std::atomic<bool> killed{false};
    std::thread watchdog (
        [&]
        {
            if (!finished.wait (timeoutMs))
            {
                killed = true;
                process.kill();
            }
        });

    run.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (timeoutMs);
    finished.signal();
    watchdog.join();

    run.timedOut = killed;
    run.exitCode = killed ? -1 : (int) process.getExitCode();
    return run;
}
