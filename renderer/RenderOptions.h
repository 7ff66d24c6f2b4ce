#pragma once

#include "FactoryPresets.h"
#include "OutputFormat.h"

#include <juce_core/juce_core.h>

#include <map>
#include <optional>
#include <utility>
#include <vector>

struct RenderOptions
{
    enum class Action
    {
        render,
        showHelp,
        showVersion,
        listTones,
        listPresets,
        mergeReports // the inputs are shard reports; mergedReport receives the whole batch's
    };

    // The K-th (1-based index) of N parts of a batch, for spreading one batch over machines.
    struct Shard
    {
        int index = 1;
        int count = 1;
    };

    Action action = Action::render;

    juce::Array<juce::File> inputs; // files and folders; none: render the built-in demo
    bool recursive = false;
    std::optional<juce::File> output;    // -o: the one output of a single input
    std::optional<juce::File> outputDir; // mirrors the inputs' tree
    bool overwrite = false;
    OutputFormat format;
    int jobs = 1;
    int blockSize = 512;
    bool measureLoudness = true;
    std::optional<Shard> shard;
    std::optional<juce::File> mergedReport;

    juce::File plugin;
    std::optional<juce::File> preset;                      // a .vstpreset
    const product::FactoryPreset* factoryPreset = nullptr; // or one of the factory bank, by name
    std::optional<juce::File> savePreset;
    std::optional<juce::File> report;

    // The controls set on the command line, by the name the plug-in gives them, as typed: their ranges are
    // the hosted plug-in's, so they are checked once it is loaded.
    std::vector<std::pair<juce::String, juce::String>> controls;
};

struct ParsedOptions
{
    std::optional<RenderOptions> options;
    juce::String error; // one line, set when options is empty: the command line is wrong (exit status 2)
};

// Reads the command line; relative paths resolve against the working directory.
ParsedOptions parseRenderOptions (const juce::StringArray& arguments, const juce::File& defaultPlugin,
                                  int numCores);

// The help text; each control's range and default as the hosted plug-in reports them, by control name
// (controlRanges in PluginSettings.h).
juce::String renderUsage (const std::map<juce::String, juce::String>& controlRanges);
