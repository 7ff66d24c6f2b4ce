/*
 * Translates between containers, file extensions and the texts shown to the user, and rejects
 * float output in any container but WAV.
 */
#include "OutputFormat.h"

juce::String containerName (Container container)
{
    switch (container)
    {
    case Container::flac:
        return "FLAC";
    case Container::aiff:
        return "AIFF";
    case Container::wav:
        break;
    }
    return "WAV";
}

std::optional<Container> containerForExtension (const juce::String& extension)
{
    // Takes an extension with or without its dot and in any case, so ".WAV" from a file name and
    // "wav" from --format both match; an unknown one gives nullopt.
    const auto bare = extension.trimCharactersAtStart (".").toLowerCase();
    if (bare == "wav" || bare == "wave")
        return Container::wav;
    if (bare == "flac")
        return Container::flac;
    if (bare == "aif" || bare == "aiff")
        return Container::aiff;
    return std::nullopt;
}

juce::String OutputFormat::describe() const
{
    if (isFloat())
        return containerName (container) + " 32-bit float";
    return containerName (container) + " " + juce::String (bits) + "-bit, " +
           (dither ? "dithered" : "rounded");
}

juce::String OutputFormat::fileExtension() const
{
    // AIFF is the one container whose extension is not simply its name in lower case.
    return container == Container::aiff ? juce::String ("aif") : containerName (container).toLowerCase();
}

std::optional<juce::String> OutputFormat::problem() const
{
    if (container != Container::wav && isFloat())
        return containerName (container) + " holds 16 or 24 bits, not 32-bit float; give --bits 16 or 24";
    return std::nullopt;
}
