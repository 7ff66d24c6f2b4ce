// The module's entry point and factories: what a CLAP host finds in Corvalis.clap, one plug-in on
// ClapPlugin and the provider of its factory presets.
#include "ClapPlugin.h"
#include "ClapPresets.h"

#include <cstring>

namespace
{
const clap_plugin_factory factory{
    [] (const clap_plugin_factory*) { return 1u; },
    [] (const clap_plugin_factory*, uint32_t index)
    { return index == 0 ? &ClapPlugin::descriptor : nullptr; },
    [] (const clap_plugin_factory*, const clap_host* host, const char* id) -> const clap_plugin*
    {
        if (host == nullptr || id == nullptr || !clap_version_is_compatible (host->clap_version) ||
            std::strcmp (id, ClapPlugin::descriptor.id) != 0)
            return nullptr;
        return (new ClapPlugin (host))->clapPlugin();
    },
};
} // namespace

extern "C" CLAP_EXPORT const clap_plugin_entry clap_entry{
    CLAP_VERSION_INIT,
    [] (const char*) { return true; },
    [] {},
    [] (const char* id) -> const void*
    {
        if (std::strcmp (id, CLAP_PLUGIN_FACTORY_ID) == 0)
            return &factory;
        if (std::strcmp (id, CLAP_PRESET_DISCOVERY_FACTORY_ID) == 0 ||
            std::strcmp (id, CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT) == 0)
            return &clapPresets::discoveryFactory();
        return nullptr;
    },
};
