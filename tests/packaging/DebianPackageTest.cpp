// The Debian package as a user meets it: its control fields and files, installed with apt-get, used from
// a shell and by a DAW without any build tree, and removed without a trace. The whole run is one process
// (and one CTest test that runs alone), so that the machine is left as it was found even when a step
// fails: whatever it installed is removed at the end.
#include <gtest/gtest.h>

#include "support/ArdourCommand.h"
#include "support/AudioFiles.h"
#include "support/PackageFiles.h"
#include "support/ProgramRun.h"

#include "FactoryPresets.h"

#include <unistd.h>

namespace
{
const juce::File package (CORVALIS_DEB);
const juce::String vst3Bundle = "/usr/lib/vst3/Corvalis.vst3";

ProgramRun run (const juce::StringArray& command)
{
    return runProgram (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr, 300000);
}

bool isInstalled()
{
    return run ({"dpkg-query", "-W", "-f=${Status}", "corvalis"}).output.contains ("install ok installed");
}

// The folders that are the package's own, not shared with other packages.
const juce::StringArray ownFolders{"/usr/lib/vst3/Corvalis.vst3", "/usr/lib/lv2/Corvalis.lv2",
                                   "/usr/share/doc/corvalis", "/usr/share/vst3/presets/Hollowbeam"};

class DebianPackage : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (getuid() != 0)
            skipReason = "installing a package needs root";
        else if (isInstalled())
            skipReason = "Corvalis is installed on this machine already; the test leaves it alone";
    }

    // Whatever happened, the package this test installed goes again.
    static void TearDownTestSuite()
    {
        if (installedHere)
            run ({"apt-get", "remove", "--purge", "-y", "corvalis"});
    }

    void SetUp() override
    {
        if (skipReason.isNotEmpty())
            GTEST_SKIP() << skipReason;
        ASSERT_TRUE (package.existsAsFile()) << package.getFullPathName();
    }

    void install()
    {
        if (isInstalled())
            return;
        const auto apt = run ({"env", "DEBIAN_FRONTEND=noninteractive", "apt-get", "install", "-y",
                               "--no-install-recommends", package.getFullPathName()});
        installedHere = true;
        ASSERT_EQ (apt.exitCode, 0) << apt.output;
        ASSERT_TRUE (isInstalled());
    }

    juce::TemporaryFile scratch;
    static inline juce::String skipReason;
    static inline bool installedHere = false;
};
} // namespace

TEST_F (DebianPackage, DescribesItselfAndHoldsEachFileOnceWhereLinuxHostsLook)
{
    EXPECT_EQ (controlField (package, "Package"), "corvalis");
    EXPECT_EQ (controlField (package, "Version"), CORVALIS_VERSION);
    EXPECT_EQ (controlField (package, "Architecture"), "amd64");
    EXPECT_EQ (controlField (package, "Section"), "sound");
    EXPECT_TRUE (controlField (package, "Description").startsWith ("four-band dynamics effect plug-in"));
    EXPECT_GT (controlField (package, "Description").length(), 300) << "a real description";
    // Computed from the binaries, which link the codecs in: the C and C++ runtimes and FreeType alone, each
    // in every Debian and Ubuntu release since Debian 12 and Ubuntu 22.04.
    juce::StringArray depends;
    for (const auto& dependency : juce::StringArray::fromTokens (controlField (package, "Depends"), ",", ""))
        depends.add (dependency.trim().upToFirstOccurrenceOf (" ", false, false));
    depends.sort (false);
    EXPECT_EQ (depends.joinIntoString (" "), "libc6 libfreetype6 libgcc-s1 libstdc++6")
        << controlField (package, "Depends");

    juce::StringArray expected{
        "/usr/bin/corvalis-render",
        "/usr/lib/clap/Corvalis.clap",
        "/usr/lib/lv2/Corvalis.lv2/dsp.ttl",
        "/usr/lib/lv2/Corvalis.lv2/libCorvalis.so",
        "/usr/lib/lv2/Corvalis.lv2/manifest.ttl",
        "/usr/lib/lv2/Corvalis.lv2/ui.ttl",
        "/usr/lib/vst3/Corvalis.vst3/Contents/x86_64-linux/Corvalis.so",
        "/usr/share/doc/corvalis/README.md",
        "/usr/share/doc/corvalis/changelog.gz",
        "/usr/share/doc/corvalis/copyright",
        "/usr/share/doc/corvalis/examples/pipewire/corvalis-microphone.conf",
        "/usr/share/doc/corvalis/live-microphone.md",
        "/usr/share/lintian/overrides/corvalis",
        "/usr/share/man/man1/corvalis-render.1.gz",
    };
    // The factory bank where VST3 hosts look for every user's presets.
    for (const auto& preset : product::factoryPresets)
        expected.add ("/usr/share/vst3/presets/Hollowbeam/Corvalis/" + juce::String (preset.name) +
                      ".vstpreset");
    expected.sort (false);
    EXPECT_EQ (packagedFiles (package).joinIntoString ("\n"), expected.joinIntoString ("\n"));
}

TEST_F (DebianPackage, LintianFindsNoErrors)
{
    const auto lintian = run ({"lintian", "--no-tag-display-limit", package.getFullPathName()});
    EXPECT_FALSE (lintian.output.contains ("\nE: ") || lintian.output.startsWith ("E: ")) << lintian.output;
}

TEST_F (DebianPackage, InstalledRendererRendersWithTheInstalledPlugInAnywhere)
{
    ASSERT_NO_FATAL_FAILURE (install());

    // A folder and a home of their own: no build tree, no ~/.vst3.
    const auto folder = scratch.getFile();
    ASSERT_TRUE (folder.getChildFile ("home").createDirectory());
    const auto render =
        run ({"/bin/sh", "-c", "cd \"$0\" && HOME=\"$0/home\" exec /usr/bin/corvalis-render -o demo.wav",
              folder.getFullPathName()});
    ASSERT_EQ (render.exitCode, 0) << render.output;
    EXPECT_TRUE (render.output.contains ("through " + vst3Bundle)) << render.output;

    const auto demo = readAudioFile (folder.getChildFile ("demo.wav"));
    EXPECT_EQ (demo.getNumChannels(), 2);
    EXPECT_EQ (demo.getNumSamples(), 480000);
    EXPECT_GT (demo.getMagnitude (0, demo.getNumSamples()), 0.01f);
    folder.deleteRecursively();
}

TEST_F (DebianPackage, ArdourFindsAndLoadsTheInstalledVst3)
{
    ASSERT_NO_FATAL_FAILURE (install());

    const auto home = scratch.getFile();
    ASSERT_TRUE (home.createDirectory());
    const auto ardour = [&] (const juce::StringArray& command)
    { return run (ardourCommand (home, command)); };

    const auto scan = ardour ({CORVALIS_ARDOUR_VST3_SCANNER, "-f", vst3Bundle});
    ASSERT_EQ (scan.exitCode, 0) << scan.output;
    const auto session = ardour (
        {CORVALIS_ARDOUR_LUA, CORVALIS_ARDOUR_FIND_SCRIPT, home.getChildFile ("session").getFullPathName()});
    EXPECT_EQ (session.exitCode, 0) << session.output;
    EXPECT_TRUE (session.output.contains ("path: " + vst3Bundle + "/Contents/x86_64-linux/Corvalis.so"))
        << session.output;
    EXPECT_TRUE (session.output.contains ("loaded: Corvalis")) << session.output;
    home.deleteRecursively();
}

TEST_F (DebianPackage, Lv2ListsTheInstalledLv2)
{
    ASSERT_NO_FATAL_FAILURE (install());

    // With an empty home, only the system's LV2 folders are searched.
    const auto home = scratch.getFile();
    ASSERT_TRUE (home.createDirectory());
    const auto listed = run ({"/usr/bin/env", "-u", "LV2_PATH", "HOME=" + home.getFullPathName(), "lv2ls"});
    EXPECT_EQ (listed.exitCode, 0) << listed.output;
    EXPECT_TRUE (juce::StringArray::fromLines (listed.output).contains ("urn:hollowbeam:corvalis"))
        << listed.output;
    home.deleteRecursively();
}

// Last (the tests run in the order they are written): removing leaves none of the package's files.
TEST_F (DebianPackage, RemovingLeavesNothingBehind)
{
    ASSERT_NO_FATAL_FAILURE (install());

    const auto remove = run ({"apt-get", "remove", "--purge", "-y", "corvalis"});
    ASSERT_EQ (remove.exitCode, 0) << remove.output;
    installedHere = false;
    EXPECT_FALSE (isInstalled());

    auto remaining = packagedFiles (package);
    remaining.addArray (ownFolders);
    for (const auto& path : remaining)
        EXPECT_FALSE (juce::File (path).exists()) << path << " is left behind";
}

TEST (LinuxTarball, HoldsTheSameTreeUnderItsOwnFolderWithANoteOnInstallingWithoutRoot)
{
    const juce::File tarball (CORVALIS_TARBALL);
    ASSERT_TRUE (tarball.existsAsFile()) << tarball.getFullPathName();
    ASSERT_TRUE (package.existsAsFile()) << package.getFullPathName();
    EXPECT_EQ (
        tarballFiles (tarball).joinIntoString ("\n"),
        tarballOfPackage (package, "corvalis-" CORVALIS_VERSION "-linux-x86_64").joinIntoString ("\n"));
}
