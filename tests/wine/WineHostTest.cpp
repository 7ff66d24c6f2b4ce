// The Windows module of the release bundle loaded by a Windows host under Wine (the probe), and compared
// with the Linux module of the same bundle loaded here: same identity, same sound, exchangeable state.
#include "../support/ProjectBlock.h"
#include "WineRenderTest.h"

namespace
{
// Three kinds of probe run are checked here: a description of the plug-in, an inspection of its
// factory, and renders. The first two are held against literals, the renders against
// renderOnLinux, which feeds the same input to the bundle's Linux module. Sound may differ by a
// small tolerance, but saved state must match byte for byte, in both directions. Reports are read
// by property name, and a property that is absent reads as an empty string here.
juce::String text (const juce::var& report, const char* name)
{
    return report.getProperty (name, {}).toString();
}

// The largest difference allowed for a sample, about -120 dB relative to 1.0. It is ten thousand
// times smaller than the 0.01 by which a render must differ from the input, so a Windows module
// that passed the input through could not meet both checks.
constexpr float tolerance = 1.0e-6f;

// Hands the whole bundle to the base class, not the module inside it, so the probe is given the
// same path that the Linux side loads.
class WineHost : public WineRenderTest
{
protected:
    WineHost() : WineRenderTest (releaseBundle()) {}

    void SetUp() override
    {
        // The bundle also holds the Linux module, so its folder can exist without a Windows one;
        // the module file itself is looked for.
        ASSERT_TRUE (releaseBundle().getChildFile ("Contents/x86_64-win/Corvalis.vst3").existsAsFile());
        WineRenderTest::SetUp();
    }

    // The Linux module of the same bundle, driven through the same steps as the probe drives its own.
    juce::AudioBuffer<float> renderOnLinux (const crosshost::Settings& settings,
                                            juce::MemoryBlock* saved = nullptr,
                                            juce::StringArray* parameterTexts = nullptr)
    {
        // A new instance is loaded for each call, so a render depends only on the settings passed
        // in.
        auto rendered = crosshost::renderFresh (
            hosting::loadVst3 (releaseBundle(), crosshost::sampleRate, crosshost::blockSize), settings,
            input);
        EXPECT_EQ (rendered.error, "");
        // Both pointers are optional, and are filled only for callers that also want the saved
        // state or the parameter texts.
        if (saved != nullptr)
            *saved = rendered.saved;
        if (parameterTexts != nullptr)
            *parameterTexts = rendered.texts;
        return rendered.output;
    }
};
} // namespace

TEST_F (WineHost, LoadsTheWindowsModuleWithItsIdentityAndParameters)
{
    const auto run = runProbe ({"describe", windowsPath (releaseBundle())});
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto& report = run.report;

    EXPECT_EQ (text (report, "name"), "Corvalis");
    EXPECT_EQ (text (report, "processorName"), "Corvalis");
    EXPECT_EQ (text (report, "vendor"), "Hollowbeam");
    EXPECT_EQ (text (report, "version"), CORVALIS_VERSION);
    EXPECT_EQ (text (report, "category"), "Fx");
    EXPECT_EQ (text (report, "format"), "VST3");
    // Compared as vars and not converted to bool: a missing property is void, which does not equal
    // false, so it fails instead of passing for a no.
    EXPECT_EQ (report["isInstrument"], juce::var (false));
    EXPECT_EQ (report["acceptsMidi"], juce::var (false));
    EXPECT_EQ (report["producesMidi"], juce::var (false));
    EXPECT_EQ (report["isMidiEffect"], juce::var (false));

    // Joining the names checks their number and order along with their spelling.
    EXPECT_EQ (stringsOf (report["parameters"]).joinIntoString (","), "Effect,Attack,Release,Tone,Bypass");
    EXPECT_EQ (report["bypassIsLast"], juce::var (true)) << "the host's bypass is not the last parameter";

    const auto layouts = report["layouts"];
    EXPECT_EQ (layouts["monoToMono"], juce::var (true));
    EXPECT_EQ (layouts["stereoToStereo"], juce::var (true));
    EXPECT_EQ (layouts["monoToStereo"], juce::var (false));
}

TEST_F (WineHost, FactoryHasTheTwoClassesAndTheEntryPointsAlwaysSucceed)
{
    const auto run = runProbe ({"factory", windowsPath (releaseBundle())});
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto& report = run.report;

    // The calls nest and then start over: two entries, two exits that balance them, and one more
    // pair to show that the module can be entered again after it was fully left.
    EXPECT_EQ (stringsOf (report["entryPointResults"]).joinIntoString (","), "1,1,1,1,1,1")
        << "InitDll, InitDll, ExitDll, ExitDll, InitDll, ExitDll";
    EXPECT_EQ (report["sameFactoryOnSecondCall"], juce::var (true));
    // Both calls return the same object, and each one leaves the caller holding a reference, hence
    // 2.
    EXPECT_EQ (report["referencesAfterTwoCalls"], juce::var (2));

    EXPECT_EQ (text (report, "vendor"), "Hollowbeam");
    EXPECT_EQ (text (report, "url"), "");
    EXPECT_EQ (text (report, "email"), "");
    EXPECT_EQ (report["flags"], juce::var (16));

    // One class id in two forms: the text, and the bytes as they lie in memory in the Windows GUID
    // layout. The first four bytes and the next two pairs are reversed, the last eight kept in
    // order: ABCDEF01 becomes 01 EF CD AB, 9182 becomes 82 91, FAEB becomes EB FA, and 4D616E75
    // stays 4D 61 6E 75.
    struct Expected
    {
        const char* cid;
        const char* bytes;
        const char* category;
    };
    const Expected classes[] = {{"ABCDEF019182FAEB4D616E7555683263",
                                 "01 EF CD AB 82 91 EB FA 4D 61 6E 75 55 68 32 63", "Audio Module Class"},
                                {"ABCDEF011234ABCD4D616E7555683263",
                                 "01 EF CD AB 34 12 CD AB 4D 61 6E 75 55 68 32 63",
                                 "Component Controller Class"}};

    const auto* reported = report["classes"].getArray();
    ASSERT_NE (reported, nullptr);
    // Fatal, because the loop below takes both entries by index.
    ASSERT_EQ (reported->size(), 2);
    for (int index = 0; index < 2; ++index)
    {
        // Entries are matched by position, so the component must be listed before its controller.
        const auto& c = reported->getReference (index);
        EXPECT_EQ (text (c, "cid"), classes[index].cid) << index;
        EXPECT_EQ (text (c, "cidBytes"), classes[index].bytes) << index;
        EXPECT_EQ (text (c, "category"), classes[index].category) << index;
        EXPECT_EQ (c["cardinality"], juce::var (0x7FFFFFFF)) << index;
        EXPECT_EQ (text (c, "name"), "Corvalis") << index;
        EXPECT_EQ (c["classFlags"], juce::var (0)) << index;
        EXPECT_EQ (text (c, "subCategories"), "Fx") << index;
        EXPECT_EQ (text (c, "vendor"), "Hollowbeam") << index;
        EXPECT_EQ (text (c, "version"), CORVALIS_VERSION) << index;
        EXPECT_EQ (text (c, "sdkVersion"), "VST 3.7.2") << index;
    }

    // The component names its controller by class id, and a host creates the controller from that
    // id, so it has to be the second class of the factory.
    EXPECT_EQ (text (report, "controllerOfComponent"), classes[1].cid);
    EXPECT_EQ (report["eventBusesIn"], juce::var (0));
    EXPECT_EQ (report["eventBusesOut"], juce::var (0));
    EXPECT_EQ (report["audioBusesIn"], juce::var (1));
    EXPECT_EQ (report["audioBusesOut"], juce::var (1));
}

TEST_F (WineHost, ProcessesTheSameInputLikeTheLinuxModule)
{
    const hosting::NamedValues settings[] = {
        {{"Effect", 12.0f}, {"Attack", 2.0f}, {"Release", 7.0f}, {"Tone", 2.0f}},
        {{"Effect", -15.5f}, {"Attack", 8.0f}, {"Release", 1.0f}, {"Tone", 6.0f}},
    };

    std::vector<juce::AudioBuffer<float>> linuxOutputs;
    for (const auto& values : settings)
    {
        const auto options = optionsOf (values);
        juce::AudioBuffer<float> windowsOutput;
        const auto run = renderOnWindows (options, windowsOutput);
        ASSERT_EQ (run.exitCode, 0) << run.output;

        // Stored first and then read through a reference, which stays valid only until the next
        // push_back may move the buffers; it is not used beyond this pass.
        linuxOutputs.push_back (renderOnLinux ({{}, values}));
        const auto& linuxOutput = linuxOutputs.back();
        EXPECT_GT (largestDifference (linuxOutput, input), 0.01f) << "the settings did not change the sound";
        EXPECT_LE (largestDifference (windowsOutput, linuxOutput), tolerance) << options.joinIntoString (" ");
    }

    EXPECT_GT (largestDifference (linuxOutputs[0], linuxOutputs[1]), 0.01f);
}

TEST_F (WineHost, StateSavedByTheLinuxModuleRestoresInTheWindowsModule)
{
    // A project with memory slots and the third slot active, as the Linux module saves it.
    crosshost::Settings restoreProject;
    // The four numbers come back below as Effect, Attack, Release and Tone. The slot index counts
    // from 0, so 2 is the third slot.
    restoreProject.pluginBlock = projectBlock (
        {{"audioProcessingMemory", 2}, {"MEM_1_effectValue", 12.5}, {"MEM_0_eqMode", 1}}, {7.3, 2, 8, 5});

    juce::MemoryBlock savedOnLinux;
    // This pass turns the built block into one written by the module itself, and that is the block
    // the Windows module must later return unchanged.
    renderOnLinux (restoreProject, &savedOnLinux);
    ASSERT_FALSE (savedOnLinux.isEmpty());
    // Rendered again from the saved block, so that the Linux reference starts from the same state
    // as the Windows render.
    const auto linuxOutput = renderOnLinux ({savedOnLinux, {}});

    const auto stateIn = folder.getChildFile ("linux.state"),
               stateOut = folder.getChildFile ("windows.state");
    ASSERT_TRUE (stateIn.replaceWithData (savedOnLinux.getData(), savedOnLinux.getSize()));
    juce::AudioBuffer<float> windowsOutput;
    const auto run = renderOnWindows (
        {"--state-in", windowsPath (stateIn), "--state-out", windowsPath (stateOut)}, windowsOutput);
    ASSERT_EQ (run.exitCode, 0) << run.output;

    EXPECT_EQ (crosshost::reportedTexts (run.report).joinIntoString (","),
               "Effect=7.3,Attack=2,Release=8,Tone=5,Bypass=Off");
    EXPECT_LE (largestDifference (windowsOutput, linuxOutput), tolerance);

    juce::MemoryBlock savedOnWindows;
    ASSERT_TRUE (stateOut.loadFileAsData (savedOnWindows));
    EXPECT_EQ (savedOnWindows, savedOnLinux)
        << "the Windows module saved a different block than it was given";
    // Equal blocks would not show that the slots survived, since the Linux module could have
    // dropped them in its own first save. The attributes are therefore read back from the XML
    // inside the block.
    const auto xml =
        juce::AudioProcessor::getXmlFromBinary (savedOnWindows.getData(), (int) savedOnWindows.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("audioProcessingMemory"), "2");
    EXPECT_EQ (xml->getStringAttribute ("MEM_1_effectValue"), "12.5");
    EXPECT_EQ (xml->getStringAttribute ("MEM_0_eqMode"), "1");
}

TEST_F (WineHost, StateSavedByTheWindowsModuleRestoresInTheLinuxModule)
{
    const auto stateOut = folder.getChildFile ("windows.state");
    juce::AudioBuffer<float> windowsOutput;
    // Here the values go in through the probe's options, so the state originates in the Windows
    // module.
    const auto run = renderOnWindows ({"--set", "Effect=-6.5", "--set", "Attack=9", "--set", "Release=2",
                                       "--set", "Tone=0", "--state-out", windowsPath (stateOut)},
                                      windowsOutput);
    ASSERT_EQ (run.exitCode, 0) << run.output;

    juce::MemoryBlock savedOnWindows;
    ASSERT_TRUE (stateOut.loadFileAsData (savedOnWindows));
    // Two empty blocks would compare equal at the end, so an empty save stops the test here.
    ASSERT_FALSE (savedOnWindows.isEmpty());

    juce::MemoryBlock savedAgainOnLinux;
    juce::StringArray linuxTexts;
    const auto linuxOutput = renderOnLinux ({savedOnWindows, {}}, &savedAgainOnLinux, &linuxTexts);

    // The texts show that the Linux module took the values from the block, as it was given no
    // others.
    EXPECT_EQ (linuxTexts.joinIntoString (","), "Effect=-6.5,Attack=9,Release=2,Tone=0,Bypass=Off");
    EXPECT_GT (largestDifference (linuxOutput, input), 0.01f);
    EXPECT_LE (largestDifference (windowsOutput, linuxOutput), tolerance);
    // Loading and saving again must change nothing, or a project would alter just by being opened
    // on the other system.
    EXPECT_EQ (savedAgainOnLinux, savedOnWindows)
        << "the Linux module saved a different block than it was given";
}
