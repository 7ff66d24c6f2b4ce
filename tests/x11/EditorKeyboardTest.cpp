// The built VST3's editor in a real window, worked with the keyboard alone after one click on an empty
// spot: the agreement accepted with Tab and Space, then every control reached by Tab and changed by its
// keys, checked by what the host sees. The focus outline is looked for on the screen: none before the
// first key, then around each control that Tab reaches.
#include <gtest/gtest.h>

#include "EditorOnScreen.h"
#include "XSession.h"
#include "support/Tone.h"

using namespace onscreen;
using namespace onscreen::layout;

using EditorKeyboard = OnScreenTest;

namespace
{
// What the host can see of the plug-in: the parameters as it shows them and the active memory slot from
// the project block.
struct HostView
{
    explicit HostView (juce::AudioPluginInstance& pluginToWatch) : plugin (pluginToWatch) {}

    juce::String parameter (const char* name) const
    {
        auto* found = hosting::findParameter (plugin, name);
        return found != nullptr ? found->getText (found->getValue(), 16) : juce::String ("(none)");
    }

    int memorySlot() const
    {
        juce::MemoryBlock state;
        plugin.getStateInformation (state);
        const auto block = hosting::vst3PluginBlock (state);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        return xml != nullptr ? xml->getIntAttribute ("audioProcessingMemory", -1) : -1;
    }

    // Bypass is no parameter: it is heard. A quiet tone that Effect lifts comes out as it went in.
    bool soundsBypassed() const
    {
        const auto input = makeTone (2, 4800, 700.0, -40.0, 48000.0);
        const auto output = hosting::renderInBlocks (plugin, input, 512);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < input.getNumSamples(); ++i)
                if (output.getSample (c, i) != input.getSample (c, i))
                    return false;
        return true;
    }

    juce::AudioPluginInstance& plugin;
};

class KeyboardSession
{
public:
    explicit KeyboardSession (juce::Rectangle<int> windowArea) : area (windowArea) {}

    juce::Image grab() const { return xsession::captureScreen (area); }

    // Waits until the screen shows the accent at a point (the focus outline there), or the limit passes.
    ::testing::AssertionResult outlineAppearsAt (juce::Point<int> point) const
    {
        juce::Image shot;
        if (pumpUntil ([&] { return showsColour (shot = grab(), point, accent); }))
            return ::testing::AssertionSuccess();
        saveArtefact (shot, "editor-keyboard-missing-outline.png");
        return ::testing::AssertionFailure()
               << "no focus outline: " << showsColour (shot, point, accent).message();
    }

    juce::Rectangle<int> area;
};
} // namespace

TEST_F (EditorKeyboard, AcceptsTheAgreementAndWorksEveryControlWithKeysAlone)
{

    const HostedEditor editor (juce::File (CORVALIS_BUILT_VST3), {40, 40});
    ASSERT_NE (editor.plugin(), nullptr) << editor.error();
    const HostView host (*editor.plugin());
    const auto area = editor.screenBounds();
    ASSERT_EQ (area.withZeroOrigin(), juce::Rectangle<int> (720, 600));
    KeyboardSession session (area);

    juce::Image shot;
    ASSERT_TRUE (
        pumpUntil ([&] { return showsColour (shot = session.grab(), agreementTextBox.getCentre(), field); }));

    // One click on the panel's empty background puts the focus inside; nothing is outlined yet.
    ASSERT_TRUE (clickAt (area.getPosition() + panelBackground));
    hosting::runMessageLoop (300);
    shot = session.grab();
    saveArtefact (shot, "editor-keyboard-before-keys.png");
    EXPECT_TRUE (showsColour (shot, focusOutlineLeftOf (acceptButton), background));
    EXPECT_TRUE (showsColour (shot, focusOutlineLeftOf (agreementTextBox), background));

    // Tab from the text reaches "I Accept", outlined; Space accepts.
    ASSERT_TRUE (typeKeys ({"Tab"}));
    EXPECT_TRUE (session.outlineAppearsAt (focusOutlineLeftOf (acceptButton)));
    saveArtefact (session.grab(), "editor-keyboard-accept-focused.png");
    ASSERT_TRUE (typeKeys ({"space"}));
    EXPECT_TRUE (pumpUntil ([&] { return home.agreementRecord().existsAsFile(); })) << "no agreement record";
    EXPECT_TRUE (pumpUntil ([&] { return editor.screenBounds().getWidth() == 550; }));
    EXPECT_EQ (editor.screenBounds(), area.withSize (550, 328));
    session.area = editor.screenBounds();

    // The focus stays in the window, on its first control: "A".
    EXPECT_TRUE (session.outlineAppearsAt (focusOutlineLeftOf (memoryButton (0))));

    // Each step: keys, then what the host must see, and where the outline must be.
    struct Step
    {
        juce::StringArray keys;
        juce::Rectangle<int> focused;
        std::function<bool()> reached;
        std::function<juce::String()> seen;
    };
    const auto parameterIs = [&host] (const char* name, const char* text)
    {
        return std::pair<std::function<bool()>, std::function<juce::String()>>{
            [=, &host] { return host.parameter (name) == text; }, [=, &host]
            { return juce::String (name) + " is " + host.parameter (name) + ", expected " + text; }};
    };
    const auto step = [] (juce::StringArray keys, juce::Rectangle<int> focused,
                          std::pair<std::function<bool()>, std::function<juce::String()>> check) {
        return Step{std::move (keys), focused, std::move (check.first), std::move (check.second)};
    };
    const auto slotIs = [&host] (int slot)
    {
        return std::pair<std::function<bool()>, std::function<juce::String()>>{
            [=, &host] { return host.memorySlot() == slot; },
            [=, &host] {
                return "the active slot is " + juce::String (host.memorySlot()) + ", expected " +
                       juce::String (slot);
            }};
    };
    const std::pair<std::function<bool()>, std::function<juce::String()>> bypassed{
        [&host] { return host.soundsBypassed(); }, [] { return juce::String ("the sound is not bypassed"); }};

    const Step steps[] = {
        step ({"Tab", "space"}, memoryButton (1), slotIs (1)),
        step ({"Tab", "Tab", "Tab", "space"}, bypassButton, bypassed),
        step ({"Tab", "Up"}, attackKnob, parameterIs ("Attack", "6")),
        step ({"Prior"}, attackKnob, parameterIs ("Attack", "8")),
        step ({"End"}, attackKnob, parameterIs ("Attack", "9")),
        step ({"Left", "Home"}, attackKnob, parameterIs ("Attack", "1")),
        step ({"Right", "Right", "Right", "Next"}, attackKnob, parameterIs ("Attack", "2")),
        step ({"Tab", "Right"}, effectKnob, parameterIs ("Effect", "0.1")),
        step ({"Prior", "Prior"}, effectKnob, parameterIs ("Effect", "2.1")),
        step ({"Down", "Next"}, effectKnob, parameterIs ("Effect", "1.0")),
        step ({"End"}, effectKnob, parameterIs ("Effect", "20.0")),
        step ({"Home"}, effectKnob, parameterIs ("Effect", "-20.0")),
        step ({"Tab", "Home", "Up"}, releaseKnob, parameterIs ("Release", "2")),
        step ({"Tab", "Right", "Right"}, toneStrip, parameterIs ("Tone", "5")),
        step ({"Left"}, toneStrip, parameterIs ("Tone", "4")),
        step ({"shift+Tab", "End"}, releaseKnob, parameterIs ("Release", "9")),
        // Round from the strip to "A", which stores slot B and recalls A's defaults.
        step ({"Tab", "Tab", "space"}, memoryButton (0), parameterIs ("Effect", "0.0")),
    };

    for (const auto& s : steps)
    {
        const auto described = s.keys.joinIntoString (" ");
        ASSERT_TRUE (typeKeys (s.keys)) << described;
        EXPECT_TRUE (pumpUntil (s.reached)) << described << ": " << s.seen();
        EXPECT_TRUE (session.outlineAppearsAt (focusOutlineLeftOf (s.focused))) << described;
    }
    EXPECT_EQ (host.memorySlot(), 0);
    EXPECT_EQ (host.parameter ("Tone"), "3");

    // Space on a tone the host moved the selection away from selects it again.
    session.area = editor.screenBounds();
    ASSERT_TRUE (typeKeys ({"shift+Tab"}));
    ASSERT_TRUE (session.outlineAppearsAt (focusOutlineLeftOf (toneStrip)));
    hosting::setPlainValue (*hosting::findParameter (*editor.plugin(), "Tone"), 0.0f);
    ASSERT_TRUE (pumpUntil ([&] { return host.parameter ("Tone") == "0"; }));
    hosting::runMessageLoop (200);
    ASSERT_TRUE (typeKeys ({"space"}));
    EXPECT_TRUE (pumpUntil ([&] { return host.parameter ("Tone") == "3"; }))
        << "Tone is " << host.parameter ("Tone");
    saveArtefact (session.grab(), "editor-keyboard-after-keys.png");
}
