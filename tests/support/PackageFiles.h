#pragma once

// The built packages as the package tests look at them: a Debian package read with dpkg-deb, a tarball with
// tar.
#include "ProgramRun.h"

// The package's files (not its folders) as absolute paths, from its own listing.
inline juce::StringArray packagedFiles (const juce::File& package)
{
    juce::StringArray files;
    const auto listing = runProgram ({"dpkg-deb", "--contents", package.getFullPathName()}).output;
    for (const auto& line : juce::StringArray::fromLines (listing))
        if (line.startsWithChar ('-'))
            files.add ("/" + line.fromFirstOccurrenceOf ("./", false, false).trimEnd());
    files.sort (false);
    return files;
}

inline juce::String controlField (const juce::File& package, const char* name)
{
    return runProgram ({"dpkg-deb", "--field", package.getFullPathName(), name}).output.trim();
}

// The files (not folders) a tarball lists, sorted.
inline juce::StringArray tarballFiles (const juce::File& tarball)
{
    juce::StringArray files;
    const auto listing = runProgram ({"tar", "--list", "--file", tarball.getFullPathName()}).output;
    for (const auto& entry : juce::StringArray::fromLines (listing))
        if (entry.isNotEmpty() && !entry.endsWithChar ('/'))
            files.add (entry);
    files.sort (false);
    return files;
}

// What the tarball of a package's tree holds: the tree under /usr in one folder, with the note on
// installing without root.
inline juce::StringArray tarballOfPackage (const juce::File& package, const juce::String& folder)
{
    juce::StringArray files{folder + "/INSTALL.txt"};
    for (const auto& file : packagedFiles (package))
        files.add (folder + "/" + file.fromFirstOccurrenceOf ("/usr/", false, false));
    files.sort (false);
    return files;
}
