/*
 * Drives a plug-in editor from outside for the window tests: it hosts the editor in a desktop
 * window, sends it real mouse and keyboard input through the xdotool program, and reads the result
 * back from screenshots. HostedEditor has to exist before clicks or keys have a target. Colour
 * checks and input calls return assertion results, so a test sees the pixel found or xdotool's own
 * output when one fails.
 */
#include "EditorOnScreen.h"

#include "XSession.h"
#include "support/Pixels.h"
#include "support/ProgramRun.h"

#include <iostream>

namespace onscreen
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

ProgramRun runXdotool (const juce::StringArray& arguments, int streams)
{
    juce::StringArray command{"xdotool"};
    command.addArray (arguments);
    return runProgram (command, streams);
}

::testing::AssertionResult xdotoolSucceeds (const juce::StringArray& arguments)
{
    const auto run = runXdotool (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
    if (run.exitCode == 0)
        return ::testing::AssertionSuccess();
    // A negative exit code without a timeout is taken to mean that xdotool never started, so the
    // message asks for it to be installed instead of quoting output.
    if (run.exitCode < 0 && !run.timedOut)
        return ::testing::AssertionFailure() << "xdotool could not be run: install it";
    return ::testing::AssertionFailure() << "xdotool failed: " << run.output;
}
} // namespace

::testing::AssertionResult showsColour (const juce::Image& shot, juce::Point<int> at, juce::Colour expected)
{
    const auto actual = shot.getPixelAt (at.x, at.y);
    // The bounds test makes a point outside the shot fail whatever colour is expected, and so does
    // an invalid image, whose bounds are empty.
    if (shot.getBounds().contains (at) && sameRgb (actual, expected))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure()
           << "pixel (" << at.x << ", " << at.y << ") is " << actual.toDisplayString (false) << ", expected "
           << expected.toDisplayString (false);
}

Ink inkIn (const juce::Image& shot, juce::Rectangle<int> area, juce::Colour background)
{
    // Clearly apart: more than a quarter of the way to white or to the accent, not a shade of smoothing.
    constexpr int shading = 64;
    Ink ink;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (!sameRgb (shot.getPixelAt (x, y), background, shading))
            {
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                // The first pixel found sets the extent and later ones widen it: pixels at (3, 5)
                // and (7, 6) give x 3, y 5, width 5, height 2.
                ink.extent = ink.pixels++ == 0 ? pixel : ink.extent.getUnion (pixel);
            }
    return ink;
}

juce::File saveArtefact (const juce::Image& shot, const juce::String& name)
{
    const auto file = juce::File (CORVALIS_TEST_ARTEFACTS).getChildFile (name);
    file.getParentDirectory().createDirectory();
    // FileOutputStream appends to an existing file, so the picture of an earlier run has to go
    // first.
    file.deleteFile();

    if (juce::FileOutputStream stream (file); shot.isValid() && stream.openedOk())
        juce::PNGImageFormat().writeImageToStream (shot, stream);

    std::cout << "screenshot: " << file.getFullPathName() << std::endl;
    return file;
}

::testing::AssertionResult clickAt (juce::Point<int> screenPoint)
{
    // One xdotool run does both, in order, so the press lands after the pointer has moved.
    return xdotoolSucceeds (
        {"mousemove", juce::String (screenPoint.x), juce::String (screenPoint.y), "click", "1"});
}

::testing::AssertionResult typeKeys (const juce::StringArray& keys)
{
    juce::StringArray arguments{"key", "--delay", "20"};
    arguments.addArray (keys);
    return xdotoolSucceeds (arguments);
}

juce::String xdotoolOutput (const juce::StringArray& arguments)
{
    // Only standard output is captured, which keeps error text out of the value that callers
    // parse.
    const auto run = runXdotool (arguments, juce::ChildProcess::wantStdOut);
    return run.exitCode == 0 ? run.output.trim() : juce::String();
}

HostedEditor::HostedEditor (const juce::File& bundle, juce::Point<int> topLeft, float contentScale)
    : loaded (bundle.hasFileExtension ("lv2")
                  ? hosting::loadLv2 (bundle, CORVALIS_LV2_URI, sampleRate, blockSize)
                  : hosting::loadVst3 (bundle, sampleRate, blockSize))
{
    if (loaded.instance == nullptr)
        return;

    loaded.instance->prepareToPlay (sampleRate, blockSize);
    window.reset (loaded.instance->createEditorIfNeeded());
    if (window == nullptr)
    {
        // The plug-in stays loaded here, so plugin() is not null although there is no window;
        // screenBounds() is then empty.
        loaded.error = "the plug-in has no editor";
        return;
    }

    if (contentScale != 1.0f)
        window->setScaleFactor (contentScale);
    window->setTopLeftPosition (topLeft);
    window->addToDesktop (0);
    window->setVisible (true);
    // Again, now that the plug-in's own JUCE has opened its connection and may have put in its handler.
    xsession::installErrorHandlers();
}

HostedEditor::~HostedEditor()
{
    // The editor refers to its processor, so it goes first, before the resources are released and
    // the instance is destroyed with the members.
    window.reset();
    if (loaded.instance != nullptr)
        loaded.instance->releaseResources();
}

juce::Rectangle<int> HostedEditor::screenBounds() const
{
    return window != nullptr ? window->getScreenBounds() : juce::Rectangle<int>();
}
} // namespace onscreen
