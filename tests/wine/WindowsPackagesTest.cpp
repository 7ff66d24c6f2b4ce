// The Windows packages as a Windows user meets them: the installer run silently puts the VST3 into the
// Common Files VST3 folder, the CLAP into the Common Files CLAP folder and the factory presets where VST3
// hosts look for shared presets, and registers its uninstaller, a Windows host loads and plays the installed
// modules, and the silent uninstaller takes away all it installed; the zip unpacks to the same modules.
#include <gtest/gtest.h>

#include "../support/AudioFiles.h"
#include "CrossHost.h"
#include "DemoSignal.h"
#include "WineRun.h"

namespace
{
const juce::String installedBundle = "C:\\Program Files\\Common Files\\VST3\\Corvalis.vst3";
const juce::String installedModule = installedBundle + "\\Contents\\x86_64-win\\Corvalis.vst3";
const juce::String installedClap = "C:\\Program Files\\Common Files\\CLAP\\Corvalis.clap";
const juce::String documentsFolder = "C:\\Program Files\\Hollowbeam\\Corvalis";
const juce::String presetsFolder = "C:\\ProgramData\\VST3 Presets\\Hollowbeam\\Corvalis";
const juce::String uninstallKey = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Corvalis";

bool sameBytes (const juce::File& a, const juce::File& b)
{
    juce::MemoryBlock first, second;
    return a.loadFileAsData (first) && b.loadFileAsData (second) && first == second;
}

juce::String registeredUninstaller()
{
    return runWine ({"reg", "query", uninstallKey, "/v", "QuietUninstallString"}).output;
}

class WindowsPackages : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File folder = juce::File::createTempFile ("corvalis-windows-packages");
};
} // namespace

TEST_F (WindowsPackages,
        InstallerInstallsIntoCommonFilesVst3AndClapWithThePresetsAndItsUninstallerLeavesNothing)
{
    // A run that failed half-way leaves its installation in the tests' prefix; start without it. (Here,
    // not in the fixture: the other tests of the prefix run beside this one.)
    onDriveC (installedBundle.fromFirstOccurrenceOf ("C:\\", false, false)).deleteRecursively();
    onDriveC ("Program Files/Common Files/CLAP").deleteRecursively();
    onDriveC (documentsFolder.fromFirstOccurrenceOf ("C:\\", false, false)).deleteRecursively();
    onDriveC ("ProgramData/VST3 Presets/Hollowbeam").deleteRecursively();

    const auto install = runWine ({CORVALIS_INSTALLER, "/S"});
    ASSERT_EQ (install.exitCode, 0) << install.output;

    const auto module = onDriveC (installedModule.fromFirstOccurrenceOf ("C:\\", false, false));
    ASSERT_TRUE (module.existsAsFile()) << module.getFullPathName();
    EXPECT_TRUE (sameBytes (module, juce::File (CORVALIS_WINDOWS_MODULE)));
    EXPECT_EQ (module.getParentDirectory()
                   .getParentDirectory()
                   .findChildFiles (juce::File::findFilesAndDirectories, false)
                   .size(),
               1)
        << "the bundle holds the Windows module alone";
    const auto clap = onDriveC (installedClap.fromFirstOccurrenceOf ("C:\\", false, false));
    ASSERT_TRUE (clap.existsAsFile()) << clap.getFullPathName();
    EXPECT_TRUE (sameBytes (clap, juce::File (CORVALIS_WINDOWS_CLAP)));
    EXPECT_TRUE (onDriveC (documentsFolder.fromFirstOccurrenceOf ("C:\\", false, false))
                     .getChildFile ("CLAP-LICENSE.txt")
                     .loadFileAsString()
                     .contains ("Permission is hereby granted"))
        << "CLAP's licence is not beside the documents";
    const auto uninstaller = registeredUninstaller();
    EXPECT_TRUE (uninstaller.contains (documentsFolder + "\\Uninstall Corvalis.exe")) << uninstaller;

    // The factory bank, as the Linux build wrote it.
    const auto installedPresets = onDriveC (presetsFolder.fromFirstOccurrenceOf ("C:\\", false, false));
    const auto bank = juce::File (CORVALIS_FACTORY_PRESETS)
                          .getChildFile ("vst3")
                          .findChildFiles (juce::File::findFiles, false, "*.vstpreset");
    ASSERT_FALSE (bank.isEmpty());
    EXPECT_EQ (installedPresets.getNumberOfChildFiles (juce::File::findFilesAndDirectories), bank.size());
    for (const auto& preset : bank)
        EXPECT_TRUE (sameBytes (installedPresets.getChildFile (preset.getFileName()), preset))
            << preset.getFileName();

    // A Windows host loads the installed plug-in from where hosts look and plays through it.
    const auto described = runProbe ({"describe", installedBundle});
    ASSERT_EQ (described.exitCode, 0) << described.output;
    EXPECT_EQ (described.report["name"].toString(), "Corvalis");

    const auto input = makeDemoSignal (48000.0, 1.0);
    const auto inputFile = folder.getChildFile ("input.wav"), outputFile = folder.getChildFile ("output.wav");
    ASSERT_TRUE (writeAudioFile (inputFile, input, 48000.0, 32));
    const auto rendered = runProbe (
        {"render", installedBundle, windowsPath (inputFile), windowsPath (outputFile), "--set", "Effect=12"});
    ASSERT_EQ (rendered.exitCode, 0) << rendered.output;
    const auto output = readAudioFile (outputFile);
    ASSERT_EQ (output.getNumSamples(), input.getNumSamples());
    EXPECT_GT (largestDifference (output, input), 0.01f) << "Effect +12 did not change the sound";

    // And the installed CLAP, from where CLAP hosts look, as the Linux CLAP plays.
    const auto clapOutputFile = folder.getChildFile ("clap-output.wav");
    const auto renderedByClap = runProbe ({"render", installedClap, windowsPath (inputFile),
                                           windowsPath (clapOutputFile), "--set", "Effect=12"});
    ASSERT_EQ (renderedByClap.exitCode, 0) << renderedByClap.output;
    const auto onLinux = crosshost::renderFresh (
        hosting::loadClap (juce::File (CORVALIS_BUILT_CLAP), 48000.0, crosshost::blockSize),
        {{}, {{"Effect", 12.0f}}}, input);
    ASSERT_EQ (onLinux.error, "");
    EXPECT_GT (largestDifference (onLinux.output, input), 0.01f);
    EXPECT_EQ (largestDifference (readAudioFile (clapOutputFile), onLinux.output), 0.0f);

    const auto uninstall = runWine ({documentsFolder + "\\Uninstall Corvalis.exe", "/S"});
    ASSERT_EQ (uninstall.exitCode, 0) << uninstall.output;
    // The uninstaller goes on from a copy of itself in the temporary folder, so that it can delete itself.
    const auto gone = [&]
    {
        return !onDriveC ("Program Files/Hollowbeam").exists() &&
               !onDriveC (installedBundle.fromFirstOccurrenceOf ("C:\\", false, false)).exists();
    };
    for (int wait = 0; wait < 300 && !gone(); ++wait)
        juce::Thread::sleep (100);
    EXPECT_FALSE (onDriveC ("Program Files/Hollowbeam").exists());
    EXPECT_FALSE (onDriveC (installedBundle.fromFirstOccurrenceOf ("C:\\", false, false)).exists());
    EXPECT_FALSE (onDriveC ("Program Files/Common Files/VST3").exists()) << "the VST3 folder was left empty";
    EXPECT_FALSE (onDriveC ("Program Files/Common Files/CLAP").exists()) << "the CLAP folder was left empty";
    EXPECT_FALSE (onDriveC ("ProgramData/VST3 Presets").exists()) << "the presets folders were left empty";
    EXPECT_FALSE (registeredUninstaller().contains ("Uninstall Corvalis.exe"));
}

TEST_F (WindowsPackages, ZipUnpacksToTheSameModulesWithTheReadmeAndLicences)
{
    juce::ChildProcess unpack;
    ASSERT_TRUE (unpack.start (juce::StringArray{CORVALIS_CMAKE, "-E", "chdir", folder.getFullPathName(),
                                                 CORVALIS_CMAKE, "-E", "tar", "xf", CORVALIS_WINDOWS_ZIP}));
    unpack.waitForProcessToFinish (60000);
    ASSERT_EQ (unpack.getExitCode(), 0u);

    const auto top = folder.getChildFile ("corvalis-" CORVALIS_VERSION "-windows-x64");
    juce::StringArray files;
    for (const auto& file : top.findChildFiles (juce::File::findFiles, true))
        files.add (file.getRelativePathFrom (top));
    files.sort (false);
    EXPECT_EQ (files.joinIntoString (", "),
               "CLAP-LICENSE.txt, Corvalis.clap, "
               "Corvalis.vst3/Contents/x86_64-win/Corvalis.vst3, FONTS-LICENSE.txt, "
               "LICENSE.txt, README.txt");
    EXPECT_TRUE (sameBytes (top.getChildFile ("Corvalis.vst3/Contents/x86_64-win/Corvalis.vst3"),
                            juce::File (CORVALIS_WINDOWS_MODULE)));
    EXPECT_TRUE (sameBytes (top.getChildFile ("Corvalis.clap"), juce::File (CORVALIS_WINDOWS_CLAP)));
    EXPECT_TRUE (top.getChildFile ("LICENSE.txt").loadFileAsString().contains ("for Corvalis by Hollowbeam"));
    EXPECT_TRUE (
        top.getChildFile ("CLAP-LICENSE.txt").loadFileAsString().contains ("Permission is hereby granted"));
}
