// The Windows module's editor as a screen reader meets it under Wine: its UI Automation tree read through
// the system's own client functions in uiautomationcore.dll (the probe's uia requests), and its controls
// worked through their patterns, checked against what the host and the agreement record show. The probe
// runs its message loop in the multithreaded apartment for this (--mta: EditorSession.h says why).
//
// Wine 8.0 implements only part of the client side. Where the probe reports a call as one the system lacks,
// the step that needs it is printed as skipped and the test goes on with the rest; a field missing without
// such a report, and any call that failed otherwise, fails the test.
#include <gtest/gtest.h>

#include "WindowsEditor.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <tuple>
#include <utility>
#include <vector>

using namespace onscreen;
using namespace onscreen::layout;
using namespace wineeditor;

namespace
{
// UI Automation's control type ids.
constexpr int buttonType = 50000;
constexpr int checkBoxType = 50002;
constexpr int radioButtonType = 50013;
constexpr int sliderType = 50015;
constexpr int textType = 50020;
constexpr int groupType = 50026;

constexpr int toggleOff = 0;
constexpr int toggleOn = 1;

juce::String typeName (int controlType)
{
    switch (controlType)
    {
    case buttonType:
        return "button";
    case checkBoxType:
        return "check box";
    case radioButtonType:
        return "radio button";
    case sliderType:
        return "slider";
    case textType:
        return "text";
    case groupType:
        return "group";
    default:
        return "control type " + juce::String (controlType);
    }
}

// One reading of the tree (or the outcome of one pattern call) as the probe answered it.
struct Reading
{
    explicit Reading (const juce::var& answer)
        : reply (answer), unsupported (stringsOf (answer["unsupported"])),
          failed (stringsOf (answer["failed"]))
    {
        if (const auto* list = answer["elements"].getArray())
            elements = *list;
    }

    // How the system reported the call (by its name as the probe gives it) as one it lacks ("CALL:
    // E_NOTIMPL (0x80004001)"); empty if it did not.
    juce::String lacks (const juce::String& call) const
    {
        for (const auto& entry : unsupported)
            if (entry.startsWith (call + ":"))
                return entry;
        return {};
    }

    // The first element with the name in tree order, or -1.
    int find (const juce::String& name) const
    {
        for (int i = 0; i < elements.size(); ++i)
            if (elements[i]["name"].toString() == name)
                return i;
        return -1;
    }

    const juce::var& operator[] (int index) const { return elements.getReference (index); }

    // The element's direct children, by the depths of the tree order.
    std::vector<int> childrenOf (int index) const
    {
        std::vector<int> children;
        const int depth = elements[index]["depth"];
        for (int i = index + 1; i < elements.size() && (int) elements[i]["depth"] > depth; ++i)
            if ((int) elements[i]["depth"] == depth + 1)
                children.push_back (i);
        return children;
    }

    // "Memory A (radio button); Memory B (radio button); ...": names and roles as a screen reader lists them.
    std::string list (const std::vector<int>& indices) const
    {
        juce::StringArray entries;
        for (const auto index : indices)
            entries.add (elements[index]["name"].toString() + " (" +
                         typeName (elements[index]["controlType"]) + ")");
        return entries.joinIntoString ("; ").toStdString();
    }

    juce::var reply;
    juce::StringArray unsupported, failed;
    juce::Array<juce::var> elements;
};

std::string expectedList (std::initializer_list<std::pair<const char*, int>> entries)
{
    juce::StringArray list;
    for (const auto& [name, type] : entries)
        list.add (juce::String (name) + " (" + typeName (type) + ")");
    return list.joinIntoString ("; ").toStdString();
}

class WineEditorAccessibility : public WineEditorTest
{
protected:
    void TearDown() override
    {
        if (!skippedSteps.isEmpty())
            std::printf ("%d step(s) skipped for want of the system's UI Automation: %s\n",
                         skippedSteps.size(), lackingCalls.joinIntoString ("; ").toRawUTF8());
    }

    // The tree as the probe reads it now; a reading whose calls failed otherwise than for want of the
    // system fails the test.
    Reading read (WindowsEditor& windows)
    {
        const Reading tree (windows.ask ("uia"));
        EXPECT_TRUE (tree.reply.isObject()) << "the probe did not answer the uia request";
        EXPECT_FALSE (tree.reply.hasProperty ("error")) << tree.reply["error"].toString();
        EXPECT_TRUE (tree.failed.isEmpty()) << tree.failed.joinIntoString ("\n");
        return tree;
    }

    // The first reading of a session: a test can do nothing when the system reads nothing at all.
    Reading readFirst (WindowsEditor& windows)
    {
        auto tree = read (windows);
        if (tree.elements.isEmpty() && !tree.unsupported.isEmpty())
            skipWhole =
                "Wine's UI Automation reads nothing of the window: " + tree.unsupported.joinIntoString ("; ");
        return tree;
    }

    void skipStep (const juce::String& step, const juce::String& because)
    {
        std::printf ("skipped: %s (%s)\n", step.toRawUTF8(), because.toRawUTF8());
        skippedSteps.add (step);
        lackingCalls.addIfNotAlreadyThere (because);
    }

    // A field of an element, compared where the element answered it; where it did not, the system must
    // have reported the call that reads it as one it lacks, and the check is recorded as skipped.
    void expectField (const Reading& tree, int index, const char* field, const juce::var& expected,
                      const juce::String& call)
    {
        const auto& element = tree[index];
        const auto what = element["name"].toString() + "'s " + field;
        if (element.hasProperty (field))
            EXPECT_EQ (element[field].toString(), expected.toString()) << what;
        else if (const auto gap = tree.lacks (call); gap.isNotEmpty())
            skipStep ("checking " + what + " is " + expected.toString(), gap);
        else
            ADD_FAILURE() << element["name"].toString() << " has no " << field
                          << ", and the system reported no call it lacks for it";
    }

    void expectPattern (const Reading& tree, int index, const char* pattern)
    {
        const auto patterns = tree[index]["patterns"];
        const auto name = tree[index]["name"].toString();
        if (patterns.hasProperty (pattern))
            EXPECT_TRUE ((bool) patterns[pattern]) << name << " offers no " << pattern << " pattern";
        else if (const auto gap =
                     tree.lacks (juce::String ("UiaGetPropertyValue(Is") + pattern + "PatternAvailable)");
                 gap.isNotEmpty())
            skipStep ("checking that " + name + " offers the " + pattern + " pattern", gap);
        else
            ADD_FAILURE() << "nothing known of " << name << "'s " << pattern << " pattern";
    }

    // Works an element through a pattern (a uia-invoke or uia-set request). True when it was done; false,
    // with the step recorded as skipped, when the system lacks a call it needs; a failure otherwise.
    bool work (WindowsEditor& windows, const juce::String& request, const juce::String& step)
    {
        const Reading outcome (windows.ask (request));
        if ((bool) outcome.reply["done"])
            return true;
        if (outcome.failed.isEmpty() && !outcome.unsupported.isEmpty() &&
            !outcome.reply.hasProperty ("error"))
        {
            skipStep (step, outcome.unsupported.joinIntoString ("; "));
            return false;
        }
        ADD_FAILURE() << step << ": " << juce::JSON::toString (outcome.reply, true);
        return false;
    }

    // Reads the tree until the element with the name satisfies the condition, or the limit has passed;
    // returns the last reading.
    template <typename Condition>
    Reading readWhen (WindowsEditor& windows, const juce::String& name, Condition condition)
    {
        Reading tree{juce::var()};
        pumpUntil (
            [&]
            {
                tree = Reading (windows.ask ("uia"));
                const auto index = tree.find (name);
                return index >= 0 && condition (tree[index]);
            });
        EXPECT_TRUE (tree.failed.isEmpty()) << tree.failed.joinIntoString ("\n");
        return tree;
    }

    juce::String skipWhole;
    juce::StringArray skippedSteps, lackingCalls;
};

// The editor opened at its working size, the agreement accepted before, and its tree as first read; the
// test is skipped when the system reads nothing of it at all.
class WineEditorAccepted : public WineEditorAccessibility
{
protected:
    void SetUp() override
    {
        WineEditorAccessibility::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;

        windowsAgreementRecord().create();
        windows = std::make_unique<WindowsEditor> (juce::Point<int>{40, 40}, juce::StringArray{"--mta"});
        ASSERT_TRUE (windows->isOpen()) << "the probe did not open the editor";
        ASSERT_EQ (boundsIn (windows->openingState()).withZeroOrigin(), juce::Rectangle<int> (550, 328));

        tree = readFirst (*windows);
        if (skipWhole.isNotEmpty())
            GTEST_SKIP() << skipWhole;
    }

    std::unique_ptr<WindowsEditor> windows;
    Reading tree{juce::var()};
};
} // namespace

TEST_F (WineEditorAccessibility, ReadsTheAgreementPanelAndAcceptsItThroughInvoke)
{
    windowsAgreementRecord().deleteFile();
    ASSERT_FALSE (windowsAgreementRecord().exists());

    WindowsEditor windows ({40, 40}, {"--mta"});
    ASSERT_TRUE (windows.isOpen()) << "the probe did not open the editor";
    const auto area = boundsIn (windows.openingState());
    ASSERT_EQ (area.withZeroOrigin(), juce::Rectangle<int> (720, 600));

    const auto tree = readFirst (windows);
    if (skipWhole.isNotEmpty())
        GTEST_SKIP() << skipWhole;
    ASSERT_FALSE (tree.elements.isEmpty()) << "no element, and the system reported no call it lacks";

    // The plug-in window's own element (the framework's wrapper, named after the plug-in), the editor (a
    // group that does not repeat the name) under it, and under the editor nothing but the agreement panel.
    EXPECT_EQ (tree[0]["name"].toString(), "Corvalis");
    const auto editor = tree.childrenOf (0);
    ASSERT_EQ (editor.size(), 1u) << tree.list (editor);
    EXPECT_EQ (tree.list (editor), expectedList ({{"", groupType}}));
    const auto panel = tree.childrenOf (editor[0]);
    ASSERT_EQ (tree.list (panel), expectedList ({{"End user licence agreement", groupType}}));
    const auto panelChildren = tree.childrenOf (panel[0]);
    ASSERT_EQ (tree.list (panelChildren),
               expectedList ({{"Agreement text", textType}, {"I Accept", buttonType}}));
    EXPECT_EQ (tree.find ("I Decline"), -1) << "the hidden decline button is in the tree";

    const auto text = panelChildren[0];
    const auto accept = panelChildren[1];
    expectPattern (tree, text, "Text");
    expectPattern (tree, accept, "Invoke");
    const auto textRead = tree[text].hasProperty ("text");
    if (!textRead)
    {
        const auto textCalls = {juce::String ("UiaGetPatternProvider(Text)"),
                                juce::String ("TextPattern_get_DocumentRange"),
                                juce::String ("TextRange_GetText")};
        const auto lacking =
            std::find_if (textCalls.begin(), textCalls.end(),
                          [&] (const juce::String& call) { return tree.lacks (call).isNotEmpty(); });
        if (lacking != textCalls.end())
            skipStep ("reading the agreement's text through its Text pattern", tree.lacks (*lacking));
        else
            ADD_FAILURE()
                << "the agreement text element gave no text, and the system reported no call it lacks";
    }

    // The button pressed as a screen reader presses it; where the system cannot, as the user clicks it, so
    // that the rest can be read.
    if (!work (windows, "uia-invoke \"I Accept\"", "invoking I Accept through its Invoke pattern"))
    {
        std::printf ("accepting the agreement with a click instead\n");
        ASSERT_TRUE (clickAt (area.getPosition() + acceptButton.getCentre()));
    }
    ASSERT_TRUE (pumpUntil ([] { return windowsAgreementRecord().existsAsFile(); }))
        << "no record at " << windowsAgreementRecord().getFullPathName();
    const auto state = windows.stateWhen ([] (const juce::var& s) { return boundsIn (s).getWidth() == 550; });
    EXPECT_EQ (boundsIn (state), area.withSize (550, 328)) << "the window did not shrink in place";

    // What the reader read is what the user accepted: the record holds the text as shown.
    if (textRead)
    {
        EXPECT_EQ (tree[text]["text"].toString().replace ("\r\n", "\n"),
                   windowsAgreementRecord().loadFileAsString().replace ("\r\n", "\n"));
    }

    const auto after = readWhen (windows, "Memory A", [] (const juce::var&) { return true; });
    ASSERT_GE (after.find ("Memory A"), 0) << "the editor's controls did not come into the tree";
    for (const auto* gone : {"End user licence agreement", "Agreement text", "I Accept"})
        EXPECT_EQ (after.find (gone), -1) << gone << " is still in the tree";
}

TEST_F (WineEditorAccepted, ReadsEveryControlInOrderWithItsRoleValueAndState)
{
    ASSERT_FALSE (tree.elements.isEmpty()) << "no element, and the system reported no call it lacks";

    EXPECT_EQ (tree[0]["name"].toString(), "Corvalis");
    const auto editor = tree.childrenOf (0);
    ASSERT_EQ (tree.list (editor), expectedList ({{"", groupType}}));
    const auto controls = tree.childrenOf (editor[0]);
    ASSERT_EQ (tree.list (controls), expectedList ({{"Memory A", radioButtonType},
                                                    {"Memory B", radioButtonType},
                                                    {"Memory C", radioButtonType},
                                                    {"Reset", buttonType},
                                                    {"Bypass", checkBoxType},
                                                    {"Attack", sliderType},
                                                    {"Effect", sliderType},
                                                    {"Release", sliderType},
                                                    {"Tone", groupType}}));
    const auto tones = tree.childrenOf (controls.back());
    ASSERT_EQ (tree.list (tones), expectedList ({{"Subsonic", radioButtonType},
                                                 {"Mellow", radioButtonType},
                                                 {"Warm", radioButtonType},
                                                 {"Natural", radioButtonType},
                                                 {"Bright", radioButtonType},
                                                 {"Sizzle", radioButtonType},
                                                 {"Sharp", radioButtonType}}));

    const juce::String valueCall = "UiaGetPropertyValue(ValueValue)";
    const juce::String toggleCall = "UiaGetPropertyValue(ToggleToggleState)";

    for (const auto& [name, value] :
         {std::pair{"Attack", "5, 10 ms"}, {"Effect", "0.0 dB"}, {"Release", "5, 40 ms"}})
    {
        const auto index = tree.find (name);
        expectField (tree, index, "value", value, valueCall);
        expectPattern (tree, index, "Value");
        expectPattern (tree, index, "RangeValue");
    }
    expectField (tree, tree.find ("Effect"), "fullDescription", "Neutral",
                 "UiaGetPropertyValue(FullDescription)");

    // Lit: memory slot A and the Natural tone.
    std::vector<std::pair<int, int>> toggles;
    for (int slot = 0; slot < 3; ++slot)
        toggles.push_back ({controls[(size_t) slot], slot == 0 ? toggleOn : toggleOff});
    for (int tone = 0; tone < (int) tones.size(); ++tone)
        toggles.push_back ({tones[(size_t) tone], tone == natural ? toggleOn : toggleOff});
    toggles.push_back ({tree.find ("Bypass"), toggleOff});
    for (const auto& [index, state] : toggles)
    {
        expectField (tree, index, "toggleState", state, toggleCall);
        expectPattern (tree, index, "Toggle");
        expectPattern (tree, index, "Invoke");
        if ((int) tree[index]["controlType"] == radioButtonType)
            expectPattern (tree, index, "SelectionItem");
    }
    expectPattern (tree, tree.find ("Reset"), "Invoke");
}

TEST_F (WineEditorAccepted, SetsEffectThroughRangeValueAndPicksAToneThroughInvoke)
{
    ASSERT_GE (tree.find ("Effect"), 0) << "no Effect element";

    // Each value set as a screen reader sets it; where the system cannot, from the host, so that what the
    // reader is told of the value can still be read.
    for (const auto& [value, hostText, spoken, meaning] :
         {std::tuple{"6", "6.0", "+6.0 dB", "Compress"}, {"-3.5", "-3.5", "-3.5 dB", "Expand"}})
    {
        const auto request = juce::String ("uia-set Effect ") + value;
        if (work (*windows, request,
                  "setting Effect to " + juce::String (value) + " through its RangeValue pattern"))
        {
            const auto state =
                windows->stateWhen ([hostText = hostText] (const juce::var& s)
                                    { return s["parameters"]["Effect"].toString() == hostText; });
            EXPECT_EQ (state["parameters"]["Effect"].toString(), hostText)
                << "the host did not see the change";
        }
        else
        {
            std::printf ("setting Effect to %s from the host instead\n", value);
            EXPECT_EQ (windows->ask (juce::String ("set Effect ") + value)["parameters"]["Effect"].toString(),
                       hostText);
        }

        const auto now = readWhen (*windows, "Effect",
                                   [meaning = meaning] (const juce::var& effect)
                                   { return effect["fullDescription"].toString() == meaning; });
        const auto effect = now.find ("Effect");
        ASSERT_GE (effect, 0) << "no Effect element";
        expectField (now, effect, "fullDescription", meaning, "UiaGetPropertyValue(FullDescription)");
        expectField (now, effect, "value", spoken, "UiaGetPropertyValue(ValueValue)");
    }

    if (work (*windows, "uia-invoke Sharp", "invoking Sharp through its Invoke pattern"))
    {
        const auto state = windows->stateWhen ([] (const juce::var& s)
                                               { return s["parameters"]["Tone"].toString() == "6"; });
        EXPECT_EQ (state["parameters"]["Tone"].toString(), "6") << "the host did not see the tone change";

        const auto now =
            readWhen (*windows, "Sharp",
                      [] (const juce::var& sharp) { return (int) sharp["toggleState"] == toggleOn; });
        for (const auto& [name, lit] : {std::pair{"Sharp", toggleOn}, {"Natural", toggleOff}})
        {
            if (const auto index = now.find (name); index >= 0)
                expectField (now, index, "toggleState", lit, "UiaGetPropertyValue(ToggleToggleState)");
            else
                ADD_FAILURE() << "no " << name << " element";
        }
    }
}
