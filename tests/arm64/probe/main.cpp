// corvalis-arm64-probe: an aarch64 host for the arm64 tests, run under qemu. It loads the aarch64 VST3 or
// LV2 and prints what it did as one JSON object; the tests on the x86-64 side hold the expectations.
//
//   corvalis-arm64-probe render vst3|lv2 BUNDLE INPUT.wav OUTPUT.wav [options]   (see RenderCommand.h)
//   corvalis-arm64-probe table vst3|lv2 BUNDLE RATE INPUT.wav ROWS.txt FOLDER
//
// A table renders the input once for each line of ROWS.txt (NAME=VALUE pairs, space-separated), each
// through a fresh plug-in, to FOLDER/row-<line>.wav; one process saves qemu's start-up for every row.
#include "RenderCommand.h"

#include <cstdio>

namespace
{
crosshost::Loader loaderFor (const juce::String& format, const juce::File& bundle)
{
    if (format == "lv2")
        return [bundle] (double rate)
        { return hosting::loadLv2 (bundle, CORVALIS_LV2_URI, rate, crosshost::blockSize); };
    return [bundle] (double rate) { return hosting::loadVst3 (bundle, rate, crosshost::blockSize); };
}

juce::var table (const crosshost::Loader& load, const juce::StringArray& args, juce::String& error)
{
    if (args.size() != 4)
    {
        error = "table needs RATE INPUT.wav ROWS.txt FOLDER";
        return {};
    }

    juce::StringArray rows;
    juce::File (args[2]).readLines (rows);
    rows.removeEmptyStrings();
    const juce::File folder (args[3]);

    for (int row = 0; row < rows.size(); ++row)
    {
        crosshost::Settings settings;
        settings.rate = args[0].getDoubleValue();
        for (const auto& pair : juce::StringArray::fromTokens (rows[row], " ", ""))
            settings.parameters.push_back (crosshost::namedValue (pair));

        const auto output = folder.getChildFile ("row-" + juce::String (row) + ".wav");
        if (crosshost::renderFile (load, settings, juce::File (args[1]), output, {}, error).isVoid())
            return {};
    }

    auto report = crosshost::newObject();
    crosshost::put (report, "rows", rows.size());
    return report;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args.size() < 3 || !(args[1] == "vst3" || args[1] == "lv2"))
    {
        std::fprintf (stderr, "usage: corvalis-arm64-probe render|table vst3|lv2 BUNDLE ...\n");
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const auto command = args[0];
    const auto load = loaderFor (args[1], juce::File (args[2]));
    args.removeRange (0, 3);

    juce::String error;
    juce::var report;
    if (command == "render")
        report = crosshost::renderCommand (load, args, error);
    else if (command == "table")
        report = table (load, args, error);
    else
        error = "unknown command " + command;

    return crosshost::finish ("corvalis-arm64-probe", report, error);
}
