/*
 * Turns a finished batch into a JSON report, a closing summary and a line per file. reportJson
 * makes one JSON entry of each FileResult and hands those entries to reportSummary, which counts
 * from the entries, not from the results, so that mergeReports can call it on entries parsed from
 * shard reports. The text functions read the record or result directly. No state is kept between
 * calls.
 */
#include "Report.h"

namespace
{
// These words are the status values of the file entries and also the count keys of the summary,
// and reportSummary matches entries by them, so a changed word no longer matches reports written
// before.
const char* statusName (FileResult::Status status)
{
    switch (status)
    {
    case FileResult::Status::rendered:
        return "rendered";
    case FileResult::Status::damaged:
        return "damaged";
    case FileResult::Status::skipped:
        return "skipped";
    case FileResult::Status::interrupted:
        return "interrupted";
    case FileResult::Status::failed:
        // Leaves the switch for the return below it, so a value outside the enumeration also reads
        // as failed.
        break;
    }
    return "failed";
}

// Rounds to two decimals by scaling: -14.236 becomes -1423.6, then -1424, then -14.24. Without a
// value the var stays void, which JSON writes as null.
juce::var optionalNumber (const std::optional<double>& value)
{
    return value ? juce::var (std::round (*value * 100.0) / 100.0) : juce::var();
}

juce::var levels (const std::optional<Loudness>& loudness)
{
    // A file that was not measured gets null for the whole group, while a measured one keeps the
    // object and has null only for the figures without a value.
    if (!loudness)
        return {};

    // DynamicObject is reference counted: the var made from the pointer on return owns it, so
    // nothing here deletes it.
    auto* object = new juce::DynamicObject();
    object->setProperty ("integratedLufs", optionalNumber (loudness->integratedLufs));
    object->setProperty ("loudnessRangeLu", optionalNumber (loudness->rangeLu));
    object->setProperty ("truePeakDbtp", optionalNumber (loudness->truePeakDbtp));
    object->setProperty ("samplePeakDbfs", optionalNumber (loudness->samplePeakDbfs));
    return object;
}

juce::var path (const juce::File& file)
{
    return file == juce::File() ? juce::var() : juce::var (file.getFullPathName());
}

juce::var fileEntry (const FileResult& result)
{
    auto* object = new juce::DynamicObject();
    // A default File as input stands for the built-in demo, which has no path to give.
    object->setProperty ("input",
                         result.job.input == juce::File() ? juce::var ("demo") : path (result.job.input));
    // Only a failed file loses its output path; a damaged or skipped one still names its output.
    object->setProperty ("output", result.status == FileResult::Status::failed ? juce::var()
                                                                               : path (result.job.output));
    object->setProperty ("status", statusName (result.status));
    object->setProperty ("message", result.message);
    object->setProperty ("sampleRate", result.sampleRate);
    object->setProperty ("channels", result.numChannels);
    object->setProperty ("framesDeclared", result.framesDeclared);
    object->setProperty ("framesRendered", result.framesRendered);
    object->setProperty ("seconds", result.seconds());
    object->setProperty ("clippedSamples", result.clippedSamples);
    object->setProperty ("inputLevels", levels (result.inputLoudness));
    object->setProperty ("outputLevels", levels (result.outputLoudness));
    return object;
}

int count (const BatchRecord& record, FileResult::Status status)
{
    return (int) std::count_if (record.files.begin(), record.files.end(),
                                [status] (const auto& file) { return file.status == status; });
}

double audioSeconds (const BatchRecord& record)
{
    double seconds = 0.0;
    for (const auto& file : record.files)
        seconds += file.seconds();
    return seconds;
}

double speed (const BatchRecord& record)
{
    // Zero stands for an unknown speed, as dividing by a wall time of zero would give no finite
    // number.
    return record.wallSeconds > 0.0 ? audioSeconds (record) / record.wallSeconds : 0.0;
}
} // namespace

juce::var reportSummary (const juce::Array<juce::var>& files, double wallSeconds, bool interrupted)
{
    // Compares the status as text, because entries read back from a report hold no enumeration
    // value.
    const auto count = [&files] (FileResult::Status status)
    {
        return (int) std::count_if (files.begin(), files.end(),
                                    [status] (const juce::var& file)
                                    { return file["status"].toString() == statusName (status); });
    };
    double audio = 0.0;
    // An entry without seconds adds nothing, as a void var converts to 0.
    for (const auto& file : files)
        audio += (double) file["seconds"];

    auto* summary = new juce::DynamicObject();
    summary->setProperty ("files", files.size());
    // An interrupted entry has no count of its own here, though it would still be part of "files".
    for (const auto status : {FileResult::Status::rendered, FileResult::Status::damaged,
                              FileResult::Status::skipped, FileResult::Status::failed})
        summary->setProperty (statusName (status), count (status));
    summary->setProperty ("audioSeconds", audio);
    summary->setProperty ("wallSeconds", wallSeconds);
    summary->setProperty ("timesRealTime", wallSeconds > 0.0 ? audio / wallSeconds : 0.0);
    summary->setProperty ("interrupted", interrupted);
    return summary;
}

juce::String reportJson (const BatchRecord& record)
{
    // mergeReports compares these settings as JSON text, so a value that may differ between the
    // shards of one batch has to be removed in batchIdentity, as jobs is.
    auto* settings = new juce::DynamicObject();
    // Text made up only of digits, points and minus signs becomes a number, anything else stays
    // text: "-3.5" is stored as -3.5, "-3.5 dB" as it stands.
    for (const auto& [name, text] : record.controls)
        settings->setProperty (name.toLowerCase(), text.containsOnly ("-.0123456789")
                                                       ? juce::var (text.getDoubleValue())
                                                       : juce::var (text));
    // A preset file goes before a factory preset's name; with neither the value is null.
    settings->setProperty ("preset", record.preset                       ? juce::var (path (*record.preset))
                                     : record.factoryPreset.isNotEmpty() ? juce::var (record.factoryPreset)
                                                                         : juce::var());
    settings->setProperty ("format", containerName (record.format.container).toLowerCase());
    // Readers meet two types here: the text "32f" for float output, a number for integer output.
    settings->setProperty ("bits",
                           record.format.isFloat() ? juce::var ("32f") : juce::var (record.format.bits));
    // Float output reports false even when the dither option is on.
    settings->setProperty ("dither", !record.format.isFloat() && record.format.dither);
    settings->setProperty ("blockSize", record.blockSize);
    settings->setProperty ("loudness", record.measureLoudness);
    settings->setProperty ("jobs", record.jobs);

    juce::Array<juce::var> files;
    for (const auto& file : record.files)
        files.add (fileEntry (file));

    // Stays void, and so null in the JSON, for an unsharded batch; mergeReports refuses a report
    // whose shard is not an object.
    juce::var shard;
    if (record.shard)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("index", record.shard->index);
        object->setProperty ("count", record.shard->count);
        object->setProperty ("batchFiles", record.batchFiles);
        shard = object;
    }

    auto* root = new juce::DynamicObject();
    root->setProperty ("renderer", "corvalis-render " + record.rendererVersion);
    root->setProperty ("plugin", path (record.plugin));
    root->setProperty ("settings", settings);
    root->setProperty ("shard", shard);
    root->setProperty ("files", files);
    // Built from the same entries as "files", so the counts and the list cannot disagree.
    root->setProperty ("summary", reportSummary (files, record.wallSeconds, record.interrupted));
    return juce::JSON::toString (juce::var (root));
}

// Skipped files are only counted, while damaged and failed ones are also listed by full path. For
// example: "3 files: 1 rendered, 1 skipped (their outputs exist), 1 failed (/music/b.wav); 12.0 s
// of audio in 0.5 s, 24.0x real time".
juce::String summarise (const BatchRecord& record)
{
    juce::String text = juce::String ((int) record.files.size()) +
                        " files: " + juce::String (count (record, FileResult::Status::rendered)) +
                        " rendered";

    if (const auto skipped = count (record, FileResult::Status::skipped); skipped > 0)
        text << ", " << skipped << " skipped (their outputs exist)";

    for (const auto status : {FileResult::Status::damaged, FileResult::Status::failed})
    {
        juce::StringArray names;
        for (const auto& file : record.files)
            if (file.status == status)
                names.add (file.job.input.getFullPathName());
        if (!names.isEmpty())
            text << ", " << names.size() << " " << statusName (status) << " (" << names.joinIntoString (", ")
                 << ")";
    }

    return text + "; " + juce::String (audioSeconds (record), 1) + " s of audio in " +
           juce::String (record.wallSeconds, 1) + " s, " + juce::String (speed (record), 1) + "x real time";
}

juce::String describeResult (const FileResult& result)
{
    const auto name =
        result.job.input == juce::File() ? juce::String ("demo") : result.job.input.getFileName();
    auto text = name + " -> " + result.job.output.getFullPathName() + ": " +
                juce::String (result.seconds(), 1) + " s; ";
    // Levels appear only as a pair: if either side was not measured, both are left out.
    if (result.inputLoudness && result.outputLoudness)
        text << "input " << result.inputLoudness->describe() << "; output "
             << result.outputLoudness->describe() << "; ";
    return text + juce::String (result.clippedSamples) + " samples clipped";
}
