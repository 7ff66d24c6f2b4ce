// The built VST3's editor in a real window on an X server, as a DAW shows it: drawn where its layout puts
// things, and a mouse click on a tone button reaching the host as a change of Tone.
#include <gtest/gtest.h>

#include "PluginHost.h"
#include "XSession.h"

#include <cstdlib>
#include <iostream>
#include <optional>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int waitLimitMs = 10000;

const juce::Colour background{0xff202328};
const juce::Colour accent{0xff358cff};

constexpr int natural = 3;
constexpr int sharp = 6;

// Points in the editor's own coordinates at its working size, 550 x 328.
const juce::Point<int> emptySpot{20, 150};
const juce::Point<int> leftOfBand{31, 283};
const juce::Point<int> bandLeftOfStrip{32, 283};
const juce::Point<int> bandBetweenFirstSegments{101, 283};

juce::Rectangle<int> toneButton (int index)
{
    return {34 + 69 * index, 274, 67, 18};
}

// Inside a segment, clear of its centred caption and of the rounded ends of the strip.
juce::Point<int> segmentFill (int index)
{
    return toneButton (index).getPosition() + juce::Point<int>{4, 9};
}

::testing::AssertionResult showsColour (const juce::Image& shot, juce::Point<int> at, juce::Colour expected)
{
    const auto actual = shot.getPixelAt (at.x, at.y);
    const auto within = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= 2; };

    if (within (actual.getRed(), expected.getRed()) && within (actual.getGreen(), expected.getGreen()) &&
        within (actual.getBlue(), expected.getBlue()))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure()
           << "pixel (" << at.x << ", " << at.y << ") is " << actual.toDisplayString (false) << ", expected "
           << expected.toDisplayString (false);
}

// Runs the message loop, which also carries the plug-in's drawing, timers and messages, until the
// condition holds or the limit has passed.
template <typename Condition> bool pumpUntil (Condition condition)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) waitLimitMs;

    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        hosting::runMessageLoop (20);
    }

    return true;
}

juce::File saveArtefact (const juce::Image& shot, const juce::String& name)
{
    const auto file = juce::File (CORVALIS_TEST_ARTEFACTS).getChildFile (name);
    file.getParentDirectory().createDirectory();
    file.deleteFile();

    if (juce::FileOutputStream stream (file); shot.isValid() && stream.openedOk())
        juce::PNGImageFormat().writeImageToStream (shot, stream);

    std::cout << "screenshot: " << file.getFullPathName() << std::endl;
    return file;
}

// A home of the test's own in which the agreement has been accepted, so that the editor opens at its
// working size and the user's real documents are never touched.
class AcceptedAgreementHome
{
public:
    AcceptedAgreementHome()
    {
        if (const auto* home = std::getenv ("HOME"))
            previousHome = home;

        const auto record =
            folder.getChildFile ("Documents/Hollowbeam/Corvalis/end user license agreement.txt");
        record.create();
        record.replaceWithText ("accepted");
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~AcceptedAgreementHome()
    {
        if (previousHome.has_value())
            setenv ("HOME", previousHome->toRawUTF8(), 1);
        else
            unsetenv ("HOME");

        folder.deleteRecursively();
    }

private:
    std::optional<juce::String> previousHome;
    juce::File folder = juce::File::createTempFile ("corvalis-window-home");
};
} // namespace

TEST (EditorWindow, DrawsItsLayoutAndTakesAMouseClickOnSharp)
{
    if (const auto problem = xsession::useDisplay(); problem.isNotEmpty())
        GTEST_SKIP() << "no X server: install xvfb (" << problem << ")";

    xsession::installErrorHandlers();
    const AcceptedAgreementHome home;

    auto loaded = hosting::loadVst3 (juce::File (CORVALIS_BUILT_VST3), sampleRate, blockSize);
    ASSERT_NE (loaded.instance, nullptr) << loaded.error;
    auto& plugin = *loaded.instance;
    plugin.prepareToPlay (sampleRate, blockSize);

    auto* tone = hosting::findParameter (plugin, "Tone");
    ASSERT_NE (tone, nullptr);
    ASSERT_EQ (tone->getText (tone->getValue(), 16), juce::String ("3"));

    std::unique_ptr<juce::AudioProcessorEditor> window (plugin.createEditorIfNeeded());
    ASSERT_NE (window, nullptr);

    // No title bar, and under Xvfb no window manager to move it: the window's pixels are the editor's.
    window->setTopLeftPosition (40, 40);
    window->addToDesktop (0);
    window->setVisible (true);
    // Again, now that the plug-in's own JUCE has opened its connection and may have put in its handler.
    xsession::installErrorHandlers();

    ASSERT_EQ (window->getLocalBounds(), juce::Rectangle<int> (550, 328)) << "the agreement panel is showing";
    const auto area = window->getScreenBounds();

    juce::Image shot;
    const auto drawn = pumpUntil (
        [&]
        {
            shot = xsession::captureScreen (area);
            return shot.isValid() && showsColour (shot, emptySpot, background) &&
                   showsColour (shot, bandBetweenFirstSegments, accent);
        });
    const auto before = saveArtefact (shot, "editor-window.png");
    ASSERT_TRUE (drawn) << "the editor did not appear on the screen; see " << before.getFullPathName();

    EXPECT_TRUE (showsColour (shot, emptySpot, background));
    EXPECT_TRUE (showsColour (shot, leftOfBand, background));
    EXPECT_TRUE (showsColour (shot, bandLeftOfStrip, accent));
    EXPECT_TRUE (showsColour (shot, bandBetweenFirstSegments, accent));
    EXPECT_TRUE (showsColour (shot, segmentFill (natural), accent));
    EXPECT_TRUE (showsColour (shot, segmentFill (sharp), background));

    const auto target = area.getPosition() + toneButton (sharp).getCentre();
    juce::ChildProcess xdotool;
    ASSERT_TRUE (xdotool.start (
        {"xdotool", "mousemove", juce::String (target.x), juce::String (target.y), "click", "1"}))
        << "install xdotool";
    const auto xdotoolOutput = xdotool.readAllProcessOutput();
    ASSERT_EQ (xdotool.getExitCode(), 0u) << "xdotool failed (is it installed?): " << xdotoolOutput;

    EXPECT_TRUE (pumpUntil ([&] { return tone->getValue() == 1.0f; }))
        << "Tone is still " << tone->getText (tone->getValue(), 16);
    EXPECT_EQ (tone->getText (tone->getValue(), 16), juce::String ("6"));

    const auto relit = pumpUntil (
        [&]
        {
            shot = xsession::captureScreen (area);
            return shot.isValid() && showsColour (shot, segmentFill (sharp), accent);
        });
    const auto after = saveArtefact (shot, "editor-window-after-click.png");
    EXPECT_TRUE (relit) << "see " << after.getFullPathName();
    EXPECT_TRUE (showsColour (shot, segmentFill (sharp), accent));
    EXPECT_TRUE (showsColour (shot, segmentFill (natural), background));

    window.reset();
    plugin.releaseResources();
    loaded.instance.reset();
}
