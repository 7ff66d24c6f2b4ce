/*
 * Reads a PE32+ module held whole in memory, and decodes version resources taken from one. The
 * section table has to be built first, because exports, imports and resources are located by RVA
 * and offsetOf turns an RVA into a file offset through the sections. A bad header makes read fail,
 * while trouble inside a table only sets error on the image that is returned, so callers need to
 * look at both. VersionNode::parse works on its own from a resource's bytes, descending block by
 * block.
 */
#include "PeImage.h"

#include <cstring>

namespace
{
constexpr std::uint16_t pe32PlusMagic = 0x20b;
constexpr int exportDirectory = 0, importDirectory = 1, resourceDirectory = 2;
} // namespace

template <typename T> std::optional<T> PeImage::at (std::size_t offset) const
{
    // The subtraction is reached only when offset is within the file, so it cannot wrap. In a
    // 100-byte file, four bytes at offset 98 are refused because only two remain.
    if (offset > file.getSize() || file.getSize() - offset < sizeof (T))
        return std::nullopt;
    T value;
    // Copied rather than cast, since the offset may not be aligned for T.
    std::memcpy (&value, static_cast<const char*> (file.getData()) + offset, sizeof (T));
    return value; // the format is little-endian, as is every machine this runs on
}

// With a section at RVA 0x1000, raw offset 0x400 and raw size 0x200, RVA 0x1010 gives 0x410. RVA
// 0x1300 may lie within the virtual size, but it has no bytes in the file and gives nothing. The
// result is not yet checked against the file's size; at and readResources do that.
std::optional<std::size_t> PeImage::offsetOf (std::uint32_t rva) const
{
    for (const auto& s : sections)
        if (rva >= s.virtualAddress && rva - s.virtualAddress < std::max (s.virtualSize, s.rawSize))
            if (rva - s.virtualAddress < s.rawSize)
                return (std::size_t) s.rawOffset + (rva - s.virtualAddress);
    return std::nullopt;
}

template <typename T> std::optional<T> PeImage::atRva (std::uint32_t rva) const
{
    const auto offset = offsetOf (rva);
    return offset ? at<T> (*offset) : std::nullopt;
}

juce::String PeImage::asciiAtRva (std::uint32_t rva)
{
    juce::String text;
    // The limit bounds the work when no NUL turns up; the text gathered so far is then returned.
    for (std::uint32_t i = 0; i < 1024; ++i)
    {
        const auto c = atRva<char> (rva + i);
        if (!c)
        {
            // An error noted earlier is kept.
            error = error.isEmpty() ? "a name runs past the end of the file" : error;
            return text;
        }
        if (*c == 0)
            return text;
        // Through unsigned char, so that a byte above 127 does not become a negative character
        // code.
        text += juce::String::charToString ((juce::juce_wchar) (unsigned char) *c);
    }
    return text;
}

// The caller's error is written only when nothing is returned.
std::optional<PeImage> PeImage::read (const juce::File& path, juce::String& error)
{
    PeImage image;
    if (!path.loadFileAsData (image.file))
    {
        error = "cannot read " + path.getFullPathName();
        return std::nullopt;
    }
    if (!image.readHeaders())
    {
        error = image.error;
        return std::nullopt;
    }
    return image;
}

bool PeImage::fail (const juce::String& reason)
{
    error = reason;
    return false;
}

bool PeImage::readHeaders()
{
    // An empty optional is unequal to any value, so a file too short to read fails here as well.
    if (at<std::uint16_t> (0) != std::uint16_t (0x5a4d)) // "MZ"
        return fail ("no DOS header");

    // In a file too short for this field the offset becomes 0, where the bytes "MZ" have just been
    // found, so the signature test fails.
    const auto peOffset = at<std::uint32_t> (0x3c).value_or (0);
    if (at<std::uint32_t> (peOffset) != std::uint32_t (0x00004550)) // "PE\0\0"
        return fail ("no PE signature");

    const std::size_t coff = peOffset + 4;
    machine = at<std::uint16_t> (coff).value_or (0);
    const auto sectionCount = at<std::uint16_t> (coff + 2).value_or (0);
    const auto optionalSize = at<std::uint16_t> (coff + 16).value_or (0);
    characteristics = at<std::uint16_t> (coff + 18).value_or (0);

    const std::size_t optional = coff + 20;
    optionalHeaderMagic = at<std::uint16_t> (optional).value_or (0);
    // The magic lies beyond the COFF fields read above. Once it has been read and matches, those
    // fields were inside the file too and none of their zero defaults was used.
    if (optionalHeaderMagic != pe32PlusMagic)
        return fail ("not a 64-bit (PE32+) image");

    // The optional header's stated size is used, not a fixed one. With the PE signature at 0x80,
    // coff is 0x84, optional 0x98, and a size of 0xF0 puts the table at 0x188.
    const std::size_t sectionTable = optional + optionalSize;
    for (std::size_t i = 0; i < sectionCount; ++i)
    {
        const auto entry = sectionTable + i * 40;
        const auto virtualSize = at<std::uint32_t> (entry + 8),
                   virtualAddress = at<std::uint32_t> (entry + 12), rawSize = at<std::uint32_t> (entry + 16),
                   rawOffset = at<std::uint32_t> (entry + 20);
        if (!virtualSize || !virtualAddress || !rawSize || !rawOffset)
            return fail ("truncated section table");
        sections.push_back ({*virtualAddress, *virtualSize, *rawOffset, *rawSize});
    }

    const auto directoryCount = at<std::uint32_t> (optional + 108).value_or (0);
    const auto directory = [&] (int index) -> std::uint32_t
    {
        // A directory past the stated count is absent. Zero makes the callers below skip it
        // without an error, since a module need not have each table.
        if ((std::uint32_t) index >= directoryCount)
            return 0;
        return at<std::uint32_t> (optional + 112 + (std::size_t) index * 8).value_or (0);
    };

    if (const auto rva = directory (exportDirectory))
        readExports (rva);
    if (const auto rva = directory (importDirectory))
        readImports (rva);
    if (const auto rva = directory (resourceDirectory))
        readResources (rva);
    return true;
}

void PeImage::readExports (std::uint32_t rva)
{
    const auto nameRva = atRva<std::uint32_t> (rva + 12);
    const auto functionCount = atRva<std::uint32_t> (rva + 20);
    const auto nameCount = atRva<std::uint32_t> (rva + 24);
    const auto namesRva = atRva<std::uint32_t> (rva + 32);
    // The cap on names keeps a damaged count from driving a huge loop.
    if (!nameRva || !functionCount || !nameCount || !namesRva || *nameCount > 65536)
    {
        error = "truncated export directory";
        return;
    }

    exportedModuleName = asciiAtRva (*nameRva);
    exportedFunctionCount = *functionCount;
    for (std::uint32_t i = 0; i < *nameCount; ++i)
        if (const auto name = atRva<std::uint32_t> (*namesRva + i * 4))
            exportedNames.add (asciiAtRva (*name));
}

void PeImage::readImports (std::uint32_t rva)
{
    // Twenty-byte descriptors up to an all-zero one; the module name is the fourth field.
    for (std::uint32_t entry = rva;; entry += 20)
    {
        const auto lookup = atRva<std::uint32_t> (entry), name = atRva<std::uint32_t> (entry + 12);
        if (!lookup || !name)
        {
            error = "truncated import directory";
            return;
        }
        // A zero lookup field alone does not end the list, as a descriptor may still name its
        // module. Without an end marker, the loop stops at the first descriptor that cannot be
        // read.
        if (*lookup == 0 && *name == 0)
            return;
        importedModules.add (asciiAtRva (*name));
    }
}

void PeImage::readResources (std::uint32_t root)
{
    // Three levels (type, identifier, language) of directories, each a 16-byte header followed by
    // 8-byte entries; an entry's high bit marks a subdirectory, otherwise it points at a data entry.
    struct Entry
    {
        std::uint32_t id;
        bool named;
        bool isDirectory;
        std::uint32_t offset;
    };
    // Directory offsets count from the root of the resources, not from the directory that holds
    // them. When an entry cannot be read, those before it are still returned.
    const auto entriesOf = [this, root] (std::uint32_t directoryOffset)
    {
        std::vector<Entry> entries;
        const auto named = atRva<std::uint16_t> (root + directoryOffset + 12);
        const auto numbered = atRva<std::uint16_t> (root + directoryOffset + 14);
        if (!named || !numbered)
        {
            error = "truncated resource directory";
            return entries;
        }
        for (std::uint32_t i = 0; i < (std::uint32_t) *named + *numbered; ++i)
        {
            const auto base = root + directoryOffset + 16 + i * 8;
            const auto nameField = atRva<std::uint32_t> (base), dataField = atRva<std::uint32_t> (base + 4);
            if (!nameField || !dataField)
            {
                error = "truncated resource directory";
                break;
            }
            // The high bits become flags and the rest stays: a data field of 0x80000018 means a
            // subdirectory at root + 0x18. For a named entry, id holds the offset of its name
            // instead of a number.
            entries.push_back ({*nameField & 0x7fffffffu, (*nameField & 0x80000000u) != 0,
                                (*dataField & 0x80000000u) != 0, *dataField & 0x7fffffffu});
        }
        return entries;
    };

    // The depth is fixed at three loops, so a directory that points back to itself cannot cause
    // endless descent.
    for (const auto& type : entriesOf (0))
    {
        if (!type.isDirectory)
            continue;
        for (const auto& id : entriesOf (type.offset))
        {
            if (!id.isDirectory)
                continue;
            for (const auto& language : entriesOf (id.offset))
            {
                if (language.isDirectory || type.named || id.named)
                    continue;
                const auto dataRva = atRva<std::uint32_t> (root + language.offset);
                const auto size = atRva<std::uint32_t> (root + language.offset + 4);
                // Unlike the offsets above, the address in a data entry is an RVA of the image, so
                // it goes through the section table.
                const auto offset = dataRva ? offsetOf (*dataRva) : std::nullopt;
                if (!size || !offset || *offset + *size > file.getSize())
                {
                    error = "a resource lies outside the file";
                    continue;
                }
                resources.push_back (
                    {type.id, id.id, language.id,
                     juce::MemoryBlock (static_cast<const char*> (file.getData()) + *offset, *size)});
            }
        }
    }
}

//==============================================================================
juce::String VersionNode::text() const
{
    juce::String result;
    // An odd byte at the end is ignored.
    for (std::size_t i = 0; i + 1 < value.getSize(); i += 2)
    {
        const auto c = (juce::juce_wchar) ((std::uint8_t) value[i] | ((std::uint8_t) value[i + 1] << 8));
        if (c == 0)
            break;
        result += juce::String::charToString (c);
    }
    return result;
}

// Looks at direct children only. The pointer refers into this node's own vector, so it lasts only
// as long as that stays unchanged.
const VersionNode* VersionNode::child (const juce::String& name) const
{
    for (const auto& c : children)
        if (c.key == name)
            return &c;
    return nullptr;
}

namespace
{
// Does no bounds check: callers first make sure that both bytes are there.
std::uint16_t word (const juce::MemoryBlock& data, std::size_t offset)
{
    return (std::uint16_t) ((std::uint8_t) data[offset] | ((std::uint8_t) data[offset + 1] << 8));
}

std::optional<VersionNode> failed (juce::String& error, const juce::String& reason)
{
    error = reason;
    return std::nullopt;
}

// Rounds up to a multiple of four: 38 becomes 40, and 40 stays.
std::size_t alignedTo4 (std::size_t offset)
{
    return (offset + 3) & ~std::size_t (3);
}

// A block: wLength, wValueLength, wType, the key in UTF-16 up to a NUL, padding to 32 bits, the value
// (wValueLength bytes, or UTF-16 characters for text), padding, then child blocks up to wLength.
std::optional<VersionNode> parseNode (const juce::MemoryBlock& data, std::size_t start, std::size_t limit,
                                      juce::String& error)
{
    if (start + 6 > limit)
        return failed (error, "truncated version block");

    const std::size_t length = word (data, start), valueLength = word (data, start + 2);
    VersionNode node;
    node.type = word (data, start + 4);
    const auto end = start + length;
    // A length under six cannot hold the header. Refusing it also keeps the child loop moving,
    // since that loop advances by the child's length.
    if (length < 6 || end > limit)
        return failed (error, "a version block overruns its parent");

    auto position = start + 6;
    for (; position + 1 < end; position += 2)
    {
        const auto c = word (data, position);
        if (c == 0)
            break;
        node.key += juce::String::charToString ((juce::juce_wchar) c);
    }
    // Steps over the NUL, then the padding. For the 15 characters of VS_VERSION_INFO the NUL is at
    // 36, so the value starts at 38 rounded up to 40.
    position = alignedTo4 (position + 2);

    // Text lengths count characters, so 6 means 12 bytes.
    const auto valueBytes = node.type == 1 ? valueLength * 2 : valueLength;
    if (position + valueBytes > end)
        return failed (error, "the value of \"" + node.key + "\" overruns its block");
    node.value.append (static_cast<const char*> (data.getData()) + position, valueBytes);
    position = alignedTo4 (position + valueBytes);

    while (position < end)
    {
        // This block's end is the child's limit, so no child can reach outside its parent. One bad
        // child fails the whole tree.
        auto child = parseNode (data, position, end, error);
        if (!child)
            return std::nullopt;
        position = alignedTo4 (position + word (data, position));
        node.children.push_back (std::move (*child));
    }
    return node;
}
} // namespace

std::optional<VersionNode> VersionNode::parse (const juce::MemoryBlock& resource, juce::String& error)
{
    return parseNode (resource, 0, resource.getSize(), error);
}
