// The built LV2 driven in this process through lilv, as a host drives it: no display connection from the
// DSP, blocks of any length under any block-length option, state that restores settings and memory slots
// (1.0.2's sessions among them), presets that apply in either order of a host's calls, bad states
// refused, 1.0.2's properties set by messages from their frames, the last writer of a setting heard,
// what the plug-in tells the host on its notify port, and the host's bypass.
#include "FloatWav.h"
#include "Lv2World.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>

#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/socket.h>
#include <sys/un.h>

namespace
{
constexpr double rate = 48000.0;

// A little of every band, with quiet and loud stretches.
FloatWav oneSecondSwell()
{
    FloatWav wav{2, 48000, std::vector<float> (48000 * 2)};
    for (size_t i = 0; i < wav.samples.size(); ++i)
    {
        const double t = (double) (i / 2) / rate;
        const double level = std::pow (10.0, (-70.0 + 60.0 * std::sin (M_PI * t)) / 20.0);
        wav.samples[i] = (float) (level * (std::sin (2 * M_PI * 100 * t) +
                                           std::sin (2 * M_PI * 2000 * t + (double) (i % 2))));
    }
    return wav;
}

// The same bits, sample for sample (a value comparison would take -0 for 0); else the first sample that
// differs.
::testing::AssertionResult sameBits (const std::vector<float>& actual, const std::vector<float>& expected)
{
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << actual.size() << " samples, not " << expected.size();
    for (size_t i = 0; i < actual.size(); ++i)
        if (std::memcmp (&actual[i], &expected[i], sizeof (float)) != 0)
            return ::testing::AssertionFailure() << "sample " << i << " (frame " << i / 2 << ") is "
                                                 << actual[i] << ", not " << expected[i];
    return ::testing::AssertionSuccess();
}

// What a host hears on the notify port: a patch:Set of a property (its URI), or Ardour's finalize of a
// control port (its index).
struct Report
{
    std::string property;
    int port = -1;
    float value = 0.0f;

    bool operator== (const Report&) const = default;
};

void PrintTo (const Report& report, std::ostream* stream)
{
    *stream << (report.port >= 0 ? "port " + std::to_string (report.port) : report.property) << " = "
            << report.value;
}

// A message the host sends the plug-in at a frame of a block: a patch:Set of the property with the value in
// the atom type given (as hosts forge them, a float unless said otherwise), or a patch:Get.
struct Message
{
    int64_t frame;
    std::string property; // empty: a patch:Get
    double value = 0.0;
    const char* type = LV2_ATOM__Float;
};

// An atom port's buffer as a host keeps it: the messages it sends the plug-in in the next block, or the room
// it gives the plug-in's reports and what it reads back from them.
class AtomBuffer
{
public:
    explicit AtomBuffer (UridMap& urids) : map (urids) { lv2_atom_forge_init (&forge, &urids.mapFeature); }

    LV2_Atom_Sequence* sequence() { return reinterpret_cast<LV2_Atom_Sequence*> (storage.data()); }

    void write (const std::vector<Message>& messages)
    {
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (storage.data()), capacity);
        LV2_Atom_Forge_Frame frame, object;
        lv2_atom_forge_sequence_head (&forge, &frame, 0);
        for (const auto& message : messages)
        {
            lv2_atom_forge_frame_time (&forge, message.frame);
            lv2_atom_forge_object (&forge, &object, 0,
                                   map.map (message.property.empty() ? LV2_PATCH__Get : LV2_PATCH__Set));
            if (!message.property.empty())
            {
                lv2_atom_forge_key (&forge, map.map (LV2_PATCH__property));
                lv2_atom_forge_urid (&forge, map.map (message.property.c_str()));
                lv2_atom_forge_key (&forge, map.map (LV2_PATCH__value));
                const std::string type = message.type;
                if (type == LV2_ATOM__Double)
                    lv2_atom_forge_double (&forge, message.value);
                else if (type == LV2_ATOM__Int)
                    lv2_atom_forge_int (&forge, (int32_t) message.value);
                else
                    lv2_atom_forge_float (&forge, (float) message.value);
            }
            lv2_atom_forge_pop (&forge, &object);
        }
        lv2_atom_forge_pop (&forge, &frame);
    }

    void giveRoom (uint32_t room)
    {
        sequence()->atom.size = room;
        sequence()->atom.type = map.map (LV2_ATOM__Chunk);
    }

    std::vector<Report> reports()
    {
        std::vector<Report> found;
        if (sequence()->atom.type != map.map (LV2_ATOM__Sequence))
            return found;
        LV2_ATOM_SEQUENCE_FOREACH (sequence(), event)
        {
            const auto& object = *reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            const LV2_Atom *key = nullptr, *value = nullptr;
            if (object.body.otype == map.map (LV2_PATCH__Set))
            {
                lv2_atom_object_get (&object, map.map (LV2_PATCH__property), &key, map.map (LV2_PATCH__value),
                                     &value, 0);
                if (key != nullptr && value != nullptr && value->type == forge.Float)
                    found.push_back ({map.unmap (reinterpret_cast<const LV2_Atom_URID*> (key)->body), -1,
                                      reinterpret_cast<const LV2_Atom_Float*> (value)->body});
            }
            else if (object.body.otype == map.map ("http://ardour.org/lv2/automate#finalize"))
            {
                lv2_atom_object_get (&object, map.map ("http://ardour.org/lv2/automate#parameter"), &key,
                                     map.map ("http://ardour.org/lv2/automate#value"), &value, 0);
                if (key != nullptr && value != nullptr)
                    found.push_back ({{},
                                      reinterpret_cast<const LV2_Atom_Int*> (key)->body,
                                      reinterpret_cast<const LV2_Atom_Float*> (value)->body});
            }
        }
        return found;
    }

private:
    static constexpr uint32_t capacity = 8192;
    UridMap& map;
    std::vector<uint64_t> storage = std::vector<uint64_t> (capacity / sizeof (uint64_t));
    LV2_Atom_Forge forge{};
};

// One instance with its ports connected to buffers of its own, the control ports at their defaults, the
// message ports empty.
class Instance
{
public:
    Instance (LilvWorld* worldToUse, const LilvPlugin* pluginToUse, UridMap& urids,
              const LV2_Options_Option* options = nullptr)
        : world (worldToUse), plugin (pluginToUse), controls (lilv_plugin_get_num_ports (plugin)),
          messages (urids), notify (urids)
    {
        lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, controls.data());
        const LV2_Feature map{LV2_URID__map, &urids.mapFeature}, unmap{LV2_URID__unmap, &urids.unmapFeature},
            optionsFeature{LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options)};
        const LV2_Feature* features[] = {&map, &unmap, options != nullptr ? &optionsFeature : nullptr,
                                         nullptr};
        instance = lilv_plugin_instantiate (plugin, rate, features);
        if (instance == nullptr)
            return;
        for (uint32_t port = 0; port < controls.size(); ++port)
            lilv_instance_connect_port (instance, port, &controls[port]);
        messages.write ({});
        lilv_instance_connect_port (instance, index ("control"), messages.sequence());
        lilv_instance_connect_port (instance, index ("notify"), notify.sequence());
        lilv_instance_activate (instance);
    }

    ~Instance()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
    }

    uint32_t index (const char* symbol) const
    {
        const auto* port = portBySymbol (world, plugin, symbol);
        return port != nullptr ? lilv_port_get_index (plugin, port) : UINT32_MAX;
    }

    void set (const char* symbol, float value) { controls[index (symbol)] = value; }

    // Runs the stereo signal through in blocks of the given length, these messages in the first, on buffers
    // of its own or in place (the outputs connected to the inputs, as some hosts do); the output,
    // interleaved. What the plug-in reported in all of them is in `reported`.
    std::vector<float> process (const FloatWav& input, size_t blockSize,
                                const std::vector<Message>& firstBlockMessages = {}, bool inPlace = false)
    {
        reported.clear();
        messages.write (firstBlockMessages);
        std::vector<float> in[2], separateOut[2];
        auto& out = inPlace ? in : separateOut;
        for (int channel = 0; channel < 2; ++channel)
        {
            in[channel].resize (blockSize);
            out[channel].resize (blockSize);
            lilv_instance_connect_port (instance, index (channel == 0 ? "audio_in_1" : "audio_in_2"),
                                        in[channel].data());
            lilv_instance_connect_port (instance, index (channel == 0 ? "audio_out_1" : "audio_out_2"),
                                        out[channel].data());
        }
        std::vector<float> result (input.samples.size());
        for (size_t start = 0; start < input.frames(); start += blockSize)
        {
            const auto frames = std::min (blockSize, input.frames() - start);
            for (size_t frame = 0; frame < frames; ++frame)
                for (size_t channel = 0; channel < 2; ++channel)
                    in[channel][frame] = input.samples[(start + frame) * 2 + channel];
            notify.giveRoom (notifyRoom);
            lilv_instance_run (instance, (uint32_t) frames);
            messages.write ({});
            const auto reports = notify.reports();
            reported.insert (reported.end(), reports.begin(), reports.end());
            for (size_t frame = 0; frame < frames; ++frame)
                for (size_t channel = 0; channel < 2; ++channel)
                    result[(start + frame) * 2 + channel] = out[channel][frame];
        }
        return result;
    }

    LilvWorld* world;
    const LilvPlugin* plugin;
    std::vector<float> controls; // every port's value; the audio and message ports' are unused
    AtomBuffer messages, notify;
    uint32_t notifyRoom = 8192; // what the host gives the notify port at each block
    std::vector<Report> reported;
    LilvInstance* instance = nullptr;
};

class Lv2Instance : public Lv2World
{
protected:
    void set (Instance& instance, const char* symbol, float value) { instance.set (symbol, value); }

    std::vector<float> renderWith (Instance& instance, size_t blockSize = 512)
    {
        return instance.process (signal, blockSize);
    }

    void setGoldenSettings (Instance& instance)
    {
        set (instance, "effect", 7.3f);
        set (instance, "attack", 2.0f);
        set (instance, "release", 8.0f);
        set (instance, "tone", 5.0f);
    }

    static const LV2_State_Interface& stateInterface (Instance& instance)
    {
        const auto* state = static_cast<const LV2_State_Interface*> (
            lilv_instance_get_extension_data (instance.instance, LV2_STATE__interface));
        EXPECT_NE (state, nullptr);
        return *state;
    }

    // What the plug-in saves through its state interface under its key: its block in JUCE's base64 text.
    std::string savedText (Instance& instance)
    {
        struct Saved
        {
            LV2_URID key, atomString;
            std::string text;
        } saved{urids.map (stateKey.c_str()), urids.map (LV2_ATOM__String), {}};
        const auto store = [] (LV2_State_Handle handle, uint32_t key, const void* value, size_t size,
                               uint32_t type, uint32_t)
        {
            auto& into = *static_cast<Saved*> (handle);
            if (key == into.key && type == into.atomString && size > 0)
                into.text.assign (static_cast<const char*> (value), size - 1);
            return LV2_STATE_SUCCESS;
        };
        EXPECT_EQ (stateInterface (instance).save (lilv_instance_get_handle (instance.instance), store,
                                                   &saved, 0, nullptr),
                   LV2_STATE_SUCCESS);
        return saved.text;
    }

    // The saved block's XML, after the block's 8-byte header.
    std::string savedDocument (Instance& instance)
    {
        const auto block = decodeJuceBase64 (savedText (instance));
        return block.size() > 8 ? block.substr (8) : std::string();
    }

    // Restores what a host retrieves under the plug-in's key: these bytes, of this type.
    LV2_State_Status restoreFrom (Instance& instance, const std::string& bytes, const char* typeUri)
    {
        struct Stored
        {
            LV2_URID key, type;
            const std::string& bytes;
        } stored{urids.map (stateKey.c_str()), urids.map (typeUri), bytes};
        const auto retrieve = [] (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type,
                                  uint32_t* flags) -> const void*
        {
            const auto& from = *static_cast<Stored*> (handle);
            if (key != from.key)
                return nullptr;
            *size = from.bytes.size() + 1;
            *type = from.type;
            *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
            return from.bytes.c_str();
        };
        return stateInterface (instance).restore (lilv_instance_get_handle (instance.instance), retrieve,
                                                  &stored, 0, nullptr);
    }

    // JUCE's base64: the byte count, a dot, then 6-bit groups from the least significant end, in its own
    // alphabet.
    static std::string decodeJuceBase64 (const std::string& text)
    {
        static const std::string alphabet =
            ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
        const auto dot = text.find ('.');
        if (dot == std::string::npos)
            return {};
        std::string bytes ((size_t) std::stoul (text.substr (0, dot)), '\0');
        size_t bit = 0;
        for (const auto character : text.substr (dot + 1))
        {
            const auto value = alphabet.find (character);
            for (int b = 0; b < 6 && value != std::string::npos; ++b, ++bit)
                if (bit / 8 < bytes.size() && (value >> b) & 1)
                    bytes[bit / 8] = (char) (bytes[bit / 8] | (1 << (bit % 8)));
        }
        return bytes;
    }

    static std::string encodeJuceBase64 (const std::string& bytes)
    {
        static const std::string alphabet =
            ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
        std::string text = std::to_string (bytes.size()) + ".";
        for (size_t group = 0; group < (bytes.size() * 8 + 5) / 6; ++group)
        {
            int value = 0;
            for (size_t b = 0; b < 6; ++b)
                if (const auto bit = group * 6 + b;
                    bit / 8 < bytes.size() && (bytes[bit / 8] >> (bit % 8)) & 1)
                    value |= 1 << b;
            text += alphabet[(size_t) value];
        }
        return text;
    }

    // The signal's frames from `start` on, `count` of them at most.
    FloatWav part (size_t start, size_t count = SIZE_MAX) const
    {
        const auto end = start + std::min (signal.frames() - start, count);
        return {2, signal.sampleRate,
                std::vector<float> (signal.samples.begin() + (long) start * 2,
                                    signal.samples.begin() + (long) end * 2)};
    }

    static std::string property (const char* id) { return std::string (CORVALIS_LV2_URI) + ":" + id; }

    const std::string stateKey = std::string (CORVALIS_LV2_URI) + ":StateString";
    const FloatWav signal = oneSecondSwell();
};

std::vector<float> joined (std::vector<float> first, const std::vector<float>& second)
{
    first.insert (first.end(), second.begin(), second.end());
    return first;
}
} // namespace

TEST_F (Lv2Instance, TheDspOpensNoDisplay)
{
    // With no display at all, the reference.
    ::unsetenv ("DISPLAY");
    Instance headless (world, plugin, urids);
    ASSERT_NE (headless.instance, nullptr);
    setGoldenSettings (headless);
    const auto expected = renderWith (headless);
    const auto expectedLater = renderWith (headless);

    // An X server's address that this test listens on: any connection to the display shows as a client
    // waiting here. The server goes away halfway through the run.
    const auto display = 900 + ::getpid() % 99;
    const auto server = ::socket (AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const auto path = "/tmp/.X11-unix/X" + std::to_string (display);
    std::memcpy (address.sun_path + 1, path.c_str(), path.size()); // abstract, where Xlib looks first
    ASSERT_EQ (::bind (server, reinterpret_cast<sockaddr*> (&address),
                       (socklen_t) (offsetof (sockaddr_un, sun_path) + 1 + path.size())),
               0);
    ASSERT_EQ (::listen (server, 8), 0);
    ::setenv ("DISPLAY", (":" + std::to_string (display)).c_str(), 1);

    Instance instance (world, plugin, urids);
    ASSERT_NE (instance.instance, nullptr);
    setGoldenSettings (instance);
    EXPECT_EQ (renderWith (instance), expected);
    EXPECT_LT (::accept (server, nullptr, nullptr), 0) << "the DSP instance connected to the display";
    ::close (server);
    EXPECT_EQ (renderWith (instance), expectedLater);
    EXPECT_NE (savedDocument (instance).find ("<PARAM id=\"EFFECT\" value=\"7.3"), std::string::npos);
    ::unsetenv ("DISPLAY");
}

// Audacity gives the block lengths as 32-bit integers of 8 bytes, others as 4-byte integers or as longs,
// some not at all; blocks longer than announced come in pieces. All play the same.
TEST_F (Lv2Instance, PlaysAlikeWithAnyBlockLengthOptionAndBlockLength)
{
    const int32_t length32[2] = {1024, 0};
    const int64_t length64 = 1024;
    const auto maximum = urids.map (LV2_BUF_SIZE__maxBlockLength);
    const auto nominal = urids.map (LV2_BUF_SIZE__nominalBlockLength);
    const auto atomInt = urids.map (LV2_ATOM__Int), atomLong = urids.map (LV2_ATOM__Long);
    const LV2_Options_Option intOfEightBytes[] = {
        {LV2_OPTIONS_INSTANCE, 0, maximum, sizeof (length32), atomInt, length32}, {}};
    const LV2_Options_Option intAndLong[] = {{LV2_OPTIONS_INSTANCE, 0, nominal, 4, atomInt, length32},
                                             {LV2_OPTIONS_INSTANCE, 0, maximum, 8, atomLong, &length64},
                                             {}};

    Instance reference (world, plugin, urids);
    setGoldenSettings (reference);
    const auto expected = renderWith (reference, 64);

    for (const auto* options :
         {intOfEightBytes, intAndLong, static_cast<const LV2_Options_Option*> (nullptr)})
    {
        for (const size_t blockSize : {1000, 9000})
        {
            Instance instance (world, plugin, urids, options);
            ASSERT_NE (instance.instance, nullptr);
            setGoldenSettings (instance);
            EXPECT_EQ (renderWith (instance, blockSize), expected) << "block " << blockSize;
        }
    }
}

// A session of 1.0.2 holds the plug-in's block under its state key and no port values: its settings play
// while the ports stand at their defaults, and its memory slots are saved again as they were.
TEST_F (Lv2Instance, A102SessionsStateRestoresSettingsAndSlots)
{
    LilvState* golden =
        lilv_state_new_from_file (world, &urids.mapFeature, nullptr, CORVALIS_GOLDEN_LV2_STATE);
    ASSERT_NE (golden, nullptr);

    Instance restored (world, plugin, urids);
    lilv_state_restore (golden, restored.instance, nullptr, nullptr, 0, nullptr);
    lilv_state_free (golden);

    Instance typed (world, plugin, urids);
    setGoldenSettings (typed);
    EXPECT_EQ (renderWith (restored), renderWith (typed));

    const auto document = savedDocument (restored);
    for (const auto* attribute :
         {"audioProcessingMemory=\"2\"", "MEM_0_effectValue=\"-4.5\"", "MEM_0_attackValue=\"2\"",
          "MEM_0_releaseValue=\"8\"", "MEM_0_eqMode=\"1\"", "MEM_1_effectValue=\"12.5\"",
          "MEM_1_attackValue=\"9\"", "MEM_1_releaseValue=\"1\"", "MEM_1_eqMode=\"6\"", "MEM_2_eqMode=\"5\""})
        EXPECT_NE (document.find (attribute), std::string::npos) << attribute << " in " << document;
}

// A host may set a preset's port values before or after it restores the preset's state, or do only one of
// the two: every way ends at the preset.
TEST_F (Lv2Instance, APresetAppliesInEveryOrderOfTheHostsCalls)
{
    auto* uri = lilv_new_uri (world, (std::string (CORVALIS_LV2_URI) + ":preset:room-tightener").c_str());
    lilv_world_load_resource (world, uri);
    LilvState* preset = lilv_state_new_from_world (world, &urids.mapFeature, uri);
    lilv_node_free (uri);
    ASSERT_NE (preset, nullptr);

    // Each instance plays a while at the defaults first, as in a running session.
    Instance direct (world, plugin, urids);
    renderWith (direct);
    set (direct, "effect", -6.0f);
    set (direct, "attack", 3.0f);
    set (direct, "release", 4.0f);
    set (direct, "tone", 1.0f);
    const auto expected = renderWith (direct);

    const auto setPort = [] (const char* symbol, void* instance, const void* value, uint32_t, uint32_t)
    { static_cast<Instance*> (instance)->set (symbol, *static_cast<const float*> (value)); };

    enum class Way
    {
        portsThenState,
        stateThenPorts,
        portsAlone,
        stateAlone
    };
    for (const auto way : {Way::portsThenState, Way::stateThenPorts, Way::portsAlone, Way::stateAlone})
    {
        SCOPED_TRACE ((int) way);
        Instance instance (world, plugin, urids);
        renderWith (instance);
        if (way != Way::stateAlone && way != Way::stateThenPorts)
            lilv_state_emit_port_values (preset, setPort, &instance);
        if (way != Way::portsAlone)
            lilv_state_restore (preset, instance.instance, nullptr, nullptr, 0, nullptr);
        if (way == Way::stateThenPorts)
            lilv_state_emit_port_values (preset, setPort, &instance);
        EXPECT_EQ (renderWith (instance), expected);
    }
    lilv_state_free (preset);
}

// A state that is cut short, of another format version, of another plug-in or of the wrong type is refused:
// the host hears of it, and the instance plays and saves as before.
TEST_F (Lv2Instance, ABadStateIsRefusedAndChangesNothing)
{
    Instance source (world, plugin, urids);
    setGoldenSettings (source);
    renderWith (source);
    const auto text = savedText (source);
    const auto block = decodeJuceBase64 (text);
    ASSERT_EQ (block.substr (0, 4), "VC2!");

    auto otherVersion = block;
    otherVersion[2] = '3';
    auto otherPlugin = block;
    const auto root = otherPlugin.find ("<Parameters ");
    ASSERT_NE (root, std::string::npos);
    otherPlugin.replace (root + 1, 10, "Parameterz");

    const struct
    {
        const char* name;
        std::string bytes;
        const char* type;
    } cases[] = {
        {"cut short", text.substr (0, text.size() / 2), LV2_ATOM__String},
        {"cut short by one group", text.substr (0, text.size() - 1), LV2_ATOM__String},
        {"another version", encodeJuceBase64 (otherVersion), LV2_ATOM__String},
        {"another plug-in", encodeJuceBase64 (otherPlugin), LV2_ATOM__String},
        {"a negative byte count", "-5.AB", LV2_ATOM__String},
        {"a byte count far beyond the text", "999999999.ABCD", LV2_ATOM__String},
        {"no text at all", "", LV2_ATOM__String},
        {"the wrong type", text, LV2_ATOM__Chunk},
    };
    for (const auto& bad : cases)
    {
        SCOPED_TRACE (bad.name);
        Instance instance (world, plugin, urids);
        set (instance, "effect", -3.0f);
        renderWith (instance);
        const auto documentBefore = savedDocument (instance);

        EXPECT_NE (restoreFrom (instance, bad.bytes, bad.type), LV2_STATE_SUCCESS);
        EXPECT_EQ (savedDocument (instance), documentBefore);
        Instance untouched (world, plugin, urids);
        set (untouched, "effect", -3.0f);
        renderWith (untouched);
        EXPECT_EQ (renderWith (instance), renderWith (untouched));
    }

    // The same path takes a good state: the test's bytes reach the plug-in.
    Instance instance (world, plugin, urids);
    EXPECT_EQ (restoreFrom (instance, text, LV2_ATOM__String), LV2_STATE_SUCCESS);
    EXPECT_EQ (savedDocument (instance), savedDocument (source));
}

// 1.0.2's LV2 knew the settings as properties, which its sessions automate: a host's patch:Set of one, in
// whichever number type it forges, is heard from the frame it is sent at, and not a frame before, as if
// the setting's port had moved there.
TEST_F (Lv2Instance, A102PropertyIsHeardFromTheFrameItIsSetAt)
{
    const struct
    {
        const char* id;
        const char* port;
        double value;
        const char* type;
        int64_t frame;
    } cases[] = {
        {"EFFECT", "effect", 20.0, LV2_ATOM__Float, 300},   {"ATTACK", "attack", 1.0, LV2_ATOM__Int, 0},
        {"RELEASE", "release", 9.0, LV2_ATOM__Double, 511}, {"TONE", "tone", 6.0, LV2_ATOM__Float, 1},
        {"EFFECT", "effect", -12.5, LV2_ATOM__Double, 128},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.id) + " at frame " + std::to_string (c.frame));
        Instance sent (world, plugin, urids);
        const auto heard = sent.process (signal, 512, {{c.frame, property (c.id), c.value, c.type}});

        Instance moved (world, plugin, urids);
        auto expected = moved.process (part (0, (size_t) c.frame), 512);
        set (moved, c.port, (float) c.value);
        expected = joined (expected, moved.process (part ((size_t) c.frame), 512));
        EXPECT_EQ (heard, expected);

        Instance untouched (world, plugin, urids);
        EXPECT_NE (heard, renderWith (untouched));
    }
}

// A setting has three writers, the host's port, a property message and a restored state: the last one that
// changed it is heard. A port the host leaves as it was does not take the setting back.
TEST_F (Lv2Instance, TheLastWriterOfASettingIsHeard)
{
    Instance source (world, plugin, urids);
    set (source, "effect", 7.3f);
    renderWith (source);
    const auto state = savedText (source);

    enum class Writer
    {
        port,
        message,
        restore,
        nobody
    };
    // Each step writes Effect and is heard for a tenth of a second.
    const std::pair<Writer, float> steps[] = {
        {Writer::message, 10.0f}, {Writer::nobody, 10.0f}, {Writer::port, -5.0f},  {Writer::message, 3.0f},
        {Writer::nobody, 3.0f},   {Writer::restore, 7.3f}, {Writer::nobody, 7.3f}, {Writer::message, -20.0f},
        {Writer::restore, 7.3f},  {Writer::port, 12.0f},
    };
    Instance instance (world, plugin, urids), reference (world, plugin, urids);
    constexpr size_t stepFrames = 4800;
    for (size_t step = 0; step < std::size (steps); ++step)
    {
        const auto [writer, value] = steps[step];
        SCOPED_TRACE ("step " + std::to_string (step));
        std::vector<Message> messages;
        if (writer == Writer::port)
            set (instance, "effect", value);
        else if (writer == Writer::message)
            messages.push_back ({0, property ("EFFECT"), value});
        else if (writer == Writer::restore)
            ASSERT_EQ (restoreFrom (instance, state, LV2_ATOM__String), LV2_STATE_SUCCESS);

        // The reference hears each value through its port alone, and has the same restores.
        if (writer == Writer::restore)
            ASSERT_EQ (restoreFrom (reference, state, LV2_ATOM__String), LV2_STATE_SUCCESS);
        set (reference, "effect", value);

        const auto input = part (step * stepFrames, stepFrames);
        EXPECT_EQ (instance.process (input, 512, messages), reference.process (input, 512));
    }
}

namespace
{
Report portReport (int index, float value)
{
    return {{}, index, value};
}
} // namespace

// What the plug-in tells the host on its notify port: each property's value as a patch:Set whenever the
// host has not heard it (at first, after a change by any writer, all of them when the host asks with a
// patch:Get), and, for Ardour's controls of the ports, each setting that a restore or a message set apart
// from its port (not one its port holds already). A notify buffer too small for all of it gets the rest in
// the blocks after.
TEST_F (Lv2Instance, TellsTheHostTheValuesItPlays)
{
    LilvState* golden =
        lilv_state_new_from_file (world, &urids.mapFeature, nullptr, CORVALIS_GOLDEN_LV2_STATE);
    ASSERT_NE (golden, nullptr);
    const auto effect = property ("EFFECT"), attack = property ("ATTACK"), release = property ("RELEASE"),
               tone = property ("TONE");
    Instance instance (world, plugin, urids);
    const auto effectPort = (int) instance.index ("effect"), attackPort = (int) instance.index ("attack"),
               releasePort = (int) instance.index ("release"), tonePort = (int) instance.index ("tone");

    struct Step
    {
        const char* what;
        std::function<std::vector<Message>()> act;
        std::vector<Report> expected;
    };
    const Step steps[] = {
        {"the first blocks",
         [] { return std::vector<Message>{}; },
         {{effect, -1, 0.0f}, {attack, -1, 5.0f}, {release, -1, 5.0f}, {tone, -1, 3.0f}}},
        {"nothing changed", [] { return std::vector<Message>{}; }, {}},
        {"a 1.0.2 session's state restored",
         [&]
         {
             lilv_state_restore (golden, instance.instance, nullptr, nullptr, 0, nullptr);
             return std::vector<Message>{};
         },
         {portReport (effectPort, 7.3f),
          {effect, -1, 7.3f},
          portReport (attackPort, 2.0f),
          {attack, -1, 2.0f},
          portReport (releasePort, 8.0f),
          {release, -1, 8.0f},
          portReport (tonePort, 5.0f),
          {tone, -1, 5.0f}}},
        {"the Effect port moved",
         [&]
         {
             set (instance, "effect", 1.0f);
             return std::vector<Message>{};
         },
         {{effect, -1, 1.0f}}},
        {"Attack set by a message",
         [&] {
             return std::vector<Message>{{5, attack, 9.0}};
         },
         {portReport (attackPort, 9.0f), {attack, -1, 9.0f}}},
        {"Release set by a message to the value its port holds",
         [&] {
             return std::vector<Message>{{0, release, 5.0}};
         },
         {{release, -1, 5.0f}}},
        {"a patch:Get",
         [] {
             return std::vector<Message>{{0, {}}};
         },
         {{effect, -1, 1.0f}, {attack, -1, 9.0f}, {release, -1, 5.0f}, {tone, -1, 5.0f}}},
        {"restored again, into a notify buffer with room for one setting a block",
         [&]
         {
             lilv_state_restore (golden, instance.instance, nullptr, nullptr, 0, nullptr);
             instance.notifyRoom = 200;
             return std::vector<Message>{};
         },
         {portReport (effectPort, 7.3f),
          {effect, -1, 7.3f},
          portReport (attackPort, 2.0f),
          {attack, -1, 2.0f},
          portReport (releasePort, 8.0f),
          {release, -1, 8.0f},
          portReport (tonePort, 5.0f),
          {tone, -1, 5.0f}}},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        const auto messages = step.act();
        instance.process (part (0, 2048), 512, messages);
        ASSERT_EQ (instance.reported.size(), step.expected.size())
            << testing::PrintToString (instance.reported);
        for (size_t i = 0; i < step.expected.size(); ++i)
        {
            EXPECT_EQ (instance.reported[i].property, step.expected[i].property) << i;
            EXPECT_EQ (instance.reported[i].port, step.expected[i].port) << i;
            EXPECT_NEAR (instance.reported[i].value, step.expected[i].value, 1e-5f) << i;
        }
    }
    lilv_state_free (golden);
}

// A host's bypass is the enabled port (Ardour's among them): at 0 the audio passes untouched, bit for bit,
// whether the host gives separate buffers or the same ones; back at 1 the plug-in resumes where it stopped,
// as the editor's bypass does (the processor's flag, whose engine test holds it to this): its filters and
// followers as if the bypassed stretch had never been played, a setting moved meanwhile applied from then on.
TEST_F (Lv2Instance, TheHostsBypassPassesAudioUntouchedAndResumesWhereItStopped)
{
    // The swell's rise bypassed: followers that heard it would resume elsewhere.
    const auto before = part (0, 4800), during = part (4800, 14400), after = part (19200, 19200);
    const struct
    {
        const char* name;
        bool inPlace;
        std::optional<float> effectWhileBypassed;
    } cases[] = {
        {"separate buffers", false, std::nullopt},
        {"in place", true, std::nullopt},
        {"Effect moved while bypassed", false, -12.0f},
    };
    for (const auto& host : cases)
    {
        SCOPED_TRACE (host.name);
        Instance bypassing (world, plugin, urids), uninterrupted (world, plugin, urids);
        setGoldenSettings (bypassing);
        setGoldenSettings (uninterrupted);
        EXPECT_TRUE (sameBits (bypassing.process (before, 512, {}, host.inPlace),
                               uninterrupted.process (before, 512, {}, host.inPlace)));

        set (bypassing, "enabled", 0.0f);
        if (host.effectWhileBypassed)
        {
            set (bypassing, "effect", *host.effectWhileBypassed);
            set (uninterrupted, "effect", *host.effectWhileBypassed);
        }
        EXPECT_TRUE (sameBits (bypassing.process (during, 512, {}, host.inPlace), during.samples))
            << "bypassed";

        set (bypassing, "enabled", 1.0f);
        const auto resumed = bypassing.process (after, 512, {}, host.inPlace);
        EXPECT_TRUE (sameBits (resumed, uninterrupted.process (after, 512, {}, host.inPlace))) << "resumed";
        EXPECT_FALSE (sameBits (resumed, after.samples)) << "the settings leave this stretch as it was";
    }
}
