// The project block: its bytes, the round trip, and blocks that must not touch the user's settings.
#include <gtest/gtest.h>

#include "EngineTestSupport.h"

#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace
{
// Exercises how a PluginProcessor saves and restores its project block, from the exact bytes to
// damaged and hostile-looking input. The tests get a block either from getStateInformation or by
// wrapping hand-written XML in the project layout, feed it to setStateInformation, and compare
// snapshots of the settings taken before and after. Valid blocks go into a second processor, while
// blocks to be rejected go into the fixture's own, whose settings differ from the defaults. The
// parametersChanged flag is the second witness: a restore raises it, a rejected block must not.
// Expected parameter arrays are in the order Effect, Attack, Release, Tone.
struct Settings
{
    // Follows the order of parameterTable::all. The tests compare it with four-element arrays
    // written by hand, so reordering or extending the table means changing those arrays too.
    std::array<float, std::size (parameterTable::all)> parameters{};
    int currentSlot = 0;
    MemorySlots slots{};

    static Settings of (PluginProcessor& processor)
    {
        Settings settings;
        for (size_t i = 0; i < settings.parameters.size(); ++i)
            settings.parameters[i] = parameterValue (processor, parameterTable::all[i]->id);
        settings.currentSlot = processor.currentMemorySlot;
        settings.slots = processor.memorySlots;
        return settings;
    }

    // Compares floats exactly, since a restored setting must be the same number and not just a
    // close one. A NaN equals nothing, itself included, so a snapshot holding one fails the
    // comparison.
    bool operator== (const Settings& other) const
    {
        const auto sameSlot = [] (const MemorySlot& a, const MemorySlot& b)
        {
            return a.effectValue == b.effectValue && a.attackValue == b.attackValue &&
                   a.releaseValue == b.releaseValue && a.eqMode == b.eqMode;
        };
        // The three-iterator form of std::equal checks no lengths; it is enough here because both
        // sides have the same MemorySlots type.
        return parameters == other.parameters && currentSlot == other.currentSlot &&
               std::equal (slots.begin(), slots.end(), other.slots.begin(), sameSlot);
    }
};

// A block in the project layout around any text, with the text's own length or the one given.
juce::MemoryBlock blockWithText (const juce::String& text, std::optional<int> lengthField = {})
{
    // The layout is 4 bytes of magic, a 4-byte little-endian length, the UTF-8 text and one zero
    // byte. The length counts the text alone, so 100 bytes of text make a block of 109 with 100 in
    // the length field. Passing lengthField changes only that number, never the text that follows
    // it.
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    const auto bytes = text.getNumBytesAsUTF8();
    out.writeInt (lengthField.value_or ((int) bytes));
    out.write (text.toRawUTF8(), bytes);
    out.writeByte (0);
    return out.getMemoryBlock();
}

// Skips the 8 header bytes and leaves out the closing zero, taking the text's size from the block
// and not from its length field. The block needs at least those 9 bytes, or the count turns
// negative.
juce::String textOf (const juce::MemoryBlock& block)
{
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
}

// GoogleTest builds a new fixture for each test, so whatever one test does to the processor cannot
// reach the next.
class PersistedState : public ::testing::Test
{
protected:
    // Every parameter differs from its default (0, 5, 5, 3), the slot index is not 0, and the
    // three slots differ from one another. A value that is dropped, reset or put in the wrong slot
    // therefore shows up in a comparison.
    PersistedState()
    {
        setParameter (processor, parameterTable::effect.id, -7.5f);
        setParameter (processor, parameterTable::attack.id, 2.0f);
        setParameter (processor, parameterTable::release.id, 8.0f);
        setParameter (processor, parameterTable::tone.id, 6.0f);
        processor.currentMemorySlot = 1;
        processor.memorySlots[0] = {5.0f, 1, 9, 0};
        processor.memorySlots[1] = {-7.5f, 2, 8, 6};
        // 12.3 has no exact binary form, which makes this slot the one that tests whether a float
        // survives being written as text.
        processor.memorySlots[2] = {12.3f, 4, 4, 2};
    }

    // Restores the block into a processor that still has its defaults and hands the resulting
    // settings out through the second argument. They are read before the processor saves again, so
    // they show what the restore did by itself. The return value is the XML of that second save,
    // or null if it cannot be parsed.
    std::unique_ptr<juce::XmlElement> restoreInFreshProcessor (const juce::MemoryBlock& block,
                                                               Settings& restored)
    {
        PluginProcessor fresh;
        fresh.setStateInformation (block.getData(), (int) block.getSize());
        restored = Settings::of (fresh);
        juce::MemoryBlock again;
        fresh.getStateInformation (again);
        return juce::AudioProcessor::getXmlFromBinary (again.getData(), (int) again.getSize());
    }

    PluginProcessor processor;
};
} // namespace

TEST_F (PersistedState, FreshBlockHasTheHeaderOneLineOfXmlAndTheAttributesInOrder)
{
    PluginProcessor fresh;
    juce::MemoryBlock block;
    fresh.getStateInformation (block);

    // Must stop the test here: with fewer than 9 bytes the unsigned subtraction below would wrap
    // round, and the header reads would run past the block.
    ASSERT_GT (block.getSize(), 9u);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = textOf (block);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << text;
    EXPECT_FALSE (text.containsAnyOf ("\r\n")) << text;
    // The match runs from the tag name to the closing bracket, so it fixes the order of the
    // attributes and also rules out an extra one before, between or after them.
    EXPECT_TRUE (text.contains ("<Parameters audioProcessingMemory=\"0\" MEM_0_effectValue=\"0.0\" "
                                "MEM_0_attackValue=\"5\" MEM_0_releaseValue=\"5\" MEM_0_eqMode=\"3\" "
                                "MEM_1_effectValue=\"0.0\" MEM_1_attackValue=\"5\" MEM_1_releaseValue=\"5\" "
                                "MEM_1_eqMode=\"3\" MEM_2_effectValue=\"0.0\" MEM_2_attackValue=\"5\" "
                                "MEM_2_releaseValue=\"5\" MEM_2_eqMode=\"3\">"))
        << text;

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    juce::StringArray ids;
    for (const auto* child : xml->getChildWithTagNameIterator ("PARAM"))
        ids.add (child->getStringAttribute ("id"));
    ids.sort (false); // the framework writes the children in its own order
    // Comparing the joined list also catches a missing, repeated or fifth parameter.
    EXPECT_EQ (ids.joinIntoString (" "), "ATTACK EFFECT RELEASE TONE");
}

TEST_F (PersistedState, EffectNumbersUseTheXmlWritersForm)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    const auto xml = juce::parseXML (textOf (block));
    ASSERT_NE (xml, nullptr);

    // A whole number keeps its decimal point, unlike the integer attributes, which are written as
    // plain \"5\".
    EXPECT_EQ (xml->getStringAttribute ("MEM_0_effectValue"), "5.0");
    EXPECT_EQ (xml->getStringAttribute ("MEM_1_effectValue"), "-7.5");
    // Compared as a float because only the value has to come back, however many digits the writer
    // uses for 12.3.
    EXPECT_EQ ((float) xml->getDoubleAttribute ("MEM_2_effectValue"), 12.3f);
    EXPECT_EQ (xml->getChildByAttribute ("id", "EFFECT")->getStringAttribute ("value"), "-7.5");
}

TEST_F (PersistedState, RoundTripRestoresParametersSlotsAndIndexAndSavesTheSameBlock)
{
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    PluginProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_TRUE (Settings::of (restored) == Settings::of (processor));
    EXPECT_TRUE (restored.parametersChanged.load()) << "the engine must pick the restored settings up";

    juce::MemoryBlock savedAgain;
    restored.getStateInformation (savedAgain);
    // Equal settings are not enough: the bytes must match too, so that opening and saving a
    // project without touching it leaves the block unchanged.
    EXPECT_EQ (savedAgain, saved);
}

TEST_F (PersistedState, BlocksThatAreNotACompleteProjectChangeNothing)
{
    juce::MemoryBlock valid;
    processor.getStateInformation (valid);
    const auto validText = textOf (valid);

    juce::MemoryBlock wrongMagic = valid;
    static_cast<char*> (wrongMagic.getData())[0] = 'X';

    // Just the magic and the length field, with neither text nor closing zero.
    juce::MemoryBlock eightBytes (valid.getData(), 8);

    // A complete project whose text is not UTF-8: the byte 0xFF (written as '#' first) starts a sequence
    // that swallows "abc", after which the document reads as well formed.
    auto notUtf8 =
        blockWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Parameters junk=\"#abc\" "
                       "audioProcessingMemory=\"2\"><PARAM id=\"EFFECT\" value=\"9\"/></Parameters>");
    // The byte is patched into the finished block. One byte replaces one, so the length field
    // still fits and the encoding is all that is wrong.
    auto* bytes = static_cast<char*> (notUtf8.getData());
    bytes[std::string_view (bytes, notUtf8.getSize()).find ('#')] = '\xff';

    // The same with an over-long form of "-" (0xC0 0xAD), which the framework decodes but never writes.
    auto overlong =
        blockWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Parameters junk=\"##\" "
                       "audioProcessingMemory=\"2\"><PARAM id=\"EFFECT\" value=\"9\"/></Parameters>");
    bytes = static_cast<char*> (overlong.getData());
    const auto at = std::string_view (bytes, overlong.getSize()).find ("##");
    // Two bytes replace the two placeholders, which again keeps the length field right.
    bytes[at] = '\xc0';
    bytes[at + 1] = '\xad';

    // Ends inside the root tag. One case below gives it a length that reaches past the block; the
    // other gives its true length, so that only reading the text can reveal the cut.
    const juce::String cutOff =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Parameters audioProcessingMemory=\"1\"";

    // The length field matches these 16,777,216 bytes, so the header gives no reason to refuse the
    // block.
    const auto huge = blockWithText (juce::String::repeatedString ("x", 16 * 1024 * 1024));

    // Two hundred thousand attributes on the root: the framework would read each in time that grows with
    // the rest.
    std::string crowded = "<Parameters audioProcessingMemory=\"2\"";
    // The names run from a0 to a199999 without a repeat, so the document is well formed and cannot
    // be refused for a duplicate attribute.
    for (int i = 0; i < 200000; ++i)
        crowded += " a" + std::to_string (i) + "=\"\"";
    crowded += "/>";

    struct Case
    {
        const char* name;
        juce::MemoryBlock block;
    };

    // Several cases carry the processor's own saved text, such as the wrong magic and the wrong
    // lengths. Accepting one of those would leave the settings equal, and only the flag would
    // tell. The handwritten documents mostly use slot index 2, where the fixture has 1, so
    // accepting them changes the snapshot as well.
    const Case cases[] = {
        {"empty", {}},
        {"eight bytes", eightBytes},
        {"wrong magic", wrongMagic},
        {"length 0", blockWithText (validText, 0)},
        {"negative length", blockWithText (validText, -5)},
        {"length past the end", blockWithText (validText, (int) validText.getNumBytesAsUTF8() + 40)},
        {"document cut off", blockWithText (cutOff, (int) cutOff.getNumBytesAsUTF8() + 200)},
        {"cut off, length fits", blockWithText (cutOff)},
        {"half a document", blockWithText (validText.substring (0, validText.length() / 2))},
        {"not XML", blockWithText ("just some words")},
        {"not UTF-8", notUtf8},
        {"over-long UTF-8", overlong},
        {"instruction inside the root",
         blockWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Parameters audioProcessingMemory=\"2\">"
                        "<?x?>text<PARAM id=\"EFFECT\" value=\"9\"/></Parameters>")},
        {"repeated attribute",
         blockWithText ("<Parameters audioProcessingMemory=\"2\"><PARAM id=\"RELEASE\" value=\"2\" "
                        "value=\"9\"/></Parameters>")},
        {"another root",
         blockWithText ("<Preset audioProcessingMemory=\"2\"><PARAM id=\"EFFECT\" value=\"3\"/></Preset>")},
        {"very large", huge},
        {"200,000 attributes", blockWithText (juce::String (crowded))},
    };

    // One baseline serves all the cases, since the same processor takes them in turn without a
    // reset. If a block does get through, later cases can fail along with it, so look at the first
    // failure.
    const auto before = Settings::of (processor);
    processor.parametersChanged = false; // saving above flushed the parameters into the tree

    for (const auto& c : cases)
    {
        processor.setStateInformation (c.block.getData(), (int) c.block.getSize());
        EXPECT_TRUE (Settings::of (processor) == before) << c.name;
        // A raised flag would make the engine pick settings up again although nothing was
        // restored.
        EXPECT_FALSE (processor.parametersChanged.load()) << c.name;
    }

    processor.setStateInformation (nullptr, 0);
    EXPECT_TRUE (Settings::of (processor) == before);
}

// A block that lacks some parameter gives it its default, and the next save must hold that, or the project
// reopens with a setting other than the one it played.
TEST_F (PersistedState, ABlockWithoutSomeParameterGivesItsDefaultAndTheNextSaveHoldsIt)
{
    // Only Release is given. The fixture's Effect -7.5, Attack 2 and Tone 6 must give way to 0, 5
    // and 3, which makes the expected array 0, 5, 3, 3.
    const auto block =
        blockWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Parameters "
                       "audioProcessingMemory=\"1\"><PARAM id=\"RELEASE\" value=\"3\"/></Parameters>");
    // Uses the fixture's processor on purpose: in a fresh one the missing parameters would already
    // be at their defaults, and old values left standing would go unnoticed.
    processor.setStateInformation (block.getData(), (int) block.getSize());
    const auto restored = Settings::of (processor);
    EXPECT_TRUE (restored.parameters == (std::array<float, 4>{0.0f, 5.0f, 3.0f, 3.0f}));

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    Settings reopened;
    // If the save still held the old Effect of -7.5, it would come back here and differ from the 0
    // that was playing.
    restoreInFreshProcessor (saved, reopened);
    EXPECT_TRUE (reopened.parameters == restored.parameters) << textOf (saved);
}

TEST_F (PersistedState, RestoreReadsNumbersLooselyAndClampsTheSlotIndex)
{
    struct Case
    {
        const char* name;
        const char* rootAttributes;
        int expectedSlot;
        MemorySlot expectedSlot1;
    };

    // A slot attribute that is missing reads as 0, not as the slot's default of 5 or 3. Numbers
    // are read from the start of the text, so \"5th\" gives 5 and \"1 (B)\" gives 1, and 7.9
    // truncates to 7. The slot index is clamped to 0 to 2, so 7 becomes 2 and -1 becomes 0. An
    // integer too large to hold, such as 1e300, reads as 0.
    const Case cases[] = {
        {"fractional attack truncates",
         "audioProcessingMemory=\"2\" MEM_1_effectValue=\"-3.25\" MEM_1_attackValue=\"7.9\" "
         "MEM_1_releaseValue=\"2\" MEM_1_eqMode=\"4\"",
         2,
         {-3.25f, 7, 2, 4}},
        {"no processor attributes", "", 0, {0.0f, 0, 0, 0}},
        {"leading numbers and unknown attributes",
         "audioProcessingMemory=\"1 (B)\" MEM_1_eqMode=\"5th\" colour=\"red\"",
         1,
         {0.0f, 0, 0, 5}},
        {"index above the slots", "audioProcessingMemory=\"7\"", 2, {0.0f, 0, 0, 0}},
        {"index below the slots", "audioProcessingMemory=\"-1\"", 0, {0.0f, 0, 0, 0}},
        {"values no int holds",
         "MEM_1_attackValue=\"1e300\" MEM_1_releaseValue=\"-9e99\"",
         0,
         {0.0f, 0, 0, 0}},
    };

    for (const auto& c : cases)
    {
        // The parameters are the same in every case, so the root attributes must not affect them,
        // and the child with an unknown tag must not either.
        const auto text = juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Parameters ") +
                          c.rootAttributes +
                          "><PARAM id=\"EFFECT\" value=\"4.5\"/><PARAM id=\"ATTACK\" value=\"3\"/>"
                          "<PARAM id=\"RELEASE\" value=\"7\"/><PARAM id=\"TONE\" value=\"1\"/>"
                          "<Unknown id=\"X\" value=\"9\"/></Parameters>";
        Settings restored;
        restoreInFreshProcessor (blockWithText (text), restored);

        EXPECT_EQ (restored.currentSlot, c.expectedSlot) << c.name;
        EXPECT_TRUE (restored.parameters == (std::array<float, 4>{4.5f, 3.0f, 7.0f, 1.0f})) << c.name;
        const auto& slot = restored.slots[1];
        EXPECT_EQ (slot.effectValue, c.expectedSlot1.effectValue) << c.name;
        EXPECT_EQ (slot.attackValue, c.expectedSlot1.attackValue) << c.name;
        EXPECT_EQ (slot.releaseValue, c.expectedSlot1.releaseValue) << c.name;
        EXPECT_EQ (slot.eqMode, c.expectedSlot1.eqMode) << c.name;
    }
}

// The same text goes into Effect, Attack, Tone and the effect of slot 1. With 1e30 the parameters
// clamp to 20, 9 and 6 while the slot keeps 1e30, because slot values are not held to the
// parameter's range. With 1e300, which no float holds, the parameters take their defaults and the
// slot reads 0.
TEST_F (PersistedState, NumbersThatAreNotFiniteRestoreDefaultsAndEmptySlotValues)
{
    struct Case
    {
        const char* value;
        std::array<float, 4> expectedParameters; // Effect, Attack, Tone from the text; Release stays 7
        float expectedSlotEffect;
    };

    // Out-of-range numbers clamp to the range, as the framework does; "nan", infinities and numbers past
    // what a float holds have no place in it and read as missing.
    const Case cases[] = {
        // clang-format off
        {"nan",   {0.0f, 5.0f, 7.0f, 3.0f},   0.0f},
        {"inf",   {0.0f, 5.0f, 7.0f, 3.0f},   0.0f},
        {"-inf",  {0.0f, 5.0f, 7.0f, 3.0f},   0.0f},
        {"1e300", {0.0f, 5.0f, 7.0f, 3.0f},   0.0f},
        {"1e30",  {20.0f, 9.0f, 7.0f, 6.0f},  1.0e30f},
        {"-99",   {-20.0f, 1.0f, 7.0f, 0.0f}, -99.0f},
        // clang-format on
    };

    for (const auto& c : cases)
    {
        const auto value = juce::String (c.value);
        // Release is always 7, not its default 5. Without it, a block refused as a whole would
        // look just like one whose bad numbers were replaced by defaults.
        const auto text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Parameters MEM_1_effectValue=\"" +
                          value + "\"><PARAM id=\"EFFECT\" value=\"" + value +
                          "\"/><PARAM id=\"ATTACK\" value=\"" + value +
                          "\"/><PARAM id=\"RELEASE\" value=\"7\"/><PARAM id=\"TONE\" value=\"" + value +
                          "\"/></Parameters>";
        Settings restored;
        restoreInFreshProcessor (blockWithText (text), restored);

        EXPECT_TRUE (restored.parameters == c.expectedParameters) << c.value;
        EXPECT_EQ (restored.slots[1].effectValue, c.expectedSlotEffect) << c.value;
    }

    // The same where the parameter tree would still find such a value: in a child of another tag that
    // carries a parameter's id.
    Settings restored;
    // Release 2 again proves that the block was accepted, and Effect must be its default 0 and not
    // the NaN from the other tag.
    restoreInFreshProcessor (blockWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Parameters>"
                                            "<PARAM id=\"RELEASE\" value=\"2\"/>"
                                            "<Other id=\"EFFECT\" value=\"nan\"/></Parameters>"),
                             restored);
    EXPECT_TRUE (restored.parameters == (std::array<float, 4>{0.0f, 5.0f, 2.0f, 3.0f}));
}
