#pragma once

// The built packages as the package tests look at them: a Debian package read with dpkg-deb, a tarball with
// tar.
#include "ProgramRun.h"

#include <cstring>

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

// Unpacks a Debian package (its files tree) or a tarball into a folder.
inline ProgramRun unpack (const juce::File& archive, const juce::File& folder)
{
    if (archive.hasFileExtension ("deb"))
        return runProgram ({"dpkg-deb", "--extract", archive.getFullPathName(), folder.getFullPathName()});
    return runProgram (
        {"tar", "--extract", "--file", archive.getFullPathName(), "--directory", folder.getFullPathName()});
}

// The ELF machine of a file (EM_X86_64 62, EM_AARCH64 183), or 0 when it is not an ELF file.
inline int elfMachine (const juce::File& file)
{
    juce::FileInputStream stream (file);
    unsigned char header[20]{};
    if (!stream.openedOk() || stream.read (header, sizeof (header)) != (int) sizeof (header) ||
        std::memcmp (header,
                     "\x7f"
                     "ELF",
                     4) != 0)
        return 0;
    return header[18] | (header[19] << 8); // little-endian e_machine
}
