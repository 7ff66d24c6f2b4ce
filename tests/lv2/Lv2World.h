#pragma once

// The built LV2 as lilv, the library under most LV2 hosts, finds it: on a search path that holds the
// built bundle and LV2's core bundle alone, with a URI map as hosts give plug-ins.
#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/urid/urid.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

class UridMap
{
public:
    LV2_URID map (const char* uri)
    {
        for (size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri)
                return (LV2_URID) i + 1;
        uris.emplace_back (uri);
        return (LV2_URID) uris.size();
    }

    const char* unmap (LV2_URID urid) const
    {
        return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
    }

    LV2_URID_Map mapFeature{this, [] (LV2_URID_Map_Handle self, const char* uri)
                            { return static_cast<UridMap*> (self)->map (uri); }};
    LV2_URID_Unmap unmapFeature{this, [] (LV2_URID_Unmap_Handle self, LV2_URID urid)
                                { return static_cast<const UridMap*> (self)->unmap (urid); }};

private:
    std::vector<std::string> uris;
};

// The plug-in's port with this symbol, or nullptr.
inline const LilvPort* portBySymbol (LilvWorld* world, const LilvPlugin* plugin, const char* symbol)
{
    auto* node = lilv_new_string (world, symbol);
    const auto* found = lilv_plugin_get_port_by_symbol (plugin, node);
    lilv_node_free (node);
    return found;
}

// A folder of links for LV2_PATH: the built bundle and the core bundle.
inline std::filesystem::path makeSearchPath (const std::string& name)
{
    const auto folder = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all (folder);
    std::filesystem::create_directories (folder);
    std::filesystem::create_directory_symlink (CORVALIS_BUILT_LV2, folder / "Corvalis.lv2");
    std::filesystem::create_directory_symlink (CORVALIS_LV2_CORE_SPEC, folder / "core.lv2");
    return folder;
}

class Lv2World : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto* path = lilv_new_string (world, searchPath.c_str());
        lilv_world_set_option (world, LILV_OPTION_LV2_PATH, path);
        lilv_node_free (path);
        lilv_world_load_all (world);

        auto* uri = lilv_new_uri (world, CORVALIS_LV2_URI);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
        ASSERT_NE (plugin, nullptr) << "lilv does not find " << CORVALIS_LV2_URI << " in "
                                    << CORVALIS_BUILT_LV2;
    }

    void TearDown() override
    {
        for (auto* node : nodes)
            lilv_node_free (node);
        lilv_world_free (world);
        std::filesystem::remove_all (searchPath);
    }

    // A URI node that lives as long as the test.
    const LilvNode* uri (const std::string& text)
    {
        return nodes.emplace_back (lilv_new_uri (world, text.c_str()));
    }

    const LilvPort* port (const char* symbol) { return portBySymbol (world, plugin, symbol); }

    std::filesystem::path searchPath = makeSearchPath ("corvalis-lv2-world-" + std::to_string (::getpid()));
    LilvWorld* world = lilv_world_new();
    const LilvPlugin* plugin = nullptr;
    UridMap urids;
    std::vector<LilvNode*> nodes;
};
