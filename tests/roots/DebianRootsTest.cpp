// The Linux packages as users of each Debian release meet them, in minimal systems made by debootstrap
// (scripts/make-debian-root.sh keeps them in the user's cache; each test works on a copy of its own):
// Debian 12 and 13 (those at least as new as the release that built it) install the .deb with apt-get,
// whose renderer then renders a WAV and a FLAC with a factory preset to the byte as this build's renderer
// does, and `apt-get purge` (with the dependencies it brought removed again) leaves the system as it was;
// an older release refuses it; the tarball, installed by INSTALL.txt's own steps by
// a user without root on a Debian 13 that has only what INSTALL.txt names, renders the same; and the arm64
// .deb installs in an arm64 Debian 13 run under qemu-user and renders within 1e-5 of the x86-64 build. And
// the README's set-up runs from a fresh clone in a fresh system of the other release.
#include <gtest/gtest.h>

#include "FactoryPresets.h"
#include "support/AudioFiles.h"
#include "support/ProgramRun.h"
#include "support/Tone.h"

#include <algorithm>
#include <iostream>
#include <set>
#include <unistd.h>

namespace
{
constexpr double sampleRate = 48000.0;
const juce::String presetName = product::factoryPresets[0].name;
const juce::StringArray formats{"wav", "flac"};

// A copy of a cached minimal Debian, and programs run in it (as root, or as a user), seeing only it.
class DebianRoot
{
public:
    DebianRoot (const juce::String& suite, const juce::String& arch)
    {
        const auto made =
            runProgram ({CORVALIS_MAKE_DEBIAN_ROOT, suite, arch}, juce::ChildProcess::wantStdOut, 1800000);
        const juce::File cached (made.output.trim());
        if (made.exitCode != 0 || !cached.getChildFile (".complete").existsAsFile())
            problem = "no Debian " + suite + " (" + arch + ") root: " + made.output;
        else if (const auto copied =
                     runProgram ({"cp", "-a", cached.getFullPathName(), root.getFullPathName()});
                 copied.exitCode != 0)
            problem = "the root was not copied: " + copied.output;
    }

    ~DebianRoot() { runProgram ({"rm", "-rf", "--one-file-system", root.getFullPathName()}); }

    DebianRoot (const DebianRoot&) = delete;
    DebianRoot& operator= (const DebianRoot&) = delete;

    juce::String problem;

    // A file or folder of the root, by its path inside.
    juce::File at (const juce::String& inside) const
    {
        return root.getChildFile (inside.trimCharactersAtStart ("/"));
    }

    ProgramRun run (const juce::StringArray& command, const juce::String& user = {}) const
    {
        juce::StringArray line{"chroot"};
        if (user.isNotEmpty())
            line.add ("--userspec=" + user + ":" + user);
        line.addArray ({root.getFullPathName(), "/usr/bin/env", "-i", "PATH=/usr/sbin:/usr/bin:/sbin:/bin",
                        "DEBIAN_FRONTEND=noninteractive", "LANG=C.UTF-8",
                        "HOME=" + juce::String (user.isEmpty() ? "/root" : "/home/" + user)});
        line.addArray (command);
        return runProgram (line, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr, 1200000);
    }

    ProgramRun apt (const juce::StringArray& arguments) const
    {
        juce::StringArray command{"apt-get", "-y", "--no-install-recommends"};
        command.addArray (arguments);
        return run (command);
    }

    // A package file given to the root's apt-get, as a user installs one downloaded.
    ProgramRun install (const juce::File& package) const
    {
        if (!package.copyFileTo (at ("/tmp/" + package.getFileName())))
            return {};
        return apt ({"install", "/tmp/" + package.getFileName()});
    }

    // Every file, folder and link but those that apt, dpkg and the system change as they work (their state,
    // caches and logs, the loader's cache) and the scratch folders.
    juce::StringArray contents() const
    {
        static const juce::StringArray changing{"/var/lib/apt",     "/var/lib/dpkg", "/var/cache", "/var/log",
                                                "/etc/ld.so.cache", "/tmp/",         "/run/"};
        juce::StringArray paths;
        const auto found = runProgram ({"find", root.getFullPathName(), "-xdev"}).output;
        for (const auto& line : juce::StringArray::fromLines (found))
        {
            const auto path = line.fromFirstOccurrenceOf (root.getFullPathName(), false, false);
            if (std::none_of (changing.begin(), changing.end(),
                              [&] (const juce::String& prefix) { return path.startsWith (prefix); }))
                paths.add (path);
        }
        paths.sort (false);
        return paths;
    }

private:
    const juce::TemporaryFile scratch;
    const juce::File root = scratch.getFile();
};

// The differences between two listings, a line each, "+" for what only the second holds.
juce::String differences (const juce::StringArray& before, const juce::StringArray& after)
{
    const std::set<juce::String> first (before.begin(), before.end()), second (after.begin(), after.end());
    juce::StringArray lines;
    for (const auto& path : second)
        if (first.count (path) == 0)
            lines.add ("+ " + path);
    for (const auto& path : first)
        if (second.count (path) == 0)
            lines.add ("- " + path);
    return lines.joinIntoString ("\n");
}

class DebianRoots : public ::testing::Test
{
protected:
    // The inputs, and this build's renders of them with the preset: what every installation must match.
    void SetUp() override
    {
        if (getuid() != 0)
            GTEST_SKIP() << "making and entering Debian roots needs root";
        ASSERT_TRUE (here.createDirectory());
        auto signal = makeTone (2, 2 * (int) sampleRate, 220.0, -30.0, sampleRate);
        const auto treble = makeTone (1, signal.getNumSamples(), 3100.0, -52.0, sampleRate);
        signal.addFrom (0, 0, treble, 0, 0, signal.getNumSamples());
        signal.applyGainRamp (0, signal.getNumSamples(), 0.05f, 1.0f);
        for (const auto& format : formats)
        {
            ASSERT_TRUE (writeAudioFile (here.getChildFile ("in." + format), signal, sampleRate, 24));
            const auto render = runProgram ({CORVALIS_RENDERER, "--preset", presetName, "-o",
                                             here.getChildFile ("expected." + format).getFullPathName(),
                                             here.getChildFile ("in." + format).getFullPathName()});
            ASSERT_EQ (render.exitCode, 0) << render.output;
        }
    }

    void TearDown() override { here.deleteRecursively(); }

    // Renders the inputs in the root with its installed renderer, from and into the given folder of it.
    void renderInRoot (const DebianRoot& root, const juce::String& renderer, const juce::String& folder,
                       const juce::String& user = {})
    {
        ASSERT_TRUE (root.at (folder).createDirectory());
        for (const auto& format : formats)
        {
            ASSERT_TRUE (here.getChildFile ("in." + format).copyFileTo (root.at (folder + "/in." + format)));
            if (user.isNotEmpty())
            {
                ASSERT_EQ (root.run ({"chown", "-R", user + ":" + user, folder}).exitCode, 0);
            }
            const auto render = root.run (
                {renderer, "--preset", presetName, "-o", folder + "/out." + format, folder + "/in." + format},
                user);
            ASSERT_EQ (render.exitCode, 0) << render.output;
        }
    }

    // The renders in the root equal this build's, byte for byte.
    void expectTheBuildsRenders (const DebianRoot& root, const juce::String& folder)
    {
        for (const auto& format : formats)
            EXPECT_TRUE (root.at (folder + "/out." + format)
                             .hasIdenticalContentTo (here.getChildFile ("expected." + format)))
                << format << ": the installed renderer's output differs from the build's";
    }

    const juce::TemporaryFile scratch;
    const juce::File here = scratch.getFile();
};

class DebianPackageIn : public DebianRoots, public ::testing::WithParamInterface<const char*>
{
};

class DebianPackageRefusedIn : public DebianPackageIn
{
};

// The releases, oldest first, that have the runtimes of the one this package was built on (or, with false,
// those that lack them).
std::vector<const char*> releasesFromTheBuilds (bool supported)
{
    static constexpr std::array releases{"bookworm", "trixie"};
    const auto build =
        std::find (releases.begin(), releases.end(), std::string_view (CORVALIS_BUILD_CODENAME));
    return supported ? std::vector<const char*> (build, releases.end())
                     : std::vector<const char*> (releases.begin(), build);
}
} // namespace

TEST_P (DebianPackageIn, InstallsRendersAsTheBuildAndPurgesWithoutATrace)
{
    const DebianRoot root (GetParam(), "amd64");
    ASSERT_TRUE (root.problem.isEmpty()) << root.problem;
    const auto before = root.contents();

    const auto install = root.install (juce::File (CORVALIS_DEB));
    ASSERT_EQ (install.exitCode, 0) << install.output;

    ASSERT_NO_FATAL_FAILURE (renderInRoot (root, "corvalis-render", "/tmp/renders"));
    expectTheBuildsRenders (root, "/tmp/renders");

    const auto purge = root.apt ({"purge", "corvalis"});
    ASSERT_EQ (purge.exitCode, 0) << purge.output;
    const auto autoremove = root.apt ({"autoremove", "--purge"});
    ASSERT_EQ (autoremove.exitCode, 0) << autoremove.output;
    EXPECT_EQ (differences (before, root.contents()), "");
}

// A package built on a later release than the system's needs newer runtimes than it has: apt refuses it for
// its dependencies, and the system stays as it was (the package claims no less than it needs).
TEST_P (DebianPackageRefusedIn, ForItsRuntimesAndLeavesTheSystemAsItWas)
{
    const DebianRoot root (GetParam(), "amd64");
    ASSERT_TRUE (root.problem.isEmpty()) << root.problem;
    const auto before = root.contents();

    const auto install = root.install (juce::File (CORVALIS_DEB));
    EXPECT_NE (install.exitCode, 0) << install.output;
    EXPECT_TRUE (install.output.contains ("Depends: libc6 (>=") ||
                 install.output.contains ("Depends: libstdc++6 (>="))
        << install.output;
    EXPECT_EQ (differences (before, root.contents()), "");
}

INSTANTIATE_TEST_SUITE_P (Releases, DebianPackageIn, ::testing::ValuesIn (releasesFromTheBuilds (true)),
                          [] (const auto& instance) { return std::string (instance.param); });
INSTANTIATE_TEST_SUITE_P (Releases, DebianPackageRefusedIn,
                          ::testing::ValuesIn (releasesFromTheBuilds (false)),
                          [] (const auto& instance) { return std::string (instance.param); });
// Built on Debian 12, as the shipped packages are, every release takes the package.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST (DebianPackageRefusedIn);

// The README's set-up as a new contributor on the other release runs it (Debian 13 from a Debian 12 build,
// and the other way round): scripts/test-in-debian-root.sh runs it from a fresh clone of the source's HEAD
// in a fresh minimal system of that release, where it installs what it needs, builds, makes the packages and
// renders the demo, or fails.
TEST (DebianSetUp, RunsFromAFreshCloneInAFreshSystemOfTheOtherRelease)
{
    if (getuid() != 0)
        GTEST_SKIP() << "making and entering Debian roots needs root";
    const auto other = juce::String (CORVALIS_BUILD_CODENAME) == "bookworm" ? "trixie" : "bookworm";
    const auto run = runProgram ({CORVALIS_TEST_IN_DEBIAN_ROOT, other, "--setup"},
                                 juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr, 1800000);
    const auto tail = run.output.getLastCharacters (6000);
    EXPECT_EQ (run.exitCode, 0) << tail;
    EXPECT_TRUE (run.output.contains ("scripts/setup.sh: exit 0")) << tail;
    EXPECT_TRUE (run.output.contains ("corvalis-demo.wav: 10.0 s")) << tail;
}

// INSTALL.txt names what a minimal system must add (as `sudo apt install <packages>`) and gives the
// commands that install the unpacked tarball: both are taken from it as written.
TEST_F (DebianRoots, TarballInstallsByItsNoteForAUserWithoutRoot)
{
    const DebianRoot root ("trixie", "amd64");
    ASSERT_TRUE (root.problem.isEmpty()) << root.problem;

    const juce::File tarball (CORVALIS_TARBALL);
    const auto folder = tarball.getFileName().upToLastOccurrenceOf (".tar.gz", false, false);
    const auto note =
        juce::StringArray::fromLines (runProgram ({"tar", "--extract", "--to-stdout", "--file",
                                                   tarball.getFullPathName(), folder + "/INSTALL.txt"})
                                          .output);
    juce::StringArray commands, systemPackages;
    for (const auto& line : note)
    {
        if (line.startsWith ("    "))
            commands.add (line.trim());
        if (line.contains ("sudo apt install lib"))
            systemPackages.addTokens (line.fromFirstOccurrenceOf ("sudo apt install ", false, false)
                                          .upToFirstOccurrenceOf ("`", false, false),
                                      " ", "");
    }
    ASSERT_GE (commands.size(), 3) << note.joinIntoString ("\n");
    ASSERT_EQ (systemPackages.joinIntoString (" "), "libfreetype6") << note.joinIntoString ("\n");

    juce::StringArray addCommand{"install"};
    addCommand.addArray (systemPackages);
    const auto addPackages = root.apt (addCommand);
    ASSERT_EQ (addPackages.exitCode, 0) << addPackages.output;
    const auto addUser = root.run ({"useradd", "--create-home", "musician"});
    ASSERT_EQ (addUser.exitCode, 0) << addUser.output;

    ASSERT_TRUE (tarball.copyFileTo (root.at ("/home/musician/" + tarball.getFileName())));
    ASSERT_EQ (root.run ({"chown", "musician:musician", "/home/musician/" + tarball.getFileName()}).exitCode,
               0);
    const auto install = root.run ({"/bin/sh", "-c",
                                    "set -e; cd ~ && tar xzf " + tarball.getFileName() + " && cd " + folder +
                                        "\n" + commands.joinIntoString ("\n")},
                                   "musician");
    ASSERT_EQ (install.exitCode, 0) << install.output;

    ASSERT_NO_FATAL_FAILURE (renderInRoot (root, "/home/musician/.local/bin/corvalis-render",
                                           "/home/musician/renders", "musician"));
    expectTheBuildsRenders (root, "/home/musician/renders");
}

#ifdef CORVALIS_ARM64_DEB
// The aarch64 kernels round as the x86-64 ones do but for the order of a few sums.
TEST_F (DebianRoots, Arm64PackageInstallsAndRendersAsTheX86BuildInAnArm64Debian13)
{
    const DebianRoot root ("trixie", "arm64");
    ASSERT_TRUE (root.problem.isEmpty()) << root.problem;

    const auto install = root.install (juce::File (CORVALIS_ARM64_DEB));
    ASSERT_EQ (install.exitCode, 0) << install.output;
    EXPECT_EQ (root.run ({"dpkg", "--print-architecture"}).output.trim(), "arm64");

    ASSERT_NO_FATAL_FAILURE (renderInRoot (root, "corvalis-render", "/tmp/renders"));
    for (const auto& format : formats)
    {
        const auto rendered = readAudioFile (root.at ("/tmp/renders/out." + format));
        const auto expected = readAudioFile (here.getChildFile ("expected." + format));
        ASSERT_EQ (rendered.getNumSamples(), expected.getNumSamples()) << format;
        const auto difference = largestDifference (rendered, expected);
        std::cout << format << ": largest difference from the x86-64 render " << difference << "\n";
        EXPECT_LE (difference, 1.0e-5f) << format;
    }
}
#endif
