// Every ELF file the Linux packages and tarballs ship, for each architecture built here, needs no library but
// the C and C++ runtimes, the dynamic loader and FreeType, and no symbol version newer than the build
// release's floor: built on Debian 12, as shipped, glibc 2.35's and GCC 12's libstdc++ (GLIBCXX_3.4.30),
// what Debian 12 and 13 and Ubuntu 22.04 and later all have. A new dependency fails here first.
#include <gtest/gtest.h>

#include "support/PackageFiles.h"

#include <iostream>

namespace
{
struct Archive
{
    const char* name;
    const char* path;
};

constexpr int shippedElfFiles = 4; // the VST3, the LV2, the CLAP and the renderer

const juce::StringArray allowedLibraries{"libc.so.6",
                                         "libm.so.6",
                                         "libgcc_s.so.1",
                                         "libstdc++.so.6",
                                         "libfreetype.so.6",
                                         "ld-linux-x86-64.so.2",
                                         "ld-linux-aarch64.so.1"};

// Version "2.35" as {2, 35, 0}, comparable.
std::array<int, 3> versionOf (const juce::String& text)
{
    const auto parts = juce::StringArray::fromTokens (text, ".", "");
    return {parts[0].getIntValue(), parts[1].getIntValue(), parts[2].getIntValue()};
}

struct Needs
{
    juce::StringArray libraries;
    std::map<juce::String, juce::String> highestVersion; // by prefix: "GLIBC_", "GLIBCXX_"
};

// What the dynamic section and the version-needs section of an ELF file ask of the system, read by
// binutils' readelf (which reads either architecture's files).
Needs needsOf (const juce::File& file)
{
    Needs needs;
    const auto dynamic = runProgram ({"readelf", "--dynamic", "--wide", file.getFullPathName()}).output;
    for (const auto& line : juce::StringArray::fromLines (dynamic))
        if (line.contains ("(NEEDED)"))
            needs.libraries.add (
                line.fromFirstOccurrenceOf ("[", false, false).upToFirstOccurrenceOf ("]", false, false));

    const auto versions = runProgram ({"readelf", "--version-info", "--wide", file.getFullPathName()}).output;
    for (const auto& line : juce::StringArray::fromLines (versions))
    {
        const auto name =
            line.fromFirstOccurrenceOf ("Name: ", false, false).upToFirstOccurrenceOf (" ", false, false);
        for (const juce::String prefix : {"GLIBCXX_", "GLIBC_"})
            if (name.startsWith (prefix) && name.substring (prefix.length()).containsOnly ("0123456789."))
            {
                auto& highest = needs.highestVersion[prefix];
                if (highest.isEmpty() || versionOf (highest) < versionOf (name.substring (prefix.length())))
                    highest = name.substring (prefix.length());
                break;
            }
    }
    return needs;
}

// The x86-64 build's packages, and the aarch64 build's where there is one.
std::vector<Archive> shippedArchives()
{
    std::vector<Archive> archives{{"amd64_deb", CORVALIS_DEB}, {"x86_64_tarball", CORVALIS_TARBALL}};
#ifdef CORVALIS_ARM64_DEB
    archives.push_back ({"arm64_deb", CORVALIS_ARM64_DEB});
    archives.push_back ({"aarch64_tarball", CORVALIS_ARM64_TARBALL});
#endif
    return archives;
}

class ShippedElfFiles : public ::testing::TestWithParam<Archive>
{
};
} // namespace

TEST_P (ShippedElfFiles, NeedOnlyTheRuntimesAndFreeTypeAndNoNewerSymbolVersions)
{
    const auto& archive = GetParam();
    const juce::File file (archive.path);
    ASSERT_TRUE (file.existsAsFile()) << archive.path;

    const juce::TemporaryFile scratch;
    const auto tree = scratch.getFile();
    ASSERT_TRUE (tree.createDirectory());
    const auto unpacked = unpack (file, tree);
    ASSERT_EQ (unpacked.exitCode, 0) << unpacked.output;

    int elfFiles = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (tree, true, "*", juce::File::findFiles))
    {
        if (elfMachine (entry.getFile()) == 0)
            continue;
        ++elfFiles;
        const auto path = entry.getFile().getRelativePathFrom (tree);
        auto needs = needsOf (entry.getFile());
        std::cout << path << ": " << needs.libraries.joinIntoString (" ") << "; GLIBC_"
                  << needs.highestVersion["GLIBC_"] << ", GLIBCXX_" << needs.highestVersion["GLIBCXX_"]
                  << "\n";

        EXPECT_TRUE (needs.libraries.contains ("libc.so.6")) << path << " was not read";
        for (const auto& library : needs.libraries)
            EXPECT_TRUE (allowedLibraries.contains (library)) << path << " needs " << library;
        EXPECT_LE (versionOf (needs.highestVersion["GLIBC_"]), versionOf (CORVALIS_GLIBC_FLOOR)) << path;
        EXPECT_LE (versionOf (needs.highestVersion["GLIBCXX_"]), versionOf (CORVALIS_GLIBCXX_FLOOR)) << path;
    }
    EXPECT_EQ (elfFiles, shippedElfFiles);
}

INSTANTIATE_TEST_SUITE_P (Archives, ShippedElfFiles, ::testing::ValuesIn (shippedArchives()),
                          [] (const auto& instance) { return std::string (instance.param.name); });
