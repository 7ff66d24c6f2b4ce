// The Windows modules (the VST3's in the release bundle, Corvalis.clap) read back as files: what Windows and
// a host see before running any of their code (layout, export table, imports, version resource, manifest).
#include <gtest/gtest.h>

#include "PeImage.h"
#include "WineRun.h"

#include <set>

namespace
{
// Standard Windows resource type numbers, RT_VERSION and RT_MANIFEST; resourcesOfType filters on
// them.
constexpr std::uint32_t versionType = 16, manifestType = 24;
constexpr std::uint32_t usEnglish = 0x0409;

// A shipped module and the entry points its format's hosts look up, by name (sorted), and nothing else.
struct WindowsModule
{
    // Becomes the suffix of the test's name, where GoogleTest accepts only letters, digits and
    // underscores, so the file name with its dot could not serve. It must differ between modules.
    const char* format;
    const char* name;
    juce::File file;
    // The names joined by single spaces in the export table's own sorted order, because the test
    // compares the whole list as one string.
    const char* exports;
    std::uint32_t exportCount;
};

// GoogleTest prints a test's parameter through this. It has to stay in the namespace of
// WindowsModule to be found.
std::ostream& operator<< (std::ostream& stream, const WindowsModule& module)
{
    return stream << module.name;
}

const WindowsModule vst3Module{"Vst3", "Corvalis.vst3",
                               releaseBundle().getChildFile ("Contents/x86_64-win/Corvalis.vst3"),
                               "ExitDll GetPluginFactory InitDll", 3};
const WindowsModule clapModule{"Clap", "Corvalis.clap", juce::File (CORVALIS_WINDOWS_CLAP), "clap_entry", 1};

// Reads the module afresh for each test. The assertions in SetUp are fatal, and GoogleTest then
// skips the test body, so the tests use image without checking it again.
class WindowsModuleFile : public ::testing::TestWithParam<WindowsModule>
{
protected:
    void SetUp() override
    {
        juce::String error;
        image = PeImage::read (GetParam().file, error);
        ASSERT_TRUE (image.has_value()) << error.toStdString();
        // Reading can succeed and still have met an inconsistency in a table, which is kept in the
        // image itself, so both errors are looked at.
        ASSERT_EQ (image->error, "");
    }

    // The pointers lead into image->resources and hold only as long as image is neither replaced
    // nor changed.
    std::vector<const PeImage::Resource*> resourcesOfType (std::uint32_t type) const
    {
        std::vector<const PeImage::Resource*> found;
        for (const auto& r : image->resources)
            if (r.type == type)
                found.push_back (&r);
        return found;
    }

    std::optional<PeImage> image;
};

// Reads the 32-bit field at an index counted in fields, not bytes: index 3 is bytes 12 to 15 and
// needs a block of at least 16. A field beyond the end gives 0, so callers check the block's size
// first.
std::uint32_t dword (const juce::MemoryBlock& block, std::size_t index)
{
    std::uint32_t value = 0;
    if (block.getSize() >= (index + 1) * 4)
        block.copyTo (&value, (int) (index * 4), 4);
    return value;
}

// Searches depth first, starting with the root itself, and returns the first match in document
// order whatever its namespace prefix, or null. The result belongs to the root's tree and must not
// outlive it.
const juce::XmlElement* findElement (const juce::XmlElement& root, const juce::String& name)
{
    if (root.getTagNameWithoutNamespace() == name)
        return &root;
    for (auto* child : root.getChildIterator())
        if (auto* found = findElement (*child, name))
            return found;
    return nullptr;
}
} // namespace

TEST_P (WindowsModuleFile, IsA64BitDll)
{
    EXPECT_EQ (image->machine, 0x8664); // x86-64
    EXPECT_NE (image->characteristics & 0x2000, 0) << "not marked as a DLL";
}

TEST (WindowsVst3Module, SitsInTheReleaseBundleBesideTheLinuxModule)
{
    EXPECT_TRUE (vst3Module.file.existsAsFile());
    EXPECT_TRUE (releaseBundle().getChildFile ("Contents/x86_64-linux/Corvalis.so").existsAsFile());

    juce::StringArray architectures;
    for (const auto& folder :
         releaseBundle().getChildFile ("Contents").findChildFiles (juce::File::findDirectories, false))
        architectures.add (folder.getFileName());
    // The order in which a folder is listed is not fixed, so the names are sorted before they are
    // joined; the expected text must be in the same case-sensitive order.
    architectures.sort (false);
    EXPECT_EQ (architectures.joinIntoString (" "), CORVALIS_RELEASE_ARCHITECTURES);
}

TEST_P (WindowsModuleFile, ExportsItsFormatsEntryPointsAndNothingElse)
{
    EXPECT_EQ (image->exportedModuleName, GetParam().name);
    EXPECT_EQ (image->exportedNames.joinIntoString (" "), GetParam().exports);
    // A function exported without a name is missing from the list above but still fills a slot in
    // the address table: a fourth, unnamed one in the VST3 would leave the names equal and make
    // this 4.
    EXPECT_EQ (image->exportedFunctionCount, GetParam().exportCount) << "exports by ordinal only";
}

TEST_P (WindowsModuleFile, NeedsOnlyTheSystemsOwnLibraries)
{
    // The compiler's runtime and the image codecs are linked in, not loaded from DLLs of their own.
    const juce::StringArray system{
        "advapi32.dll", "comctl32.dll", "comdlg32.dll", "crypt32.dll",  "d2d1.dll",    "d3d11.dll",
        "dwmapi.dll",   "dwrite.dll",   "dxgi.dll",     "gdi32.dll",    "imm32.dll",   "kernel32.dll",
        "msvcrt.dll",   "ole32.dll",    "oleaut32.dll", "opengl32.dll", "shell32.dll", "shlwapi.dll",
        "user32.dll",   "uxtheme.dll",  "version.dll",  "winhttp.dll",  "wininet.dll", "winmm.dll",
        "ws2_32.dll",   "wsock32.dll"};
    // With no imports at all the loop below would check nothing and pass.
    ASSERT_FALSE (image->importedModules.isEmpty());
    // Windows ignores case in module names and linkers write them in either, so KERNEL32.dll is
    // lowered to match the list.
    for (const auto& name : image->importedModules)
        EXPECT_TRUE (system.contains (name.toLowerCase())) << name;
}

TEST_P (WindowsModuleFile, CarriesOnlyAVersionResourceAndAManifest)
{
    std::set<std::uint32_t> types;
    for (const auto& r : image->resources)
        types.insert (r.type);
    // Equality of the sets fails on a missing type as well as on an additional one.
    EXPECT_EQ (types, (std::set<std::uint32_t>{versionType, manifestType}));
}

TEST_P (WindowsModuleFile, VersionResourceNamesTheProductAndItsMaker)
{
    const auto versions = resourcesOfType (versionType);
    ASSERT_EQ (versions.size(), 1u);
    EXPECT_EQ (versions[0]->id, 1u);
    EXPECT_EQ (versions[0]->language, usEnglish);

    juce::String error;
    const auto root = VersionNode::parse (versions[0]->data, error);
    ASSERT_TRUE (root.has_value()) << error.toStdString();
    EXPECT_EQ (root->key, "VS_VERSION_INFO");

    // The fixed part, VS_FIXEDFILEINFO: signature, structure version, then the fields by index.
    const auto& fixed = root->value;
    // Thirteen fields of four bytes. This must stop the test, since dword gives 0 for absent
    // fields and several checks below expect 0.
    ASSERT_EQ (fixed.getSize(), 52u);
    EXPECT_EQ (dword (fixed, 0), 0xFEEF04BDu);
    // Each field packs two 16-bit parts, the higher part first: 0x00010000 is 1.0 and 0x00020000
    // is 2.0, together 1.0.2.0.
    EXPECT_EQ (dword (fixed, 2), 0x00010000u) << "file version 1.0";
    EXPECT_EQ (dword (fixed, 3), 0x00020000u) << "file version .2.0";
    EXPECT_EQ (dword (fixed, 4), 0u) << "product version 0.0";
    EXPECT_EQ (dword (fixed, 5), 0u) << "product version .0.0";
    // Field 6 is the mask for these flags, hence the step from 5 to 7.
    EXPECT_EQ (dword (fixed, 7), 0u) << "flags";
    EXPECT_EQ (dword (fixed, 8), 0u) << "operating system";
    EXPECT_EQ (dword (fixed, 9), 0u) << "file type";

    const auto* strings = root->child ("StringFileInfo");
    ASSERT_NE (strings, nullptr);
    ASSERT_EQ (strings->children.size(), 1u) << "one string table";
    const auto& table = strings->children[0];
    // Language 0409 followed by code page 04E4, which is 1252, both in hexadecimal.
    EXPECT_EQ (table.key, "040904E4");

    const std::pair<const char*, const char*> expected[] = {{"CompanyName", "Hollowbeam"},
                                                            {"FileDescription", "Corvalis"},
                                                            {"FileVersion", CORVALIS_VERSION},
                                                            {"ProductName", "Corvalis"},
                                                            {"ProductVersion", CORVALIS_VERSION}};
    // Fatal because the loop runs over the table's entries and indexes expected with the same
    // number. The entries must also come in this order.
    ASSERT_EQ (table.children.size(), std::size (expected));
    for (std::size_t i = 0; i < table.children.size(); ++i)
    {
        EXPECT_EQ (table.children[i].key, juce::String (expected[i].first)) << "entry " << i;
        EXPECT_EQ (table.children[i].type, 1) << expected[i].first << " is not text";
        EXPECT_EQ (table.children[i].text(), juce::String (expected[i].second)) << expected[i].first;
    }

    const auto* variables = root->child ("VarFileInfo");
    ASSERT_NE (variables, nullptr);
    const auto* translation = variables->child ("Translation");
    ASSERT_NE (translation, nullptr);
    ASSERT_EQ (translation->value.getSize(), 4u);
    // The language word is stored first, so a little-endian read puts it in the low half, the
    // reverse of the string table's key.
    EXPECT_EQ (dword (translation->value, 0), 0x04E40409u) << "language 0x0409, code page 1252";
}

TEST_P (WindowsModuleFile, ManifestRunsAsInvokerWithCommonControlsSix)
{
    const auto manifests = resourcesOfType (manifestType);
    ASSERT_EQ (manifests.size(), 1u);
    EXPECT_EQ (manifests[0]->id, 2u) << "a DLL's manifest has identifier 2";

    // Owns the tree that the elements found below point into.
    const auto xml = juce::XmlDocument::parse (manifests[0]->data.toString());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagNameWithoutNamespace(), "assembly");

    const auto* level = findElement (*xml, "requestedExecutionLevel");
    ASSERT_NE (level, nullptr);
    EXPECT_EQ (level->getStringAttribute ("level"), "asInvoker");
    EXPECT_EQ (level->getStringAttribute ("uiAccess"), "false");

    const auto* dependency = findElement (*xml, "dependency");
    ASSERT_NE (dependency, nullptr);
    ASSERT_EQ (dependency->getNumChildElements(), 1) << "one dependent assembly";
    // Searched from the dependency, not the root, because a manifest may also carry an
    // assemblyIdentity of its own, which would be found first.
    const auto* identity = findElement (*dependency, "assemblyIdentity");
    ASSERT_NE (identity, nullptr);
    const std::pair<const char*, const char*> expected[] = {{"type", "Win32"},
                                                            {"name", "Microsoft.Windows.Common-Controls"},
                                                            {"version", "6.0.0.0"},
                                                            {"processorArchitecture", "*"},
                                                            {"publicKeyToken", "6595b64144ccf1df"},
                                                            {"language", "*"}};
    // The count together with the loop pins the exact set of attributes: the loop alone would not
    // notice a seventh.
    EXPECT_EQ (identity->getNumAttributes(), (int) std::size (expected));
    for (const auto& [name, value] : expected)
        EXPECT_EQ (identity->getStringAttribute (name), juce::String (value)) << name;
}

// Runs each TEST_P above once per module, under names such as
// Shipped/WindowsModuleFile.IsA64BitDll/Clap.
INSTANTIATE_TEST_SUITE_P (Shipped, WindowsModuleFile, ::testing::Values (vst3Module, clapModule),
                          [] (const auto& info) { return std::string (info.param.format); });
