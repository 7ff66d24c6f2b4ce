// The one-time agreement: when it shows, what accepting writes, and how the editor changes with it.
#include "EditorTestSupport.h"

using namespace editor::test;

namespace
{
// Starts without an agreement record, so the first editor opened shows the panel unless the test
// creates one. The editor from open() belongs to the caller and must be destroyed before the
// fixture's processor; as a local variable of the test it is.
class Agreement : public ::testing::Test
{
protected:
    std::unique_ptr<PluginEditor> open() { return std::make_unique<PluginEditor> (processor); }

    PrivateHome home;
    PluginProcessor processor;
};
} // namespace

TEST_F (Agreement, RecordLivesInTheDocumentsFolderUnderMakerAndProduct)
{
    EXPECT_EQ (EULA::agreementRecord(), home.agreementRecord());
}

TEST_F (Agreement, WithoutARecordTheEditorOpensAt720By600BehindThePanel)
{
    const auto editor = open();
    EXPECT_EQ (editor->getWidth(), 720);
    EXPECT_EQ (editor->getHeight(), 600);
    EXPECT_TRUE (editor->agreementPanel.isVisible());
    EXPECT_EQ (editor->agreementPanel.getBounds(), juce::Rectangle<int> (0, 0, 720, 600));
    EXPECT_TRUE (EULA::agreementFolder().isDirectory()) << "the editor prepares the folder";

    // The same layout formulas at this size; all of it lies under the panel, which is on top.
    editor->setVisible (true); // as the host shows it
    EXPECT_EQ (editor->effectSlider->getPosition(), juce::Point<int> (292, 220));
    EXPECT_EQ (editor->attackSlider->getPosition(), juce::Point<int> (103, 250));
    // The button's origin is converted to the editor's coordinates, so the check holds wherever
    // the button sits in the component tree.
    EXPECT_EQ (editor->getLocalPoint (&editor->toneButtons[0], juce::Point<int>()).x, 119);
    for (const auto* control : std::initializer_list<juce::Component*>{
             editor->effectSlider.get(), &editor->bypassButton, &editor->toneButtons[3]})
    {
        const auto* hit = editor->getComponentAt (control->getBounds().getCentre());
        // The topmost component at the point may be the panel or something on it, such as the text
        // box. A null hit fails both tests and is printed as "nothing".
        EXPECT_TRUE (hit == &editor->agreementPanel || editor->agreementPanel.isParentOf (hit))
            << (hit != nullptr ? hit->getName() + " " + typeid (*hit).name() : juce::String ("nothing"));
    }
}

TEST_F (Agreement, AnyEntryAtTheRecordPathMeansAccepted)
{
    for (const auto asFolder : {false, true})
    {
        // Clears what the previous pass made, be it file or folder, so that each kind of entry is
        // tried alone.
        home.agreementRecord().deleteRecursively();
        home.agreementRecord().getParentDirectory().createDirectory();
        EXPECT_TRUE (asFolder ? home.agreementRecord().createDirectory().wasOk()
                              : home.agreementRecord().create().wasOk());

        // The file is empty at this point, so it is the entry's existence that counts and not its
        // contents.
        const auto editor = open();
        EXPECT_EQ (editor->getWidth(), 550) << asFolder;
        EXPECT_EQ (editor->getHeight(), 328) << asFolder;
        EXPECT_FALSE (editor->agreementPanel.isVisible()) << asFolder;
    }
}

TEST_F (Agreement, AcceptingWritesTheShownTextAndShrinksTheEditorInPlace)
{
    const auto editor = open();
    // A position away from the origin shows that accepting changes the size alone: the bounds
    // below must still start at 40, 30.
    editor->setTopLeftPosition (40, 30);
    const auto shown = editor->agreementPanel.agreementTextBox.getText();

    click (editor->agreementPanel.acceptButton);

    EXPECT_FALSE (editor->agreementPanel.isVisible());
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (40, 30, 550, 328));
    EXPECT_EQ (editor->effectSlider->getPosition(), juce::Point<int> (207, 84));
    EXPECT_EQ (editor->agreementPanel.getBounds(), juce::Rectangle<int> (0, 0, 550, 328));

    juce::MemoryBlock written;
    ASSERT_TRUE (home.agreementRecord().loadFileAsData (written));
    // The text box holds plain line feeds while the record has Windows line ends, so the expected
    // text is converted before it is compared.
    const auto expected = shown.replace ("\n", "\r\n");
    // Counting bytes catches a byte-order mark, which would add three in UTF-8.
    EXPECT_EQ (written.getSize(), expected.getNumBytesAsUTF8()) << "UTF-8, no byte-order mark";
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (written.getData()), (int) written.getSize()),
               expected);
    EXPECT_FALSE (written.toString().containsChar (0xfeff));

    EXPECT_FALSE (open()->agreementPanel.isVisible()) << "accepted for every later editor";
}

TEST_F (Agreement, AnUnwritableRecordStillLetsTheEditorShrink)
{
    // A file where the maker's folder should be: neither the folder nor the record can be made.
    home.documents().createDirectory();
    // Must come before open(), which is when the editor tries to prepare the folder.
    home.documents().getChildFile ("Hollowbeam").replaceWithText ("in the way");

    const auto editor = open();
    click (editor->agreementPanel.acceptButton);

    EXPECT_EQ (editor->getWidth(), 550);
    EXPECT_FALSE (editor->agreementPanel.isVisible());
    // Acceptance is judged by the record on disk, so hiding the panel in this editor does not
    // count for the next one.
    EXPECT_FALSE (EULA::isAgreementAccepted());
    EXPECT_TRUE (open()->agreementPanel.isVisible()) << "the panel returns next time";
}

TEST_F (Agreement, PanelShowsTheTextUnwrappedWithOnlyTheAcceptButtonReachable)
{
    const auto editor = open();
    auto& panel = editor->agreementPanel;

    EXPECT_EQ (panel.agreementTextBox.getBounds(), juce::Rectangle<int> (10, 10, 700, 548));
    EXPECT_EQ (panel.acceptButton.getBounds(), juce::Rectangle<int> (318, 568, 85, 22));
    EXPECT_TRUE (panel.declineButton.getBounds().isEmpty());
    EXPECT_TRUE (panel.agreementTextBox.isReadOnly());
    EXPECT_TRUE (panel.agreementTextBox.isMultiLine());
    EXPECT_EQ (panel.agreementTextBox.getFont().getHeight(), 16.0f);

    // Declining has no place to click; nothing else on the panel reacts, and the host's loop runs on.
    click (panel.declineButton);
    EXPECT_TRUE (panel.isVisible());
    // In a plug-in the message loop belongs to the host, so declining must not ask it to stop.
    EXPECT_FALSE (juce::MessageManager::getInstance()->hasStopMessageBeenSent());
    // The text box ends at y = 558 and the accept button at x = 403, so this point lies on the
    // bare panel.
    EXPECT_EQ (panel.getComponentAt (600, 580), &panel);

    // A line wider than the box stays one line: the box scrolls sideways instead of wrapping.
    const auto shownHeight = panel.agreementTextBox.getTextHeight();
    // Sixty times five characters make one line of 300, wider than the box. Wrapping would show as
    // extra height, but the text must be lower than the full agreement measured before it.
    panel.agreementTextBox.setText (juce::String::repeatedString ("wide ", 60), false);
    EXPECT_GT (panel.agreementTextBox.getTextWidth(), panel.agreementTextBox.getWidth());
    EXPECT_LT (panel.agreementTextBox.getTextHeight(), shownHeight);
}

TEST_F (Agreement, TextHasTheShapeTheTextBoxNeeds)
{
    const auto editor = open();
    const auto text = editor->agreementPanel.agreementTextBox.getText();
    juce::StringArray lines;
    lines.addLines (text);

    ASSERT_GT (lines.size(), 2);
    EXPECT_TRUE (lines[0].isEmpty());
    // Together with the next check this fixes the indent at exactly 52 spaces.
    EXPECT_TRUE (lines[1].startsWith (juce::String::repeatedString (" ", 52)));
    EXPECT_FALSE (lines[1].substring (52).startsWith (" "));

    auto longest = 0;
    for (const auto& line : lines)
        longest = juce::jmax (longest, line.length());
    EXPECT_LE (longest, 105);

    // Tolerances leave room for small edits: 700 to 780 lines here, and 44000 to 50000 characters
    // below.
    EXPECT_NEAR (lines.size(), 740, 40);
    EXPECT_NEAR (text.length(), 47000, 3000);
    EXPECT_TRUE (text.contains ("Corvalis"));

    // Counts lines such as "12. Title": digits from the first column, a full stop, then a space.
    // "1.2 Title" fails, as a 2 follows the first stop, and so does a line without a stop. The
    // first test is needed because containsOnly() is also true of an empty string, which would let
    // a line starting with ". " through.
    auto numbered = 0;
    for (const auto& line : lines)
        numbered += (line.initialSectionContainingOnly ("0123456789").isNotEmpty() &&
                     line.fromFirstOccurrenceOf (".", false, false).startsWith (" ") &&
                     line.upToFirstOccurrenceOf (".", false, false).containsOnly ("0123456789"))
                        ? 1
                        : 0;
    EXPECT_GE (numbered, 16 + 8) << "sixteen sections and an annex of eight";
}
