// The aarch64 Debian package and tarball against the amd64 ones, and the release bundle's aarch64 module:
// the same files, every binary built for aarch64, dependencies computed for arm64, lintian content.
#include <gtest/gtest.h>

#include "../support/PackageFiles.h"

namespace
{
// Compares the finished arm64 packages as files on disk, without running anything from them. The
// package tests share a fixture that first requires both Debian packages; the amd64 one is the
// reference from which the expected file list and control fields are derived. File lists are
// joined into one text, so a failure prints both lists whole. The release bundle is checked apart,
// against the aarch64 VST3 of the build.
const juce::File amd64Package (CORVALIS_DEB);
const juce::File arm64Package (CORVALIS_ARM64_DEB);
const juce::File arm64Tarball (CORVALIS_ARM64_TARBALL);

constexpr int aarch64Machine = 183; // EM_AARCH64

class Arm64Package : public ::testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so a package that was not built is
    // reported by its path.
    void SetUp() override
    {
        ASSERT_TRUE (amd64Package.existsAsFile()) << amd64Package.getFullPathName();
        ASSERT_TRUE (arm64Package.existsAsFile()) << arm64Package.getFullPathName();
    }
};
} // namespace

TEST_F (Arm64Package, HoldsTheAmd64PackagesFilesWithTheAarch64Module)
{
    juce::StringArray expected;
    for (const auto& file : packagedFiles (amd64Package))
        expected.add (file.replace ("/Contents/x86_64-linux/", "/Contents/aarch64-linux/"));
    // The replaced folder name can change where a path sorts: "aarch64-linux" comes before
    // "x86_64-linux".
    expected.sort (false);
    EXPECT_EQ (packagedFiles (arm64Package).joinIntoString ("\n"), expected.joinIntoString ("\n"));

    EXPECT_EQ (controlField (arm64Package, "Architecture"), "arm64");
    for (const auto* field : {"Package", "Version", "Section", "Description"})
        EXPECT_EQ (controlField (arm64Package, field), controlField (amd64Package, field)) << field;

    // Computed from the aarch64 binaries against the arm64 libraries: the same libraries as on amd64.
    const auto depends = controlField (arm64Package, "Depends");
    RecordProperty ("depends", depends.toStdString());
    EXPECT_EQ (depends, controlField (amd64Package, "Depends"));
}

TEST_F (Arm64Package, EveryBinaryInItIsBuiltForAarch64)
{
    juce::TemporaryFile scratch;
    const auto tree = scratch.getFile();
    const auto unpacked = unpack (arm64Package, tree);
    ASSERT_EQ (unpacked.exitCode, 0) << unpacked.output;

    juce::StringArray binaries;
    // A machine of 0 means the file is not counted as a binary, so it is passed over.
    for (const auto& entry : juce::RangedDirectoryIterator (tree, true, "*", juce::File::findFiles))
        if (const auto machine = elfMachine (entry.getFile()); machine != 0)
        {
            // Added before the check, so that the failure message can name this file.
            binaries.add (entry.getFile().getRelativePathFrom (tree));
            EXPECT_EQ (machine, aarch64Machine) << binaries.strings.getLast();
        }
    // Directory iteration promises no order.
    binaries.sort (false);
    // The loop alone would pass on a tree without binaries; the exact list catches one that is
    // missing or new.
    EXPECT_EQ (binaries.joinIntoString (","),
               "usr/bin/corvalis-render,usr/lib/clap/Corvalis.clap,usr/lib/lv2/Corvalis.lv2/libCorvalis.so,"
               "usr/lib/vst3/Corvalis.vst3/Contents/aarch64-linux/Corvalis.so");
    // TemporaryFile deletes only a plain file by itself, not a folder with content.
    tree.deleteRecursively();
}

TEST_F (Arm64Package, LintianFindsNoErrors)
{
    const auto lintian = runProgram ({"lintian", "--no-tag-display-limit", arm64Package.getFullPathName()});
    // The second test is for an error on the very first line, which has no newline before it.
    EXPECT_FALSE (lintian.output.contains ("\nE: ") || lintian.output.startsWith ("E: ")) << lintian.output;
}

TEST_F (Arm64Package, TarballHoldsThePackagesTreeUnderItsOwnFolder)
{
    ASSERT_TRUE (arm64Tarball.existsAsFile()) << arm64Tarball.getFullPathName();
    EXPECT_EQ (
        tarballFiles (arm64Tarball).joinIntoString ("\n"),
        tarballOfPackage (arm64Package, "corvalis-" CORVALIS_VERSION "-linux-aarch64").joinIntoString ("\n"));
}

// Takes no fixture, so it does not need the Debian packages.
TEST (Arm64ReleaseBundle, CarriesTheAarch64ModuleBesideTheOthers)
{
    const juce::File contents (CORVALIS_RELEASE_VST3 "/Contents");
    const auto module = contents.getChildFile ("aarch64-linux/Corvalis.so");
    EXPECT_EQ (elfMachine (module), aarch64Machine);
    EXPECT_TRUE (module.hasIdenticalContentTo (
        juce::File (CORVALIS_ARM64_VST3 "/Contents/aarch64-linux/Corvalis.so")));
    EXPECT_TRUE (contents.getChildFile ("x86_64-linux/Corvalis.so").existsAsFile());
    EXPECT_TRUE (contents.getChildFile ("x86_64-win/Corvalis.vst3").existsAsFile());
}
