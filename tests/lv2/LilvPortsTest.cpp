// The built LV2's ports, properties and presets as lilv reads them, which is what control-port hosts
// (Audacity, lv2file, jalv, hosts on small boards) show, automate and apply, and what Ardour binds a 1.0.2
// session's automation to.
#include "Lv2World.h"

#include "FactoryPresets.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/patch/patch.h>
#include <lv2/port-props/port-props.h>
#include <lv2/presets/presets.h>
#include <lv2/units/units.h>

#include <map>
#include <unistd.h>

namespace
{
struct ControlPortCase
{
    const char* symbol;
    const char* name;
    float minimum, maximum, defaultValue;
    bool integer, enumeration;
    const char* unit; // nullptr: none
};

// The four settings: Effect in dB from -20 to +20, Attack and Release in steps 1 to 9, Tone one of the seven
// voicings, Natural by default.
const ControlPortCase controlPorts[] = {
    {"effect", "Effect", -20.0f, 20.0f, 0.0f, false, false, LV2_UNITS__db},
    {"attack", "Attack", 1.0f, 9.0f, 5.0f, true, false, nullptr},
    {"release", "Release", 1.0f, 9.0f, 5.0f, true, false, nullptr},
    {"tone", "Tone", 0.0f, 6.0f, 3.0f, true, true, nullptr},
};

constexpr const char* ardourAutomationControl = "http://ardour.org/lv2/automate#automationControl";
constexpr const char* ardourAutomationController = "http://ardour.org/lv2/automate#automationController";

class LilvPorts : public Lv2World
{
protected:
    bool hasProperty (const LilvPort* port, const char* property)
    {
        return lilv_port_has_property (plugin, port, uri (property));
    }
};
} // namespace

TEST_F (LilvPorts, StereoAudioInAndOut)
{
    auto* audio = uri (LV2_CORE__AudioPort);
    auto* input = uri (LV2_CORE__InputPort);
    auto* output = uri (LV2_CORE__OutputPort);
    EXPECT_EQ (lilv_plugin_get_num_ports_of_class (plugin, audio, input, nullptr), 2u);
    EXPECT_EQ (lilv_plugin_get_num_ports_of_class (plugin, audio, output, nullptr), 2u);
}

TEST_F (LilvPorts, EachSettingIsAControlPortWithItsRangeUnitAndSteps)
{
    for (const auto& c : controlPorts)
    {
        SCOPED_TRACE (c.symbol);
        const auto* control = port (c.symbol);
        ASSERT_NE (control, nullptr);
        EXPECT_TRUE (lilv_port_is_a (plugin, control, uri (LV2_CORE__ControlPort)));
        EXPECT_TRUE (lilv_port_is_a (plugin, control, uri (LV2_CORE__InputPort)));

        LilvNode* name = lilv_port_get_name (plugin, control);
        EXPECT_STREQ (lilv_node_as_string (name), c.name);
        lilv_node_free (name);

        LilvNode *defaultValue = nullptr, *minimum = nullptr, *maximum = nullptr;
        lilv_port_get_range (plugin, control, &defaultValue, &minimum, &maximum);
        ASSERT_TRUE (defaultValue && minimum && maximum);
        EXPECT_EQ (lilv_node_as_float (minimum), c.minimum);
        EXPECT_EQ (lilv_node_as_float (maximum), c.maximum);
        EXPECT_EQ (lilv_node_as_float (defaultValue), c.defaultValue);
        lilv_node_free (defaultValue);
        lilv_node_free (minimum);
        lilv_node_free (maximum);

        EXPECT_EQ (hasProperty (control, LV2_CORE__integer), c.integer);
        EXPECT_EQ (hasProperty (control, LV2_CORE__enumeration), c.enumeration);

        LilvNodes* units = lilv_port_get_value (plugin, control, uri (LV2_UNITS__unit));
        ASSERT_EQ (lilv_nodes_size (units), c.unit != nullptr ? 1u : 0u);
        if (c.unit != nullptr)
            EXPECT_STREQ (lilv_node_as_uri (lilv_nodes_get_first (units)), c.unit);
        lilv_nodes_free (units);
    }
}

TEST_F (LilvPorts, ToneNamesItsSevenVoicings)
{
    LilvScalePoints* points = lilv_port_get_scale_points (plugin, port ("tone"));
    ASSERT_NE (points, nullptr);
    std::map<int, std::string> names;
    LILV_FOREACH (scale_points, i, points)
    {
        const auto* point = lilv_scale_points_get (points, i);
        names[(int) lilv_node_as_float (lilv_scale_point_get_value (point))] =
            lilv_node_as_string (lilv_scale_point_get_label (point));
    }
    lilv_scale_points_free (points);

    const std::map<int, std::string> expected{{0, "Subsonic"}, {1, "Mellow"}, {2, "Warm"}, {3, "Natural"},
                                              {4, "Bright"},   {5, "Sizzle"}, {6, "Sharp"}};
    EXPECT_EQ (names, expected);
}

// Each port where it has been since 1.0.2's LV2 came to hold these ports (free-wheeling and enabled where
// 1.0.2 had them), the message ports after them: Ardour keeps a session's automation of a port by index.
TEST_F (LilvPorts, EveryPortKeepsItsIndex)
{
    const char* const symbols[] = {"audio_in_1", "audio_in_2", "audio_out_1", "audio_out_2",
                                   "effect",     "attack",     "release",     "freeWheeling",
                                   "enabled",    "tone",       "control",     "notify"};
    ASSERT_EQ (lilv_plugin_get_num_ports (plugin), std::size (symbols));
    for (uint32_t index = 0; index < std::size (symbols); ++index)
    {
        const auto* found = port (symbols[index]);
        ASSERT_NE (found, nullptr) << symbols[index];
        EXPECT_EQ (lilv_port_get_index (plugin, found), index) << symbols[index];
    }
}

// Patch messages in and out, which a host that drives only control ports may leave unconnected; the
// output also carries Ardour's word for its controls of the ports, which the four settings' ports take.
TEST_F (LilvPorts, PatchMessagesComeAndGoOnOptionalAtomPorts)
{
    for (const auto& [symbol, direction] :
         {std::pair{"control", LV2_CORE__InputPort}, std::pair{"notify", LV2_CORE__OutputPort}})
    {
        SCOPED_TRACE (symbol);
        const auto* messages = port (symbol);
        ASSERT_NE (messages, nullptr);
        EXPECT_TRUE (lilv_port_is_a (plugin, messages, uri (LV2_ATOM__AtomPort)));
        EXPECT_TRUE (lilv_port_is_a (plugin, messages, uri (direction)));
        EXPECT_TRUE (lilv_port_supports_event (plugin, messages, uri (LV2_PATCH__Message)));
        EXPECT_EQ (lilv_port_supports_event (plugin, messages, uri (ardourAutomationControl)),
                   direction == std::string (LV2_CORE__OutputPort));
        EXPECT_TRUE (hasProperty (messages, LV2_CORE__connectionOptional));
        LilvNodes* buffers = lilv_port_get_value (plugin, messages, uri (LV2_ATOM__bufferType));
        EXPECT_TRUE (lilv_nodes_contains (buffers, uri (LV2_ATOM__Sequence)));
        lilv_nodes_free (buffers);
        EXPECT_EQ (lilv_plugin_get_port_by_designation (plugin, uri (direction), uri (LV2_CORE__control)),
                   messages);
    }
    for (const auto& c : controlPorts)
        EXPECT_TRUE (hasProperty (port (c.symbol), ardourAutomationController)) << c.symbol;
}

// 1.0.2's LV2 knew the settings as these properties, with these ranges, which its sessions' automation
// lanes name; they are writable still, under the label Ardour keeps out of its controls.
TEST_F (LilvPorts, The102PropertiesAreWritableWithTheirRanges)
{
    const struct
    {
        const char* id;
        float minimum, maximum, defaultValue;
    } properties[] = {{"EFFECT", -20.0f, 20.0f, 0.0f},
                      {"ATTACK", 1.0f, 9.0f, 5.0f},
                      {"RELEASE", 1.0f, 9.0f, 5.0f},
                      {"TONE", 0.0f, 6.0f, 3.0f}};
    // The plug-in's description as hosts have it once they have loaded the plug-in's files.
    lilv_world_load_resource (world, lilv_plugin_get_uri (plugin));
    LilvNodes* writable =
        lilv_world_find_nodes (world, lilv_plugin_get_uri (plugin), uri (LV2_PATCH__writable), nullptr);
    EXPECT_EQ (lilv_nodes_size (writable), std::size (properties));
    for (const auto& p : properties)
    {
        SCOPED_TRACE (p.id);
        const auto* property = uri (std::string (CORVALIS_LV2_URI) + ":" + p.id);
        EXPECT_TRUE (lilv_nodes_contains (writable, property));
        const auto value = [&] (const char* predicate)
        {
            LilvNode* found = lilv_world_get (world, property, uri (predicate), nullptr);
            const auto text = found != nullptr ? std::string (lilv_node_as_string (found)) : std::string();
            const auto number = found != nullptr ? lilv_node_as_float (found) : -1000.0f;
            lilv_node_free (found);
            return std::pair{text, number};
        };
        EXPECT_EQ (value (LILV_NS_RDFS "range").first, LV2_ATOM__Float);
        EXPECT_EQ (value (LILV_NS_RDFS "label").first, "hidden");
        EXPECT_EQ (value (LV2_CORE__minimum).second, p.minimum);
        EXPECT_EQ (value (LV2_CORE__maximum).second, p.maximum);
        EXPECT_EQ (value (LV2_CORE__default).second, p.defaultValue);
    }
    lilv_nodes_free (writable);
}

TEST_F (LilvPorts, TheHostsBypassIsTheEnabledPort)
{
    const auto* enabled =
        lilv_plugin_get_port_by_designation (plugin, uri (LV2_CORE__InputPort), uri (LV2_CORE__enabled));
    ASSERT_NE (enabled, nullptr);
    EXPECT_TRUE (hasProperty (enabled, LV2_CORE__toggled));
    LilvNode* defaultValue = nullptr;
    lilv_port_get_range (plugin, enabled, &defaultValue, nullptr, nullptr);
    ASSERT_NE (defaultValue, nullptr);
    EXPECT_EQ (lilv_node_as_float (defaultValue), 1.0f);
    lilv_node_free (defaultValue);
}

TEST_F (LilvPorts, NoFeatureAHostMustProvide)
{
    LilvNodes* required = lilv_plugin_get_required_features (plugin);
    EXPECT_EQ (lilv_nodes_size (required), 0u);
    lilv_nodes_free (required);
}

// What a control-port host applies of a preset: its port values, which are the preset's four settings.
TEST_F (LilvPorts, EveryFactoryPresetCarriesItsFourPortValues)
{
    LilvNodes* presets = lilv_plugin_get_related (plugin, uri (LV2_PRESETS__Preset));
    EXPECT_EQ (lilv_nodes_size (presets), product::factoryPresets.size());

    std::map<std::string, std::map<std::string, float>> valuesByLabel;
    LILV_FOREACH (nodes, i, presets)
    {
        const auto* preset = lilv_nodes_get (presets, i);
        lilv_world_load_resource (world, preset);
        LilvState* state = lilv_state_new_from_world (world, &urids.mapFeature, preset);
        ASSERT_NE (state, nullptr);
        // Every host takes a float; some take nothing else.
        struct Values
        {
            std::map<std::string, float>& bySymbol;
            LV2_URID atomFloat;
        } values{valuesByLabel[lilv_state_get_label (state)], urids.map (LV2_ATOM__Float)};
        lilv_state_emit_port_values (
            state,
            [] (const char* symbol, void* user, const void* value, uint32_t size, uint32_t type)
            {
                auto& found = *static_cast<Values*> (user);
                found.bySymbol[symbol] = size == sizeof (float) && type == found.atomFloat
                                             ? *static_cast<const float*> (value)
                                             : -1000.0f;
            },
            &values);
        lilv_state_free (state);
    }
    lilv_nodes_free (presets);

    for (const auto& preset : product::factoryPresets)
    {
        SCOPED_TRACE (preset.name);
        const std::map<std::string, float> expected{
            {"effect", (float) preset.effectDb},
            {"attack", (float) preset.attack},
            {"release", (float) preset.release},
            {"tone", (float) product::voicings::indexOf (preset.tone)}};
        EXPECT_EQ (valuesByLabel[preset.name], expected);
    }
}
