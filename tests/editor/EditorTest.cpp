// The editor as a user meets it: where everything sits, what is lit, and what the buttons do.
#include "EditorTestSupport.h"

using namespace editor::test;

namespace
{
// The tests here drive a real processor and its editor without a display and check the result on
// both sides. GoogleTest builds a new fixture for each test, so slots, parameters and the
// agreement record start afresh. SetUp writes the record before a test calls open, and the editor
// a test holds is a local that goes before the processor it refers to. Changes travel as messages,
// so a test has to deliver them, through click or deliverMessages, before it looks at the other
// side.
class Editor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder has to exist before the record can be written into it. With the record in
        // place the agreement panel stays hidden, which the layout test checks.
        EULA::agreementFolder().createDirectory();
        EULA::agreementRecord().replaceWithText ("accepted");
    }

    std::unique_ptr<PluginEditor> open() { return std::make_unique<PluginEditor> (processor); }

    // Declared before the processor, so it is constructed first and destroyed last.
    PrivateHome home;
    PluginProcessor processor;
};

using Bounds = juce::Rectangle<int>;
} // namespace

TEST_F (Editor, LaysOutEveryControlAt550By328)
{
    const auto editor = open();
    ASSERT_EQ (editor->getBounds().getWidth(), 550);
    ASSERT_EQ (editor->getHeight(), 328);

    // Bounds are x, y, width, height within the parent. The slot buttons step by 33 pixels, 27
    // wide plus a gap of 6, which brings Reset to 361 + 33 = 394. The agreement panel has its
    // full-window bounds even while hidden.
    const std::pair<juce::Component*, Bounds> expected[] = {
        {&editor->memoryButtons[0], {295, 7, 27, 18}},    {&editor->memoryButtons[1], {328, 7, 27, 18}},
        {&editor->memoryButtons[2], {361, 7, 27, 18}},    {&editor->resetButton, {394, 7, 70, 18}},
        {&editor->bypassButton, {470, 7, 70, 18}},        {&editor->effectLabel, {182, 56, 177, 16}},
        {&editor->expandLabel, {172, 197, 69, 12}},       {&editor->compressLabel, {312, 197, 69, 12}},
        {&editor->attackLabel, {87, 95, 87, 14}},         {&editor->releaseLabel, {378, 95, 68, 14}},
        {&editor->toneLabel, {173, 249, 200, 14}},        {editor->effectSlider.get(), {207, 84, 131, 138}},
        {editor->attackSlider.get(), {103, 114, 55, 70}}, {editor->releaseSlider.get(), {385, 114, 55, 70}},
        {&editor->agreementPanel, {0, 0, 550, 328}},
    };

    for (const auto& [component, bounds] : expected)
        EXPECT_EQ (component->getBounds(), bounds)
            << component->getName() << " " << component->getBounds().toString();

    // The tones lie in the strip that groups them; in the editor they sit where the layout puts them.
    for (int i = 0; i < 7; ++i)
    {
        // getBounds would give a position inside the strip, so the area is converted to editor
        // coordinates first. Buttons are 67 wide with a gap of 2: the last starts at 34 + 69 * 6 =
        // 448 and ends at 515.
        const auto& button = editor->toneButtons[(size_t) i];
        EXPECT_EQ (editor->getLocalArea (&button, button.getLocalBounds()), Bounds (34 + 69 * i, 274, 67, 18))
            << i;
    }

    EXPECT_FALSE (editor->toneSlider->isVisible());
    EXPECT_FALSE (editor->agreementPanel.isVisible());
    EXPECT_FALSE (editor->isResizable());
}

TEST_F (Editor, StartsWithTheProcessorsToneSlotAndBypassLit)
{
    struct Case
    {
        float tone;
        int slot;
        bool bypassed;
    };

    for (const auto& c : {Case{0.0f, 0, false}, Case{6.0f, 2, true}, Case{3.0f, 1, false}})
    {
        // The state is set before the editor exists, so this checks what a new editor reads when
        // it opens, not how it follows a change.
        setParameter (processor, parameterTable::tone.id, c.tone);
        processor.currentMemorySlot = c.slot;
        processor.bypassed = c.bypassed;

        const auto editor = open();
        // The tone value doubles as the button index, and comparing the whole list also proves
        // that no other button is lit.
        EXPECT_EQ (lit (editor->toneButtons), std::vector<int>{(int) c.tone});
        EXPECT_EQ (lit (editor->memoryButtons), std::vector<int>{c.slot});
        EXPECT_EQ (editor->bypassButton.getToggleState(), c.bypassed);
        EXPECT_FALSE (editor->resetButton.getToggleState());
    }
}

TEST_F (Editor, AToneButtonSetsToneAndLightsAloneAsDoesAHostChange)
{
    const auto editor = open();

    click (editor->toneButtons[6]);
    EXPECT_EQ (parameterValue (processor, parameterTable::tone.id), 6.0f);
    EXPECT_EQ (lit (editor->toneButtons), std::vector<int>{6});

    // A second click on the lit button must not switch it off, as a plain toggle would.
    click (editor->toneButtons[6]);
    EXPECT_EQ (lit (editor->toneButtons), std::vector<int>{6});

    setParameter (processor, parameterTable::tone.id, 1.0f);
    deliverMessages();
    EXPECT_EQ (lit (editor->toneButtons), std::vector<int>{1});
}

TEST_F (Editor, MemorySlotsStoreOnLeavingAndRecallOnReturn)
{
    const auto editor = open();
    setParameter (processor, parameterTable::effect.id, 7.3f);
    setParameter (processor, parameterTable::attack.id, 2.0f);
    setParameter (processor, parameterTable::release.id, 8.0f);
    setParameter (processor, parameterTable::tone.id, 4.0f);
    deliverMessages();

    // Leaving slot 0 stores the live values there, then slot 1 is loaded over the parameters.
    click (editor->memoryButtons[1]);
    const auto& a = processor.memorySlots[0];
    // Effect is fractional and gets a tolerance for rounding; the whole-number settings are
    // compared exactly.
    EXPECT_NEAR (a.effectValue, 7.3f, 1e-4f);
    EXPECT_EQ (std::tuple (a.attackValue, a.releaseValue, a.eqMode), std::tuple (2, 8, 4));
    EXPECT_EQ (processor.currentMemorySlot, 1);
    EXPECT_EQ (lit (editor->memoryButtons), std::vector<int>{1});
    EXPECT_EQ (parameterValue (processor, parameterTable::effect.id), 0.0f) << "slot B's fresh values";
    EXPECT_EQ (parameterValue (processor, parameterTable::attack.id), 5.0f);
    EXPECT_EQ (lit (editor->toneButtons), std::vector<int>{3});

    click (editor->memoryButtons[0]);
    EXPECT_NEAR (parameterValue (processor, parameterTable::effect.id), 7.3f, 1e-4f);
    EXPECT_EQ (parameterValue (processor, parameterTable::attack.id), 2.0f);
    EXPECT_EQ (parameterValue (processor, parameterTable::release.id), 8.0f);
    EXPECT_EQ (parameterValue (processor, parameterTable::tone.id), 4.0f);
    EXPECT_EQ (lit (editor->toneButtons), std::vector<int>{4});
    EXPECT_EQ (lit (editor->memoryButtons), std::vector<int>{0});

    // The lit slot again: stored and recalled at once, so nothing moves.
    click (editor->memoryButtons[0]);
    EXPECT_NEAR (parameterValue (processor, parameterTable::effect.id), 7.3f, 1e-4f);
    EXPECT_EQ (parameterValue (processor, parameterTable::tone.id), 4.0f);
    EXPECT_EQ (lit (editor->memoryButtons), std::vector<int>{0});
}

TEST_F (Editor, ResetRestoresTheDefaultsOnlyAndBypassToggles)
{
    // Release 9 differs from the default 5, so a reset that also cleared stored slots would show
    // below.
    processor.memorySlots[2] = {3.0f, 1, 9, 0};
    const auto editor = open();
    // Moving off slot 0 lets the test notice a reset that jumps back to the first slot.
    click (editor->memoryButtons[1]);
    click (editor->bypassButton);
    // Attack is not moved here, so its check after the reset only shows that it stays at 5.
    setParameter (processor, parameterTable::effect.id, -12.0f);
    setParameter (processor, parameterTable::release.id, 9.0f);
    setParameter (processor, parameterTable::tone.id, 0.0f);
    deliverMessages();

    click (editor->resetButton);
    EXPECT_EQ (parameterValue (processor, parameterTable::effect.id), 0.0f);
    EXPECT_EQ (parameterValue (processor, parameterTable::attack.id), 5.0f);
    EXPECT_EQ (parameterValue (processor, parameterTable::release.id), 5.0f);
    EXPECT_EQ (parameterValue (processor, parameterTable::tone.id), 3.0f);
    EXPECT_EQ (lit (editor->memoryButtons), std::vector<int>{1});
    EXPECT_EQ (processor.memorySlots[2].releaseValue, 9);
    EXPECT_TRUE (processor.bypassed.load());
    EXPECT_TRUE (editor->bypassButton.getToggleState());

    click (editor->bypassButton);
    EXPECT_FALSE (processor.bypassed.load());
    EXPECT_FALSE (editor->bypassButton.getToggleState());
}

TEST_F (Editor, CaptionsLightTheSideTheEffectKnobIsTurnedTo)
{
    const auto editor = open();
    const auto white = foregroundColour,
               blue = accentColour;

    struct Case
    {
        float effect;
        juce::Colour expand, compress;
    };

    // Zero lights neither caption, and a tenth either way is enough to light one. The last case
    // goes straight from the compress side to the expand side, so the old caption must also go
    // out.
    for (const auto& c : {Case{-0.1f, white, blue}, Case{0.0f, blue, blue}, Case{0.1f, blue, white},
                          Case{-20.0f, white, blue}})
    {
        setParameter (processor, parameterTable::effect.id, c.effect);
        deliverMessages();
        // Called by hand so the captions refresh without waiting for the timer to fire. The
        // messages go first, so the editor has the new value by then.
        editor->timerCallback();
        EXPECT_EQ (editor->expandLabel.findColour (juce::Label::textColourId), c.expand) << c.effect;
        EXPECT_EQ (editor->compressLabel.findColour (juce::Label::textColourId), c.compress) << c.effect;
    }
}

TEST_F (Editor, LitSlotFollowsAProjectRestoredWhileOpen)
{
    PluginProcessor other;
    // A new processor starts on slot 0, so slot 2 can only light up if the restored state carries
    // it across.
    other.currentMemorySlot = 2;
    juce::MemoryBlock project;
    other.getStateInformation (project);

    // Opened before the restore, so the editor has to notice the change rather than read it at
    // construction.
    const auto editor = open();
    processor.setStateInformation (project.getData(), (int) project.getSize());
    deliverMessages();
    editor->timerCallback();

    EXPECT_EQ (lit (editor->memoryButtons), std::vector<int>{2});
}
