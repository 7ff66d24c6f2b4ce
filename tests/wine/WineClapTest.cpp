// The Windows Corvalis.clap loaded by a Windows host under Wine (the probe, through our CLAP host built for
// Windows), and compared with the Linux Corvalis.clap driven here through the same steps: the same
// descriptor and parameters, the same samples, and state that moves between the two unchanged.
#include "CrossClap.h"
#include "WineRenderTest.h"

#include <cstring>

namespace
{
// The probe runs the Windows plug-in and hands back a report and its audio, while renderOnLinux
// loads the Linux one in this process and feeds it the fixture's input. Rendered sound is compared
// bit by bit with no tolerance, and the reports are compared as JSON text. State travels between
// the two through files in the fixture's folder, whose paths are rewritten for Windows before the
// probe gets them.
const juce::File linuxClap{CORVALIS_BUILT_CLAP}, windowsClap{CORVALIS_WINDOWS_CLAP};

// The number of samples whose bits differ; every one when the shapes differ.
int differingSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // A mismatch in shape has to leave before the loop, which takes its bounds from a alone and
    // would read past a smaller b. The floor of 1 covers empty buffers: 2 channels of 0 samples
    // against 1 channel of 0 samples gives max (0, 1) = 1, not a match.
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return std::max (a.getNumChannels() * a.getNumSamples(), 1);
    int differing = 0;
    // Comparing bytes is stricter than comparing floats: 0.0f and -0.0f count as different, and
    // two NaNs with the same bits count as equal.
    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        for (int i = 0; i < a.getNumSamples(); ++i)
            differing += std::memcmp (a.getReadPointer (channel, i), b.getReadPointer (channel, i),
                                      sizeof (float)) != 0;
    return differing;
}

class WineClap : public WineRenderTest
{
protected:
    WineClap() : WineRenderTest (windowsClap) {}

    void SetUp() override
    {
        // A fatal failure here returns before the base set-up runs, and GoogleTest then skips the
        // test body.
        ASSERT_TRUE (windowsClap.existsAsFile());
        WineRenderTest::SetUp();
    }

    // Loads the plug-in anew on each call, so nothing set by one render reaches the next. The
    // error check is an EXPECT because ASSERT needs a function returning void; after a failure the
    // caller still receives the result.
    crosshost::Rendered renderOnLinux (const crosshost::Settings& settings)
    {
        auto rendered = crosshost::renderFresh (
            hosting::loadClap (linuxClap, settings.rate, crosshost::blockSize), settings, input);
        EXPECT_EQ (rendered.error, "");
        return rendered;
    }
};
} // namespace

TEST_F (WineClap, OffersTheLinuxClapsDescriptorAndParametersAndEmbedsInAWin32Window)
{
    const auto run = runProbe ({"describe-clap", windowsPath (windowsClap)});
    ASSERT_EQ (run.exitCode, 0) << run.output;
    auto onWindows = run.report;

    juce::String error;
    auto onLinux = crosshost::describeClap (linuxClap, error);
    ASSERT_EQ (error, "");
    // The report must be an object before its DynamicObject is used below.
    ASSERT_TRUE (onLinux.isObject());

    EXPECT_EQ (onWindows["windowApi"].toString(), "win32");
    EXPECT_EQ (onLinux["windowApi"].toString(), "x11");
    // The window API is the one property meant to differ, so it is checked by itself and then
    // taken out of both reports. The JSON comparison covers all that remains, the order of the
    // properties included.
    onWindows.getDynamicObject()->removeProperty ("windowApi");
    onLinux.getDynamicObject()->removeProperty ("windowApi");
    EXPECT_EQ (juce::JSON::toString (onWindows), juce::JSON::toString (onLinux));

    // Agreement alone would also hold if both builds were wrong in the same way, so the main
    // values are pinned to literals too.
    EXPECT_EQ (onWindows["descriptor"]["id"].toString(), "com.hollowbeam.corvalis");
    EXPECT_EQ (onWindows["descriptor"]["version"].toString(), CORVALIS_VERSION);
    EXPECT_EQ (stringsOf (onWindows["descriptor"]["features"]).joinIntoString (","),
               "audio-effect,compressor,expander,stereo,mono");
    const auto* parameters = onWindows["parameters"].getArray();
    ASSERT_NE (parameters, nullptr);
    juce::StringArray names;
    for (const auto& parameter : *parameters)
        names.add (parameter["name"].toString());
    EXPECT_EQ (names.joinIntoString (","), "Effect,Attack,Release,Tone,Bypass");
}

TEST_F (WineClap, PlaysTheSameSamplesAsTheLinuxClap)
{
    // The first two rows are compared with each other at the end, so they must stay far enough
    // apart to sound different.
    const hosting::NamedValues settings[] = {
        {{"Effect", 12.0f}, {"Attack", 2.0f}, {"Release", 7.0f}, {"Tone", 2.0f}},
        {{"Effect", -15.5f}, {"Attack", 8.0f}, {"Release", 1.0f}, {"Tone", 6.0f}},
        {{"Effect", 20.0f}, {"Attack", 1.0f}, {"Release", 9.0f}, {"Tone", 0.0f}},
    };

    std::vector<juce::AudioBuffer<float>> linuxOutputs;
    for (const auto& values : settings)
    {
        const auto options = optionsOf (values);
        juce::AudioBuffer<float> windowsOutput;
        const auto run = renderOnWindows (options, windowsOutput);
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto linuxOutput = renderOnLinux ({{}, values}).output;
        // Two plug-ins that both passed the input through would agree to the bit, so the output
        // must first differ from the input.
        EXPECT_GT (largestDifference (linuxOutput, input), 0.01f) << "the settings did not change the sound";
        EXPECT_EQ (differingSamples (windowsOutput, linuxOutput), 0)
            << options.joinIntoString (" ") << ": at most " << largestDifference (windowsOutput, linuxOutput)
            << " apart";
        linuxOutputs.push_back (linuxOutput);
    }

    // Shows that the values themselves matter, not just that the plug-in alters the sound in some
    // fixed way.
    EXPECT_GT (largestDifference (linuxOutputs[0], linuxOutputs[1]), 0.01f);
}

TEST_F (WineClap, StateMovesBetweenTheLinuxAndTheWindowsClapUnchanged)
{
    // Saved by the Linux CLAP after playing with these settings, loaded by the Windows one.
    const hosting::NamedValues values{{"Effect", 7.5f}, {"Attack", 3.0f}, {"Release", 8.0f}, {"Tone", 5.0f}};
    const auto savedOnLinux = renderOnLinux ({{}, values}).saved;
    ASSERT_FALSE (savedOnLinux.isEmpty());
    // The reference is a Linux render restored from the block, not the one that saved it, so both
    // sides start from the same state.
    const auto restoredOnLinux = renderOnLinux ({savedOnLinux, {}});

    const auto stateIn = folder.getChildFile ("onLinux.state"),
               stateOut = folder.getChildFile ("windows.state");
    ASSERT_TRUE (stateIn.replaceWithData (savedOnLinux.getData(), savedOnLinux.getSize()));
    juce::AudioBuffer<float> windowsOutput;
    const auto run = renderOnWindows (
        {"--state-in", windowsPath (stateIn), "--state-out", windowsPath (stateOut)}, windowsOutput);
    ASSERT_EQ (run.exitCode, 0) << run.output;

    // The CLAP reports Tone as a name, so the 5.0 set above reads Sizzle; Bypass was not set and
    // reads Off.
    EXPECT_EQ (crosshost::reportedTexts (run.report).joinIntoString (","),
               "Effect=7.5,Attack=3,Release=8,Tone=Sizzle,Bypass=Off");
    EXPECT_EQ (crosshost::reportedTexts (run.report), restoredOnLinux.texts);
    EXPECT_EQ (differingSamples (windowsOutput, restoredOnLinux.output), 0);

    // Saved again by the Windows CLAP: the bytes it was given, which the Linux CLAP plays as before.
    juce::MemoryBlock savedOnWindows;
    ASSERT_TRUE (stateOut.loadFileAsData (savedOnWindows));
    EXPECT_EQ (savedOnWindows, savedOnLinux) << "the Windows CLAP saved a different block than it was given";
    EXPECT_EQ (differingSamples (renderOnLinux ({savedOnWindows, {}}).output, restoredOnLinux.output), 0);
}
