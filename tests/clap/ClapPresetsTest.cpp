// The factory presets as CLAP hosts browse and load them: the module's preset-discovery provider lists
// the factory bank (product/FactoryPresets.h) as presets the plug-in holds, and loading one through
// preset-load gives the state that the VST3's factory preset file holds, and plays it.
#include "ClapBlocks.h"
#include "DemoSignal.h"
#include "FactoryPresets.h"
#include "ProductFacts.h"
#include "engine/EngineTestSupport.h"

#include <clap/factory/preset-discovery.h>

namespace
{
using namespace corvalis::test;

// What an indexer hears from the provider.
struct Listed
{
    std::string name, key, description;
    std::vector<std::string> plugins, creators;
    uint32_t flags = 0;
};

// Stands in for the host on both sides of discovery: the provider reports locations through
// `indexer` and presets through `receiver`. Both tables hold this object's address in their data
// pointer, so a copied or moved Indexer would still send its reports to the old object.
struct Indexer
{
    // Shallow copies: a string pointer inside one still belongs to the provider, so the test reads
    // these before it destroys the provider.
    std::vector<clap_preset_discovery_location> locations;
    std::vector<Listed> presets;

    // Filled by position, so the entries must keep the order of CLAP's struct. The lambdas capture
    // nothing, as they have to convert to plain C function pointers; the object is reached through
    // indexer_data instead.
    clap_preset_discovery_indexer indexer{
        CLAP_VERSION_INIT,
        "Corvalis tests",
        "Hollowbeam",
        "",
        "1",
        this,
        [] (const clap_preset_discovery_indexer*, const clap_preset_discovery_filetype*) { return true; },
        [] (const clap_preset_discovery_indexer* self, const clap_preset_discovery_location* location)
        {
            static_cast<Indexer*> (self->indexer_data)->locations.push_back (*location);
            return true;
        },
        [] (const clap_preset_discovery_indexer*, const clap_preset_discovery_soundpack*) { return true; },
        [] (const clap_preset_discovery_indexer*, const char*) -> const void* { return nullptr; }};

    static Indexer& of (const clap_preset_discovery_metadata_receiver* receiver)
    {
        return *static_cast<Indexer*> (receiver->receiver_data);
    }
    // A provider announces a preset and then describes it, so each detail belongs to the latest
    // entry. One must have been announced first, as back() needs a non-empty list.
    static Listed& last (const clap_preset_discovery_metadata_receiver* receiver)
    {
        return of (receiver).presets.back();
    }

    // Callbacks with empty bodies discard what they are told: errors, soundpacks, timestamps,
    // features and extra info do not reach the test's comparisons.
    clap_preset_discovery_metadata_receiver receiver{
        this,
        [] (const clap_preset_discovery_metadata_receiver*, int32_t, const char*) {},
        [] (const clap_preset_discovery_metadata_receiver* self, const char* name, const char* key)
        {
            // Name and key are copied into strings here, which lets the test compare them after
            // the provider is gone.
            of (self).presets.push_back ({name, key, {}, {}, {}, 0});
            return true;
        },
        [] (const clap_preset_discovery_metadata_receiver* self, const clap_universal_plugin_id* plugin)
        { last (self).plugins.push_back (std::string (plugin->abi) + ":" + plugin->id); },
        [] (const clap_preset_discovery_metadata_receiver*, const char*) {},
        [] (const clap_preset_discovery_metadata_receiver* self, uint32_t flags)
        { last (self).flags = flags; },
        [] (const clap_preset_discovery_metadata_receiver* self, const char* creator)
        { last (self).creators.emplace_back (creator); },
        [] (const clap_preset_discovery_metadata_receiver* self, const char* description)
        { last (self).description = description; },
        [] (const clap_preset_discovery_metadata_receiver*, clap_timestamp, clap_timestamp) {},
        [] (const clap_preset_discovery_metadata_receiver*, const char*) {},
        [] (const clap_preset_discovery_metadata_receiver*, const char*, const char*) {}};
};

// The plug-in's own block inside a VST3 preset file that the built VST3 wrote: "VC2!", the length of the
// XML that follows, the XML and its terminating zero (the VST3 wrapper's data comes after it).
std::vector<char> pluginBlockOf (const juce::File& presetFile)
{
    juce::MemoryBlock file;
    if (!presetFile.loadFileAsData (file))
        return {};
    const std::string bytes (static_cast<const char*> (file.getData()), file.getSize());
    const auto start = bytes.find ("VC2!");
    // The header takes eight bytes, four for the marker and four for the length, so a file that
    // ends inside it is turned away before the length is read.
    if (start == std::string::npos || start + 8 > bytes.size())
        return {};
    // The stored length leaves out the terminating zero, hence the final 1. With the marker at 100
    // and a length of 500, end is 609, one past the zero at 608.
    const auto end = start + 8 + (size_t) juce::ByteOrder::littleEndianInt (bytes.data() + start + 4) + 1;
    // The bounds test has to come first, since it is what makes reading bytes[end - 1] valid.
    if (end > bytes.size() || bytes[end - 1] != '\0')
        return {};
    return {bytes.begin() + (long) start, bytes.begin() + (long) end};
}

} // namespace

// Follows a host's order of calls: get the factory, create a provider, init it to hear its
// locations, ask for the metadata of the one it named, then destroy it. Pointers and sizes are
// checked with ASSERT because later lines dereference or index by them.
TEST (ClapPresets, TheProviderListsTheFactoryBankAsPresetsThePluginHolds)
{
    const clapHost::Module module (CORVALIS_BUILT_CLAP);
    ASSERT_NE (module.entry, nullptr);
    const auto* factory = static_cast<const clap_preset_discovery_factory*> (
        module.entry->get_factory (CLAP_PRESET_DISCOVERY_FACTORY_ID));
    ASSERT_NE (factory, nullptr);
    ASSERT_EQ (factory->count (factory), 1u);
    const auto* descriptor = factory->get_descriptor (factory, 0);
    ASSERT_NE (descriptor, nullptr);
    EXPECT_STREQ (descriptor->vendor, product::maker);

    Indexer indexer;
    // An unknown provider id yields null, so nothing from this call needs destroying.
    EXPECT_EQ (factory->create (factory, &indexer.indexer, "com.hollowbeam.other"), nullptr);
    const auto* provider = factory->create (factory, &indexer.indexer, descriptor->id);
    ASSERT_NE (provider, nullptr);
    // The locations arrive during init, so they can be checked only after it.
    ASSERT_TRUE (provider->init (provider));
    ASSERT_EQ (indexer.locations.size(), 1u);
    EXPECT_EQ (indexer.locations[0].kind, (uint32_t) CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN);
    EXPECT_EQ (indexer.locations[0].flags, (uint32_t) CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT);
    EXPECT_EQ (indexer.locations[0].location, nullptr);
    ASSERT_TRUE (
        provider->get_metadata (provider, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, &indexer.receiver));
    // The refusal must also list nothing: a preset added by this call would upset the count
    // compared below.
    EXPECT_FALSE (
        provider->get_metadata (provider, CLAP_PRESET_DISCOVERY_LOCATION_FILE, "/tmp", &indexer.receiver));
    provider->destroy (provider);

    ASSERT_EQ (indexer.presets.size(), product::factoryPresets.size());
    for (size_t i = 0; i < indexer.presets.size(); ++i)
    {
        const auto& listed = indexer.presets[i];
        const auto& preset = product::factoryPresets[i];
        EXPECT_EQ (listed.name, preset.name);
        // The load key is the preset's name, which is what the loading test passes to
        // from_location.
        EXPECT_EQ (listed.key, preset.name);
        EXPECT_EQ (listed.description, preset.purpose) << preset.name;
        // Comparing the whole list also catches a plug-in id reported twice or an extra one.
        EXPECT_EQ (listed.plugins, std::vector<std::string>{"clap:com.hollowbeam.corvalis"}) << preset.name;
        EXPECT_EQ (listed.creators, std::vector<std::string>{product::maker}) << preset.name;
        EXPECT_EQ (listed.flags, (uint32_t) CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT) << preset.name;
    }
}

// Each preset loaded into an instance whose settings and memory slots were moved first: the VST3 factory
// file's state, byte for byte (the same settings, and the slots as a fresh instance has them), its
// values reported, the host told, and the demo signal played as the processor plays those settings. A
// key that names no preset is refused and changes nothing.
TEST (ClapPresets, LoadingAPresetGivesTheVst3PresetsStateAndPlaysIt)
{
    const clapHost::Module module (CORVALIS_BUILT_CLAP);
    const auto demo = makeDemoSignal (48000.0, 1.0);
    for (const auto& preset : product::factoryPresets)
    {
        SCOPED_TRACE (preset.name);
        // A new instance for each preset, so the recorded loads, rescans and errors start afresh.
        clapHost::Instance instance (module);
        ASSERT_TRUE (instance.ready());
        const auto* presetLoad = instance.pluginExtension<clap_plugin_preset_load> (CLAP_EXT_PRESET_LOAD);
        ASSERT_NE (presetLoad, nullptr);
        // Another state first: the preset must replace all of it.
        auto other = makePreparedProcessor ({48000.0, 512, -19.0f, 1, 9, sharp});
        other->memorySlots[1] = {-19.0f, 1, 9, sharp};
        other->currentMemorySlot = 2;
        juce::MemoryBlock otherState;
        other->getStateInformation (otherState);
        struct Source
        {
            // Held by reference, so otherState must outlive the stream that reads it.
            const juce::MemoryBlock& block;
            size_t at = 0;
        } source{otherState};
        const clap_istream stream{
            &source, [] (const clap_istream* self, void* data, uint64_t size)
            {
                auto& from = *static_cast<Source*> (self->ctx);
                // Never hands out more than is left. With 100 bytes remaining and reads of 64, the
                // counts are 64, 36 and then 0, which CLAP takes as the end of the stream.
                const auto count = std::min<uint64_t> (size, from.block.getSize() - from.at);
                std::memcpy (data, static_cast<const char*> (from.block.getData()) + from.at, count);
                from.at += count;
                return (int64_t) count;
            }};
        ASSERT_TRUE (instance.state->load (instance.plugin, &stream));

        ASSERT_TRUE (presetLoad->from_location (instance.plugin, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN,
                                                nullptr, preset.name));
        EXPECT_EQ (instance.presetsLoaded, std::vector<std::string>{preset.name});
        // Counted over the instance's whole life, so the state load above contributes as well as
        // the preset.
        EXPECT_EQ (instance.valueRescans, 2);
        // As text, so that a difference shows where it is.
        const auto saved = instance.savedState().value_or (std::vector<char>{});
        const auto vst3 = pluginBlockOf (juce::File (CORVALIS_FACTORY_PRESETS "/vst3")
                                             .getChildFile (juce::String (preset.name) + ".vstpreset"));
        EXPECT_EQ (std::string (saved.begin(), saved.end()), std::string (vst3.begin(), vst3.end()));
        EXPECT_EQ (instance.value (1), preset.effectDb);
        EXPECT_EQ (instance.value (2), preset.attack);
        EXPECT_EQ (instance.value (3), preset.release);
        // The tone parameter holds an index, so the preset's tone is looked up in the voicings
        // before comparing.
        EXPECT_EQ (instance.value (4), product::voicings::indexOf (preset.tone));

        auto expected = demo;
        // Neither this new processor nor the instance has played anything yet, and both run in
        // blocks of 512; an exact match depends on that equal start.
        processInBlocks (*makePreparedProcessor ({48000.0, 512, (float) preset.effectDb, preset.attack,
                                                  preset.release, product::voicings::indexOf (preset.tone)}),
                         expected, 512);
        auto played = demo;
        ASSERT_TRUE (clapHost::processInBlocks (instance, played, {512}, true));
        EXPECT_TRUE (bitIdentical (played, expected));

        // Saved again after playing, so that only the two refused loads lie between the states
        // compared.
        const auto before = instance.savedState().value_or (std::vector<char>{});
        EXPECT_FALSE (presetLoad->from_location (instance.plugin, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN,
                                                 nullptr, "No Such Preset"));
        // The key is a valid one here, so the refusal must come from the kind of location.
        EXPECT_FALSE (presetLoad->from_location (instance.plugin, CLAP_PRESET_DISCOVERY_LOCATION_FILE,
                                                 "/tmp/x", preset.name));
        // Errors are recorded by load key in the order they occurred; the successful load must
        // have left none.
        EXPECT_EQ (instance.presetErrors, (std::vector<std::string>{"No Such Preset", preset.name}));
        EXPECT_EQ (instance.savedState().value_or (std::vector<char>{}), before);
    }
}
