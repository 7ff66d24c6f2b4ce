/*
 * Packs a VST3 component state into a preset file and takes it out again. write puts a fixed
 * header first, then the state, then a list whose one entry points back at it. read follows the
 * header's offset to that list and returns the first component chunk, passing over chunks of other
 * names.
 */
#include "Vst3PresetFile.h"

#include <cstring>

namespace hosting::vst3PresetFile
{
namespace
{
// "VST3", the format's version, the class ID and where the list of chunks starts; the chunks; the list:
// "List", its length and each chunk's four-letter name, offset and size, all little-endian.
constexpr int classIdOffset = 4 + 4, classIdLength = 32;
// The header is 4 + 4 + 32 + 8 = 48 bytes, with the list's offset at byte 40.
constexpr juce::int64 listPointer = classIdOffset + classIdLength, headerSize = listPointer + 8;
constexpr juce::int64 listEntrySize = 4 + 8 + 8;
constexpr int formatVersion = 1;
const juce::String componentChunk ("Comp");

juce::String fourLetters (juce::MemoryInputStream& stream)
{
    char letters[4]{};
    return stream.read (letters, 4) == 4 ? juce::String (letters, 4) : juce::String();
}
} // namespace

std::optional<juce::String> classIdOf (const juce::MemoryBlock& file)
{
    // The size is tested first so that memcmp and the class ID stay inside the data.
    if ((juce::int64) file.getSize() < headerSize || std::memcmp (file.getData(), "VST3", 4) != 0)
        return std::nullopt;
    return juce::String::fromUTF8 (static_cast<const char*> (file.getData()) + classIdOffset, classIdLength);
}

std::optional<Contents> read (const juce::MemoryBlock& file)
{
    const auto classId = classIdOf (file);
    if (!classId)
        return std::nullopt;
    const auto size = (juce::int64) file.getSize();
    juce::MemoryInputStream stream (file, false);
    stream.setPosition (listPointer);
    const auto listOffset = stream.readInt64();
    // fourLetters comes last because it moves the stream past "List", onto the count that is read
    // next.
    if (listOffset < headerSize || listOffset + 8 > size || !stream.setPosition (listOffset) ||
        fourLetters (stream) != "List")
        return std::nullopt;

    const auto entries = stream.readInt();
    if (entries < 0 || listOffset + 8 + entries * listEntrySize > size)
        return std::nullopt;
    for (int entry = 0; entry < entries; ++entry)
    {
        // All three fields are read before a chunk is skipped, which keeps the stream at the start
        // of an entry.
        const auto name = fourLetters (stream);
        const auto offset = stream.readInt64();
        const auto length = stream.readInt64();
        if (name != componentChunk)
            continue;
        if (offset < headerSize || length < 0 || offset + length > listOffset)
            return std::nullopt;
        return Contents{*classId, juce::MemoryBlock (static_cast<const char*> (file.getData()) + offset,
                                                     (size_t) length)};
    }
    return std::nullopt;
}

juce::MemoryBlock write (const Contents& contents)
{
    juce::MemoryOutputStream stream;
    // Padding and cutting keep the ID at its fixed length, on which the offsets after it depend.
    const auto classId = contents.classId.paddedRight ('0', classIdLength).substring (0, classIdLength);
    stream.write ("VST3", 4);
    stream.writeInt (formatVersion);
    stream.write (classId.toRawUTF8(), classIdLength);
    // The list follows the state, so its offset is known before it is written: a state of 100
    // bytes puts it at 148.
    stream.writeInt64 (headerSize + (juce::int64) contents.componentState.getSize());
    stream.write (contents.componentState.getData(), contents.componentState.getSize());
    stream.write ("List", 4);
    stream.writeInt (1);
    stream.write (componentChunk.toRawUTF8(), 4);
    stream.writeInt64 (headerSize);
    stream.writeInt64 ((juce::int64) contents.componentState.getSize());
    return stream.getMemoryBlock();
}
} // namespace hosting::vst3PresetFile
