#pragma once

// Running Windows programs in the Wine tests' headless prefix: the probe, and the packages' installer and
// uninstaller.
#include "../support/ProgramRun.h"

#include <cstdio>

// The release bundle: the Windows module beside the Linux ones.
inline juce::File releaseBundle()
{
    return juce::File (CORVALIS_RELEASE_VST3);
}

// A JSON list of the probe's answer as strings.
inline juce::StringArray stringsOf (const juce::var& list)
{
    juce::StringArray result;
    if (const auto* items = list.getArray())
        for (const auto& item : *items)
            result.add (item.toString());
    return result;
}

// Wine maps the whole Unix file system to drive Z:.
inline juce::String windowsPath (const juce::File& file)
{
    return "Z:" + file.getFullPathName().replaceCharacter ('/', '\\');
}

// Where a path on the prefix's drive C: lies in the Unix file system.
inline juce::File onDriveC (const juce::String& path)
{
    return juce::File (CORVALIS_WINE_PREFIX "/drive_c").getChildFile (path.replaceCharacter ('\\', '/'));
}

// A Windows program run takes seconds; one still running after this has hung.
constexpr int wineLimitMs = 120000;

inline ProgramRun runWine (const juce::StringArray& program, int streams = juce::ChildProcess::wantStdOut)
{
    juce::StringArray command{
        "/usr/bin/env",   "WINEPREFIX=" CORVALIS_WINE_PREFIX, "HOME=" CORVALIS_WINE_HOME,
        "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml=", CORVALIS_WINE};
    command.addArray (program);
    return runProgram (command, streams, wineLimitMs);
}

struct ProbeRun : ProgramRun
{
    juce::var report;
};

// The probe prints its report as JSON on standard output alone. Wine itself once failed to start it
// (exit code 1, nothing printed) on a freshly made prefix; such a start is tried once more.
inline ProbeRun runProbe (const juce::StringArray& arguments)
{
    juce::StringArray program{CORVALIS_WINE_PROBE};
    program.addArray (arguments);

    auto run = runWine (program);
    if (run.exitCode != 0 && run.output.isEmpty())
    {
        std::printf ("Wine did not start the probe (exit code %d); starting it again\n", run.exitCode);
        run = runWine (program);
    }
    return {run, juce::JSON::parse (run.output)};
}
