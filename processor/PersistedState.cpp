#include "PersistedState.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace PersistedState
{
namespace
{
constexpr juce::uint32 magicNumber = 0x21324356; // "VC2!" read little-endian
constexpr int headerSize = 8;
constexpr int mostAttributes = 1000;

juce::String slotAttribute (int slot, const char* field)
{
    return "MEM_" + juce::String (slot) + field;
}

// Whole numbers read from a project truncate toward zero; anything an int cannot hold reads as 0.
int truncated (double value)
{
    constexpr auto lowest = (double) std::numeric_limits<int>::min();
    constexpr auto highest = (double) std::numeric_limits<int>::max();
    return (std::isfinite (value) && value >= lowest && value <= highest) ? (int) value : 0;
}

// The same for the stored Effect value: "nan", "inf" or more than a float holds reads as 0.
float finiteOrZero (double value)
{
    const auto single = (float) value;
    return std::isfinite (single) ? single : 0.0f;
}

// The framework's parser returns whatever it read of a document that stops early (inside the root's
// start tag, say). Restoring from that would zero the slots and reset the parameters, so a document
// counts only when its root element is closed.
bool rootIsClosed (const juce::String& text, const juce::XmlElement& root)
{
    const auto body = text.trimEnd();
    return body.endsWith ("</" + root.getTagName() + ">") ||
           (root.getNumChildElements() == 0 && body.endsWith ("/>"));
}

// The framework's parser never finishes a processing instruction followed by text inside an element
// ("<a><?x?>text</a>" loops for good). The writer puts one only before the root element.
bool hasInstructionInsideRoot (const juce::String& text)
{
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
        if (*p == '<' && p[1] != '?' && p[1] != '!')
            return juce::String (p).contains ("<?");

    return false;
}

// XML allows an attribute once per element, but the framework's parser keeps repeats: the element then
// answers with the first and the parameter tree made from it with the last. (No element reaches this with
// more than mostAttributes: readDocument refuses such texts unread.)
bool hasUnusableAttributes (const juce::XmlElement& element)
{
    const auto count = element.getNumAttributes();
    for (int i = 0; i < count; ++i)
        for (int j = i + 1; j < count; ++j)
            if (element.getAttributeName (i) == element.getAttributeName (j))
                return true;

    for (const auto* child : element.getChildIterator())
        if (hasUnusableAttributes (*child))
            return true;

    return false;
}
} // namespace

void writeMemory (juce::XmlElement& root, const Memory& memory)
{
    root.setAttribute ("audioProcessingMemory", memory.currentSlot);

    for (int n = 0; n < (int) memory.slots.size(); ++n)
    {
        const auto& slot = memory.slots[(size_t) n];
        root.setAttribute (slotAttribute (n, "_effectValue"), (double) slot.effectValue);
        root.setAttribute (slotAttribute (n, "_attackValue"), slot.attackValue);
        root.setAttribute (slotAttribute (n, "_releaseValue"), slot.releaseValue);
        root.setAttribute (slotAttribute (n, "_eqMode"), slot.eqMode);
    }
}

Memory readMemory (const juce::XmlElement& root)
{
    Memory memory;
    memory.currentSlot =
        juce::jlimit (0, (int) memory.slots.size() - 1, root.getIntAttribute ("audioProcessingMemory"));

    for (int n = 0; n < (int) memory.slots.size(); ++n)
    {
        auto& slot = memory.slots[(size_t) n];
        slot.effectValue = finiteOrZero (root.getDoubleAttribute (slotAttribute (n, "_effectValue")));
        slot.attackValue = truncated (root.getDoubleAttribute (slotAttribute (n, "_attackValue")));
        slot.releaseValue = truncated (root.getDoubleAttribute (slotAttribute (n, "_releaseValue")));
        slot.eqMode = truncated (root.getDoubleAttribute (slotAttribute (n, "_eqMode")));
    }

    return memory;
}

void dropNonFiniteParameterValues (juce::XmlElement& root)
{
    // The parameter tree takes any child that carries a parameter's id, whatever its tag.
    for (auto* child : root.getChildIterator())
        if (child->hasAttribute ("value") &&
            !std::isfinite ((float) child->getStringAttribute ("value").getDoubleValue()))
            child->removeAttribute ("value");
}

std::unique_ptr<juce::XmlElement> readDocument (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= headerSize ||
        juce::ByteOrder::littleEndianInt (data) != magicNumber)
        return nullptr;

    const auto textLength =
        (juce::int64) (juce::int32) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    // The writer always stores the whole text, so a length past the end means the block was cut short.
    if (textLength <= 0 || textLength > sizeInBytes - headerSize)
        return nullptr;

    // The writer stores UTF-8. The framework's parser follows UTF-8 lead bytes blindly, so bytes that are
    // not UTF-8 could take it past the end of the text; and forms it decodes but would not write back
    // (over-long ones, say) would make a restored project save differently.
    const auto* bytes = static_cast<const char*> (data) + headerSize;
    if (!juce::CharPointer_UTF8::isValidString (bytes, (int) textLength))
        return nullptr;

    // Far more attributes than a project holds (thirteen on the root) are refused before parsing: the parser
    // interns every name in a pool the process keeps, in time that grows with the names there already, and
    // the parameter tree and the repeat check take time quadratic in an element's. A damaged project must
    // not freeze the host. Every attribute has its '='.
    if (std::count (bytes, bytes + textLength, '=') > mostAttributes)
        return nullptr;

    const auto text = juce::String::fromUTF8 (bytes, (int) textLength);
    if (text.getNumBytesAsUTF8() != (size_t) textLength ||
        std::memcmp (text.toRawUTF8(), bytes, (size_t) textLength) != 0)
        return nullptr;
    if (hasInstructionInsideRoot (text))
        return nullptr;

    juce::XmlDocument document (text);
    auto root = document.getDocumentElement();

    if (root == nullptr || !rootIsClosed (text, *root) || hasUnusableAttributes (*root))
        return nullptr;

    return root;
}
} // namespace PersistedState
