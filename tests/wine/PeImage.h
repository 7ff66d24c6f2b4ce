#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <vector>

// A small reader of the parts of a 64-bit Windows module (PE32+) that a host and Windows itself look at:
// the header, the export and import tables and the resources. It reads a copy of the file and checks
// every offset against its size; malformed input gives an error text, never a crash.
class PeImage
{
public:
    static std::optional<PeImage> read (const juce::File& file, juce::String& error);

    std::uint16_t machine = 0;
    std::uint16_t characteristics = 0;
    std::uint16_t optionalHeaderMagic = 0;

    juce::String exportedModuleName;
    std::uint32_t exportedFunctionCount = 0; // entries in the address table, named or not
    juce::StringArray exportedNames;         // in the table's (sorted) order
    juce::StringArray importedModules;

    struct Resource
    {
        std::uint32_t type = 0;
        std::uint32_t id = 0;
        std::uint32_t language = 0;
        juce::MemoryBlock data;
    };
    std::vector<Resource> resources; // only entries identified by number; named ones are left out

    juce::String error; // the first inconsistency found while reading tables, if any

private:
    juce::MemoryBlock file;

    struct Section
    {
        std::uint32_t virtualAddress, virtualSize, rawOffset, rawSize;
    };
    std::vector<Section> sections;

    bool fail (const juce::String& reason);
    bool readHeaders();
    void readExports (std::uint32_t rva);
    void readImports (std::uint32_t rva);
    void readResources (std::uint32_t rva);

    std::optional<std::size_t> offsetOf (std::uint32_t rva) const;
    template <typename T> std::optional<T> at (std::size_t offset) const;
    template <typename T> std::optional<T> atRva (std::uint32_t rva) const;
    juce::String asciiAtRva (std::uint32_t rva);
};

// One node of a version resource (VS_VERSIONINFO and the blocks inside it).
struct VersionNode
{
    juce::String key;
    std::uint16_t type = 0; // 1 for text values, 0 for binary ones
    juce::MemoryBlock value;
    std::vector<VersionNode> children;

    juce::String text() const; // a text value without its terminating NUL
    const VersionNode* child (const juce::String& name) const;

    static std::optional<VersionNode> parse (const juce::MemoryBlock& resource, juce::String& error);
};
