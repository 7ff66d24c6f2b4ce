/*
 * Lets a host list the factory presets without an instance of the plug-in, and turns a preset's
 * name into a whole state. The host makes a provider through the factory, has it declare its
 * single location, then asks it to list the presets. Each is reported with its name as load key;
 * that key comes back through ClapPlugin::loadPreset to stateOf, which takes the first match, so
 * names must be unique.
 */
#include "ClapPresets.h"

#include "FactoryPresets.h"
#include "ProductFacts.h"
#include "processor/FrontEnd.h"

#include <algorithm>
#include <cstring>

namespace clapPresets
{
namespace
{
const clap_preset_discovery_provider_descriptor descriptor{
    CLAP_VERSION_INIT, "com.hollowbeam.corvalis.factory-presets", "Corvalis factory presets", product::maker};

// One provider for an indexer: it declares the presets the plug-in holds and lists them.
struct Provider
{
    // Belongs to the host and is only borrowed.
    const clap_preset_discovery_indexer* indexer;
    // What the host holds; its provider_data points back to the Provider around it.
    clap_preset_discovery_provider provider;
};

const Provider& providerOf (const clap_preset_discovery_provider* provider)
{
    return *static_cast<const Provider*> (provider->provider_data);
}

bool declare (const clap_preset_discovery_provider* provider)
{
    const auto& indexer = *providerOf (provider).indexer;
    // The location is null because presets inside the plug-in have no path.
    const clap_preset_discovery_location location{CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT, "Factory presets",
                                                  CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr};
    return indexer.declare_location (&indexer, &location);
}

bool list (const clap_preset_discovery_provider*, uint32_t kind, const char*,
           const clap_preset_discovery_metadata_receiver* receiver)
{
    if (kind != CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN)
        return false;
    const clap_universal_plugin_id plugin{"clap", product::clapId};
    for (const auto& preset : product::factoryPresets)
    {
        // The name serves both for display and as load key. A receiver that returns false wants no
        // more, which ends the list but is no failure.
        if (!receiver->begin_preset (receiver, preset.name, preset.name))
            break;
        receiver->add_plugin_id (receiver, &plugin);
        receiver->set_flags (receiver, CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT);
        receiver->add_creator (receiver, product::maker);
        receiver->set_description (receiver, preset.purpose);
    }
    return true;
}

const clap_preset_discovery_factory factory{
    [] (const clap_preset_discovery_factory*) { return 1u; },
    [] (const clap_preset_discovery_factory*, uint32_t index) { return index == 0 ? &descriptor : nullptr; },
    [] (const clap_preset_discovery_factory*, const clap_preset_discovery_indexer* indexer,
        const char* id) -> const clap_preset_discovery_provider*
    {
        if (indexer == nullptr || id == nullptr || std::strcmp (id, descriptor.id) != 0)
            return nullptr;
        // Made in two steps, since the provider has to hold the address of the object it sits in.
        // The host owns it from here until it calls destroy, which deletes it.
        auto* made = new Provider{indexer, {}};
        made->provider = {
            &descriptor,
            made,
            declare,
            [] (const clap_preset_discovery_provider* provider) { delete &providerOf (provider); },
            list,
            [] (const clap_preset_discovery_provider*, const char*) -> const void* { return nullptr; }};
        return &made->provider;
    },
};
} // namespace

const clap_preset_discovery_factory& discoveryFactory()
{
    return factory;
}

std::optional<juce::MemoryBlock> stateOf (const char* name)
{
    const auto* found = std::find_if (product::factoryPresets.begin(), product::factoryPresets.end(),
                                      [name] (const product::FactoryPreset& preset)
                                      { return std::strcmp (preset.name, name) == 0; });
    if (found == product::factoryPresets.end())
        return std::nullopt;

    // A processor of its own takes the preset's values, so the one that is playing is not touched
    // until the finished state is restored.
    PluginProcessor fresh;
    for (const auto* parameter : parameterTable::all)
        frontEnd::setPlainValue (*fresh.parameters.getParameter (parameter->id),
                                 *fresh.parameters.getRawParameterValue (parameter->id),
                                 parameterTable::presetValue (*found, *parameter));
    frontEnd::syncParameterTree (fresh);
    juce::MemoryBlock state;
    fresh.getStateInformation (state);
    return state;
}
} // namespace clapPresets
