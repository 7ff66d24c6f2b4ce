// The editor as a screen reader and a keyboard user meet it, headless: the accessibility tree the framework
// serves from the editor (read as a screen reader reads it), what its actions do to what the host sees, and
// the keys, which reach the focused control through the window as typed keys do.
#include "EditorTestSupport.h"
#include "HeadlessWindow.h"

#include <algorithm>

using namespace editor::test;

namespace
{
// An unlisted role is not an error here: it reads as its number, such as "role 12", so an element
// of an unexpected kind still shows in the tree and makes the comparison with the expected lines
// fail legibly.
juce::String roleName (juce::AccessibilityRole role)
{
    switch (role)
    {
    case juce::AccessibilityRole::group:
        return "group";
    case juce::AccessibilityRole::slider:
        return "slider";
    case juce::AccessibilityRole::button:
        return "button";
    case juce::AccessibilityRole::toggleButton:
        return "toggle";
    case juce::AccessibilityRole::radioButton:
        return "radio";
    case juce::AccessibilityRole::staticText:
        return "text";
    default:
        return "role " + juce::String ((int) role);
    }
}

// One element as a screen reader announces it: role, name, value, meaning and checked state.
std::string reading (const juce::AccessibilityHandler& element)
{
    // The title stays in quotes even when it is empty, so an untitled group reads as group "" and
    // not as a bare role.
    auto text = roleName (element.getRole()) + " \"" + element.getTitle() + "\"";
    // Elements without a value, such as the Reset button or a group, have no value interface, and
    // the " = " part is left out for them.
    if (auto* value = element.getValueInterface())
        text << " = " << value->getCurrentValueAsString();
    if (element.getDescription().isNotEmpty())
        text << " (" << element.getDescription() << ")";
    // Checked state is read only where the element can be checked; otherwise each plain button or
    // slider would end in a meaningless "[unchecked]".
    if (const auto state = element.getCurrentState(); state.isCheckable())
        text << (state.isChecked() ? " [checked]" : " [unchecked]");
    return text.toStdString();
}

// Everything under an element in reading order, each indented by its depth below the first.
void readTree (const juce::AccessibilityHandler& element, std::vector<std::string>& lines, int depth = 0)
{
    // A parent is added before its children, two spaces per level: from the editor at depth 0, the
    // Tone group gets two spaces and the tones inside it four. The tests compare these strings
    // whole, so any change of format here or in reading() breaks their expected lists.
    lines.push_back (std::string ((size_t) depth * 2, ' ') + reading (element));
    for (const auto* child : element.getChildren())
        readTree (*child, lines, depth + 1);
}

// Starts a fresh list at depth 0. A call with the element alone can only mean this overload, as
// the recursive one needs the list to fill.
std::vector<std::string> readTree (const juce::AccessibilityHandler& element)
{
    std::vector<std::string> lines;
    readTree (element, lines);
    return lines;
}

// Puts each line of a tree on its own row, for failure messages.
std::string joined (const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

// Searches depth first, testing an element before its children, so with a repeated title the first
// in reading order wins. Returns null when nothing matches. Untitled elements hold an empty title,
// so searching for one finds the first of those.
juce::AccessibilityHandler* find (juce::AccessibilityHandler& from, const juce::String& title)
{
    if (from.getTitle() == title)
        return &from;
    for (auto* child : from.getChildren())
        if (auto* found = find (*child, title))
            return found;
    return nullptr;
}

// The gestures and changes the host is told of, in order: "begin EFFECT", "EFFECT 6.3", "end EFFECT".
class HostRecord : public juce::AudioProcessorListener
{
public:
    // Listening lasts exactly as long as this object, so it must be destroyed before the processor
    // it refers to. The tests declare it after the processor, which gives that order, and after
    // their set-up, so that only what follows is recorded.
    explicit HostRecord (PluginProcessor& processorToWatch) : processor (processorToWatch)
    {
        processor.addListener (this);
    }
    ~HostRecord() override { processor.removeListener (this); }

    std::vector<std::string> events;

private:
    // Events carry the parameter's ID in place of its index, so expected lists don't depend on the
    // order of parameters. The cast result is used directly: every parameter reported has to be
    // one with an ID.
    std::string id (int index) const
    {
        const auto* parameter = processor.getParameters()[index];
        return dynamic_cast<const juce::AudioProcessorParameterWithID*> (parameter)->paramID.toStdString();
    }

    // The float passed in is ignored and the text is read back from the parameter, so events hold
    // its text form: "EFFECT 6.3", where a screen reader hears "+6.3 dB".
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        const auto* parameter = processor.getParameters()[index];
        events.push_back (id (index) + " " + parameter->getCurrentValueAsText().toStdString());
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.push_back ("begin " + id (index));
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.push_back ("end " + id (index));
    }
    // The base class requires this override. Changes other than parameter values and gestures are
    // left out of the record.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    PluginProcessor& processor;
};

// What the host sees and keeps: the project block (parameters, slots, active slot) and the bypass flag.
std::pair<juce::MemoryBlock, bool> hostVisibleState (PluginProcessor& processor)
{
    // The bypass flag is paired with the block because it is no parameter; two processors count as
    // equal to the host only if both halves match.
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return {block, processor.bypassed.load()};
}

// Gives each test its own home and processor, with the agreement already accepted so that the
// editor opens on its controls. Members are built in order of declaration and destroyed in
// reverse, so the home exists before the processor and outlives it. A test's Session is a local
// object and is gone before either.
class Accessible : public ::testing::Test
{
protected:
    void SetUp() override { home.acceptAgreement(); }

    // The editor in its window, as a host shows it.
    struct Session
    {
        // The window takes a reference to the editor, so the editor member must stay declared
        // before the window: it is then built first and destroyed last.
        explicit Session (PluginProcessor& processor)
            : editor (std::make_unique<PluginEditor> (processor)), window (*editor)
        {
        }

        // Looks the title up afresh on each call, starting at the window's root. A missing title
        // fails the test but still returns a usable element, the root, so that the test can go on
        // to report its other expectations without following a null pointer.
        juce::AccessibilityHandler& element (const juce::String& title)
        {
            auto* found = find (window.root(), title);
            EXPECT_NE (found, nullptr) << "no element \"" << title << "\"";
            return found != nullptr ? *found : window.root();
        }

        // Names what holds the keyboard focus, for comparison with expected titles. A component is
        // not its own parent, so focus on the editor itself also counts as nothing in the editor.
        juce::String focusedTitle()
        {
            auto* focused = juce::Component::getCurrentlyFocusedComponent();
            if (focused == nullptr || !editor->isParentOf (focused))
                return "(nothing in the editor)";
            // A focused component without an accessibility handler has no title to give; its type
            // name in brackets then says in the failure message where the focus went.
            auto* handler = focused->getAccessibilityHandler();
            return handler != nullptr ? handler->getTitle()
                                      : "(" + juce::String (typeid (*focused).name()) + ")";
        }

        std::unique_ptr<PluginEditor> editor;
        HeadlessWindow window;
    };

    PrivateHome home;
    PluginProcessor processor;
};

const juce::KeyPress tab{juce::KeyPress::tabKey},
    shiftTab{juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0};
} // namespace

// Compares the complete tree once, at the defaults, which fixes order, nesting and wording. After
// that each step checks just the elements it is meant to change.
TEST_F (Accessible, ReadsEveryControlInOrderWithItsValueAndStateAsTheyChange)
{
    Session session (processor);
    const auto& root = session.window.root();
    // The window adds a single level above the editor. This has to stop the test on failure,
    // because the next line takes the first child.
    ASSERT_EQ (root.getChildren().size(), 1u);
    EXPECT_EQ (root.getChildren()[0], session.editor->getAccessibilityHandler());

    // A knob with positions reads as position and then time, "5, 10 ms", while Effect reads in
    // decibels with its meaning in brackets. Of the memory buttons and of the tones, one each is
    // checked.
    const std::vector<std::string> atDefaults{
        "group \"\"",
        "  radio \"Memory A\" = On [checked]",
        "  radio \"Memory B\" = Off [unchecked]",
        "  radio \"Memory C\" = Off [unchecked]",
        "  button \"Reset\"",
        "  toggle \"Bypass\" = Off [unchecked]",
        "  slider \"Attack\" = 5, 10 ms (How fast each band lets loud material through)",
        "  slider \"Effect\" = 0.0 dB (Neutral)",
        "  slider \"Release\" = 5, 40 ms (How slowly each band returns quiet material to its target)",
        "  group \"Tone\"",
        "    radio \"Subsonic\" = Off [unchecked]",
        "    radio \"Mellow\" = Off [unchecked]",
        "    radio \"Warm\" = Off [unchecked]",
        "    radio \"Natural\" = On [checked]",
        "    radio \"Bright\" = Off [unchecked]",
        "    radio \"Sizzle\" = Off [unchecked]",
        "    radio \"Sharp\" = Off [unchecked]",
    };
    EXPECT_EQ (readTree (*session.editor->getAccessibilityHandler()), atDefaults);

    // After each step, how the elements it touched read (the rest of the tree as it was read before).
    struct Step
    {
        const char* what;
        std::function<void()> act;
        // Written without indentation, since the loop strips it before comparing.
        std::vector<std::string> readings;
    };
    auto& editor = *session.editor;
    // The steps run on one editor and build on each other, so their order matters. Effect goes
    // from +6.0 to -3.5 and then to slot B's 0.0; Tone goes from Mellow to Sharp and then to
    // Natural. Bypass, switched on by the third step, must still read "On" after B is recalled: a
    // slot holds no bypass state.
    const Step steps[] = {
        {"the host moves every parameter",
         [&]
         {
             // Values are given in the parameter's own units, and Tone as an index from 0 at
             // Subsonic, so 1 is Mellow.
             setParameter (processor, parameterTable::effect.id, 6.0f);
             setParameter (processor, parameterTable::attack.id, 1.0f);
             setParameter (processor, parameterTable::release.id, 9.0f);
             setParameter (processor, parameterTable::tone.id, 1.0f);
         },
         {"slider \"Effect\" = +6.0 dB (Compress)",
          "slider \"Attack\" = 1, 0.1 ms (How fast each band lets loud material through)",
          "slider \"Release\" = 9, 400 ms (How slowly each band returns quiet material to its target)",
          "radio \"Mellow\" = On [checked]", "radio \"Natural\" = Off [unchecked]"}},
        {"the host turns Effect below zero",
         [&] { setParameter (processor, parameterTable::effect.id, -3.5f); },
         {"slider \"Effect\" = -3.5 dB (Expand)"}},
        {"clicks on Sharp and Bypass",
         [&]
         {
             // Index 6 is the last of the seven tones, Sharp.
             click (editor.toneButtons[6]);
             click (editor.bypassButton);
         },
         {"radio \"Sharp\" = On [checked]", "radio \"Mellow\" = Off [unchecked]",
          "toggle \"Bypass\" = On [checked]"}},
        {"a click on B recalls its fresh slot",
         [&] { click (editor.memoryButtons[1]); },
         {"radio \"Memory A\" = Off [unchecked]", "radio \"Memory B\" = On [checked]",
          "slider \"Effect\" = 0.0 dB (Neutral)",
          "slider \"Attack\" = 5, 10 ms (How fast each band lets loud material through)",
          "radio \"Natural\" = On [checked]", "radio \"Sharp\" = Off [unchecked]",
          "toggle \"Bypass\" = On [checked]"}},
    };

    for (const auto& step : steps)
    {
        step.act();
        // Changes may still wait in the message queue, so it has to be emptied before the tree is
        // read; otherwise the old readings could be compared.
        deliverMessages();
        auto tree = readTree (*editor.getAccessibilityHandler());
        for (auto& line : tree)
            line = juce::String (line).trimStart().toStdString();
        // Each expected line may stand anywhere in the tree. The test does not check order again
        // here, and on a miss prints the whole tree.
        for (const auto& expected : step.readings)
            EXPECT_NE (std::find (tree.begin(), tree.end(), expected), tree.end())
                << step.what << ": no \"" << expected << "\" in\n"
                << joined (tree);
    }
}

// A screen reader's press, toggle and value changes leave the host exactly what the user's clicks and
// drags leave it: the same parameters, slots, active slot and bypass, each change one gesture.
TEST_F (Accessible, ScreenReaderActionsChangeWhatTheHostSeesAsClicksDo)
{
    using Invoke = std::function<void (Session&)>;
    // Builds the action for later: the title and action are captured by value, since the lambda
    // runs after this call has returned. The invocation reports false if the element does not
    // offer that action, which fails the case.
    const auto press = [] (const char* title,
                           juce::AccessibilityActionType action = juce::AccessibilityActionType::press) {
        return [=] (Session& session) { EXPECT_TRUE (session.element (title).getActions().invoke (action)); };
    };
    // Takes a function from editor to button, not a button, because the editor does not exist
    // until the loop opens a Session for each run. Those functions spell out the return type
    // juce::Button&, as a deduced one would try to copy the button.
    const auto clickOn = [] (auto member)
    { return [=] (Session& session) { click (member (*session.editor)); }; };

    struct Case
    {
        const char* what;
        Invoke screenReader, user;
    };
    // The lit tone is included because pressing a radio button that is already checked must do to
    // the host whatever a click on it does.
    const Case cases[] = {
        {"a tone", press ("Sharp"),
         clickOn ([] (PluginEditor& e) -> juce::Button& { return e.toneButtons[6]; })},
        {"the lit tone", press ("Natural"),
         clickOn ([] (PluginEditor& e) -> juce::Button& { return e.toneButtons[3]; })},
        {"a memory slot", press ("Memory C"),
         clickOn ([] (PluginEditor& e) -> juce::Button& { return e.memoryButtons[2]; })},
        {"Bypass by its toggle", press ("Bypass", juce::AccessibilityActionType::toggle),
         clickOn ([] (PluginEditor& e) -> juce::Button& { return e.bypassButton; })},
        {"Reset", press ("Reset"), clickOn ([] (PluginEditor& e) -> juce::Button& { return e.resetButton; })},
    };

    for (const auto& c : cases)
    {
        std::pair<juce::MemoryBlock, bool> results[2];
        std::vector<std::string> told[2];
        // Way 0 is the screen reader and way 1 the user's click. Each gets a new processor, so the
        // second run does not start from what the first left behind.
        for (int way = 0; way < 2; ++way)
        {
            PluginProcessor fresh;
            processor.memorySlots[2] = {-4.0f, 2, 7, 5};
            // Slot C holds values that differ from the defaults, so recalling it changes
            // parameters and gives the comparison something to compare.
            fresh.memorySlots[2] = {-4.0f, 2, 7, 5};
            // Moves Effect off its default so that Reset has work to do. With everything at the
            // defaults Reset reports nothing, and two empty records would match whatever the
            // buttons did. It happens before the HostRecord exists, so it is not in the record.
            setParameter (fresh, parameterTable::effect.id, 4.2f);
            Session session (fresh);
            const HostRecord host (fresh);
            (way == 0 ? c.screenReader : c.user) (session);
            deliverMessages();
            results[way] = hostVisibleState (fresh);
            told[way] = host.events;
        }
        EXPECT_EQ (results[0].first, results[1].first) << c.what;
        EXPECT_EQ (results[0].second, results[1].second) << c.what;
        // Equal final states could hide a missing gesture or a doubled change, so the sequence of
        // events is compared as well.
        EXPECT_EQ (told[0], told[1]) << c.what;
    }
}

// Sets values through the value interface, as a screen reader does, and checks that a single call
// gives begin, change and end in that order.
TEST_F (Accessible, ScreenReaderSetsAKnobAsOneGesture)
{
    Session session (processor);
    const HostRecord host (processor);

    auto* effect = session.element ("Effect").getValueInterface();
    ASSERT_NE (effect, nullptr);
    EXPECT_EQ (effect->getRange().getMinimumValue(), -20.0);
    EXPECT_EQ (effect->getRange().getMaximumValue(), 20.0);
    // A tolerance is needed because 0.1 has no exact binary form; the limits of -20 and 20 have
    // one and are compared exactly.
    EXPECT_NEAR (effect->getRange().getInterval(), 0.1, 1e-6);
    effect->setValue (6.3);
    EXPECT_NEAR (parameterValue (processor, parameterTable::effect.id), 6.3f, 1e-5f);
    EXPECT_EQ (effect->getCurrentValueAsString(), "+6.3 dB");

    session.element ("Release").getValueInterface()->setValue (2.0);
    EXPECT_EQ (parameterValue (processor, parameterTable::release.id), 2.0f);

    // The list is compared whole, so an extra change, or a gesture still open when the next
    // begins, fails too.
    const std::vector<std::string> expected{"begin EFFECT",  "EFFECT 6.3", "end EFFECT",
                                            "begin RELEASE", "RELEASE 2",  "end RELEASE"};
    EXPECT_EQ (host.events, expected);
}

// Tab, Shift+Tab and the keys on each kind of control, typed into the window: each change reaches the host
// as one whole gesture, as a click does.
TEST_F (Accessible, KeysMoveThroughTheControlsAndChangeThemAsGestures)
{
    Session session (processor);
    auto& window = session.window;

    // The editor takes no focus by itself, so the host's keys keep working; focus given to the window lands
    // on the first control, and Tab then goes round in reading order, the strip one stop at its lit tone.
    EXPECT_EQ (session.focusedTitle(), "(nothing in the editor)");
    window.grabKeyboardFocus();
    // The first entry is where the window's focus landed and nine Tabs add nine more, so the tenth
    // shows the wrap back to Memory A. The stops are three memories, Reset, Bypass, three knobs
    // and one for all seven tones.
    std::vector<juce::String> order{session.focusedTitle()};
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_TRUE (window.press (tab));
        order.push_back (session.focusedTitle());
    }
    const std::vector<juce::String> tabOrder{"Memory A", "Memory B", "Memory C", "Reset",   "Bypass",
                                             "Attack",   "Effect",   "Release",  "Natural", "Memory A"};
    EXPECT_EQ (order, tabOrder);
    // Going back from the first control wraps to the last stop, the lit tone.
    EXPECT_TRUE (window.press (shiftTab));
    EXPECT_EQ (session.focusedTitle(), "Natural");

    struct Case
    {
        const char* focus;
        juce::KeyPress key;
        // An empty list means that the editor takes the key but nothing changes, so the host is
        // told nothing.
        std::vector<std::string> told;
    };
    using K = juce::KeyPress;
    // One processor serves all cases, so each starts from the last one's values. Effect goes 0.0,
    // 0.1 (up), 1.1 (page up adds 1.0), 1.0 (left), 20.0 (end), stays there on right, then -20.0
    // (home) and 0.0 (Reset). Attack goes from 5 to 3 by page down and to 2 by down. Memory B then
    // recalls the defaults and reports just Attack and Release, as Effect and Tone already match;
    // the Reset after it has nothing left to change.
    const Case cases[] = {
        {"Effect", K (K::upKey), {"begin EFFECT", "EFFECT 0.1", "end EFFECT"}},
        {"Effect", K (K::pageUpKey), {"begin EFFECT", "EFFECT 1.1", "end EFFECT"}},
        {"Effect", K (K::leftKey), {"begin EFFECT", "EFFECT 1.0", "end EFFECT"}},
        {"Effect", K (K::endKey), {"begin EFFECT", "EFFECT 20.0", "end EFFECT"}},
        {"Effect", K (K::rightKey), {}},
        {"Effect", K (K::homeKey), {"begin EFFECT", "EFFECT -20.0", "end EFFECT"}},
        {"Reset", K (K::returnKey), {"begin EFFECT", "EFFECT 0.0", "end EFFECT"}},
        {"Attack", K (K::pageDownKey), {"begin ATTACK", "ATTACK 3", "end ATTACK"}},
        {"Attack", K (K::downKey), {"begin ATTACK", "ATTACK 2", "end ATTACK"}},
        {"Release", K (K::endKey), {"begin RELEASE", "RELEASE 9", "end RELEASE"}},
        {"Natural", K (K::rightKey), {"begin TONE", "TONE 4", "end TONE"}},
        {"Bright", K (K::leftKey), {"begin TONE", "TONE 3", "end TONE"}},
        {"Natural", K (K::spaceKey), {}},
        {"Memory B",
         K (K::spaceKey),
         {"begin ATTACK", "ATTACK 5", "end ATTACK", "begin RELEASE", "RELEASE 5", "end RELEASE"}},
        {"Reset", K (K::returnKey), {}},
    };

    for (const auto& c : cases)
    {
        auto& element = session.element (c.focus);
        element.getComponent().grabKeyboardFocus();
        // Stops the test if the focus is elsewhere, since the key would then change another
        // control and upset the cases that follow.
        ASSERT_EQ (session.focusedTitle(), c.focus);

        // A new record for each case, made after the focus has moved, so it starts empty.
        const HostRecord host (processor);
        // True is expected for the cases without events as well: a right arrow at Effect's maximum
        // is still taken by the knob and not handed on to the host.
        EXPECT_TRUE (window.press (c.key)) << c.focus << " " << c.key.getTextDescription();
        deliverMessages();
        EXPECT_EQ (host.events, c.told) << c.focus << " " << c.key.getTextDescription();
    }
    // Slots count from 0, so 1 is B, left active by the Memory B case.
    EXPECT_EQ (processor.currentMemorySlot, 1);

    // Bypass is the processor's own flag, no parameter: Space toggles it and its checked state.
    session.element ("Bypass").getComponent().grabKeyboardFocus();
    window.press (K (K::spaceKey));
    deliverMessages();
    EXPECT_TRUE (processor.bypassed.load());
    EXPECT_TRUE (session.element ("Bypass").getCurrentState().isChecked());

    // Keys the editor has no use for go back to the host (Space for play, with a knob focused).
    session.element ("Effect").getComponent().grabKeyboardFocus();
    // False means that no component took the key. The same Space is taken by a focused button, as
    // with Bypass just above, so the result depends on which control has the focus.
    EXPECT_FALSE (window.press (K (K::spaceKey)));
    EXPECT_FALSE (window.press (K ('s', juce::ModifierKeys::commandModifier, 's')));
}

// Until it is accepted, the agreement panel is all a screen reader and the Tab key find: its text, which
// reads in full, and "I Accept"; the decline button, which has no area, is found by neither.
TEST_F (Accessible, TheAgreementPanelIsReadAndAcceptedWithoutAMouse)
{
    // Removes the record that SetUp() wrote. It must go before the Session is made, because the
    // editor decides on opening whether to show the panel.
    home.agreementRecord().deleteFile();
    Session session (processor);
    auto& window = session.window;
    // 720 is the width with the panel, 550 without it. If the panel is not there, nothing below
    // applies, so the test stops.
    ASSERT_EQ (window.getWidth(), 720);

    // None of the controls beneath the panel may appear in this list, although they exist.
    const std::vector<std::string> panel{
        "group \"\"",
        "  group \"End user licence agreement\"",
        "    text \"Agreement text\"",
        "    button \"I Accept\"",
    };
    EXPECT_EQ (readTree (*window.root().getChildren().front()), panel);

    auto* text = session.element ("Agreement text").getTextInterface();
    ASSERT_NE (text, nullptr);
    const auto shown = session.editor->agreementPanel.agreementTextBox.getText();
    // The range from 0 to the total count asks for the whole text, so a shortened reading would
    // not match.
    EXPECT_EQ (text->getText ({0, text->getTotalNumCharacters()}), shown);
    EXPECT_TRUE (text->isReadOnly());

    window.grabKeyboardFocus();
    EXPECT_EQ (session.focusedTitle(), "Agreement text");
    std::vector<juce::String> order;
    // From the text box, Tab goes to the button, Tab again wraps to the text and Shift+Tab wraps
    // back. The focus thus ends on "I Accept", which the Space below relies on.
    for (const auto& key : {tab, tab, shiftTab})
    {
        window.press (key);
        order.push_back (session.focusedTitle());
    }
    EXPECT_EQ (order, (std::vector<juce::String>{"I Accept", "Agreement text", "I Accept"}));

    EXPECT_TRUE (window.press (juce::KeyPress (juce::KeyPress::spaceKey)));
    deliverMessages();
    EXPECT_TRUE (home.agreementRecord().existsAsFile());
    // The position is dropped so that only the size counts: the window has to shrink along with
    // its editor.
    EXPECT_EQ (window.getBounds().withZeroOrigin(), juce::Rectangle<int> (550, 328));
    EXPECT_EQ (session.focusedTitle(), "Memory A") << "the focus stays in the window, on its first control";
    // One line for the window itself and 17 for the editor: ten down to the Tone group and seven
    // tones. It shows that the controls are back in the tree and the panel is gone.
    EXPECT_EQ (readTree (window.root()).size(), 1u + 17u);
}
