// libFuzzer target: arbitrary bytes loaded as a CLAP host's saved state into the CLAP plug-in's instance,
// through its state extension, the stream giving them in pieces of many sizes. Checks, for every input: no
// crash (and, in the instrumented build, no memory error or undefined behaviour); the CLAP takes exactly
// the blocks the VST3's processor takes, and then holds the settings and memory slots that processor holds
// (the two formats share their state); a refused block changes nothing and tells the host nothing; an
// accepted one tells the host to read the values again, every value then finite and within its range, and
// saves a block that loads back to itself.
#include "clap/ClapPlugin.h"
#include "processor/ParameterTable.h"
#include "processor/PluginProcessor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
void check (bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf (stderr, "CLAP state fuzzer: %s\n", what);
        std::abort();
    }
}

int valueRescans = 0;

const clap_host_params hostParams{[] (const clap_host*, clap_param_rescan_flags flags)
                                  {
                                      if ((flags & CLAP_PARAM_RESCAN_VALUES) != 0)
                                          ++valueRescans;
                                  },
                                  [] (const clap_host*, clap_id, clap_param_clear_flags) {},
                                  [] (const clap_host*) {}};

const clap_host host{CLAP_VERSION_INIT,
                     nullptr,
                     "Corvalis CLAP state fuzzer",
                     "Hollowbeam",
                     "",
                     "1",
                     [] (const clap_host*, const char* id) -> const void*
                     { return std::strcmp (id, CLAP_EXT_PARAMS) == 0 ? &hostParams : nullptr; },
                     [] (const clap_host*) {},
                     [] (const clap_host*) {},
                     [] (const clap_host*) {}};

struct Plugins
{
    ClapPlugin* instance;
    const clap_plugin* clap;
    const clap_plugin_state* state;
    const clap_plugin_params* params;
    // The VST3's processor, given the same blocks.
    PluginProcessor* vst3;
};

const Plugins& plugins()
{
    // One instance of each for the whole run, as a host keeps one through many session loads. They stay
    // until the process ends: destroyed at exit, they would run after JUCE's own statics are gone.
    static const Plugins made = []
    {
        static const auto* initialiser = new juce::ScopedJuceInitialiser_GUI();
        juce::ignoreUnused (initialiser);
        auto* instance = new ClapPlugin (&host);
        const auto* clap = instance->clapPlugin();
        check (clap->init (clap), "the instance did not initialise");
        return Plugins{instance, clap,
                       static_cast<const clap_plugin_state*> (clap->get_extension (clap, CLAP_EXT_STATE)),
                       static_cast<const clap_plugin_params*> (clap->get_extension (clap, CLAP_EXT_PARAMS)),
                       new PluginProcessor()};
    }();
    return made;
}

std::vector<char> savedByClap()
{
    std::vector<char> bytes;
    const clap_ostream sink{&bytes, [] (const clap_ostream* self, const void* data, uint64_t size)
                            {
                                auto& into = *static_cast<std::vector<char>*> (self->ctx);
                                into.insert (into.end(), static_cast<const char*> (data),
                                             static_cast<const char*> (data) + size);
                                return (int64_t) size;
                            }};
    check (plugins().state->save (plugins().clap, &sink), "the state could not be saved");
    return bytes;
}

// The bytes through a stream that gives at most 1, 7, 64 or 4096 bytes a call in turn, as hosts' streams
// cut a block anywhere.
bool loadIntoClap (const void* data, size_t size)
{
    struct Source
    {
        const char* data;
        size_t size, at = 0, calls = 0;
    } source{static_cast<const char*> (data), size};
    const clap_istream stream{
        &source, [] (const clap_istream* self, void* into, uint64_t wanted)
        {
            static constexpr uint64_t pieces[] = {1, 7, 64, 4096};
            auto& from = *static_cast<Source*> (self->ctx);
            const auto count =
                std::min<uint64_t> ({wanted, pieces[from.calls++ % std::size (pieces)], from.size - from.at});
            if (count > 0)
                std::memcpy (into, from.data + from.at, count);
            from.at += count;
            return (int64_t) count;
        }};
    return plugins().state->load (plugins().clap, &stream);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto& plugin = plugins();
    const auto before = savedByClap();
    const auto rescansBefore = valueRescans;

    const auto sizeInBytes = std::min<size_t> (size, (size_t) std::numeric_limits<int>::max());
    const auto accepted = loadIntoClap (data, sizeInBytes);
    check (accepted == plugin.vst3->restoreState (data, (int) sizeInBytes),
           "the CLAP and the VST3 disagree on whether a block can be read");
    const auto after = savedByClap();

    if (!accepted)
    {
        check (after == before, "a refused block changed the state");
        check (valueRescans == rescansBefore, "a refused block told the host to read the values again");
        return 0;
    }

    check (valueRescans == rescansBefore + 1, "an accepted block did not tell the host to read the values");
    for (uint32_t index = 0; index < plugin.params->count (plugin.clap); ++index)
    {
        clap_param_info info{};
        double value = std::numeric_limits<double>::quiet_NaN();
        check (plugin.params->get_info (plugin.clap, index, &info) &&
                   plugin.params->get_value (plugin.clap, info.id, &value),
               "a parameter has no value");
        check (std::isfinite (value) && value >= info.min_value && value <= info.max_value,
               "a parameter outside its range");
        // The host's bypass, last, is no setting of the state's.
        if (index < std::size (parameterTable::all))
            check (value ==
                       plugin.vst3->parameters.getRawParameterValue (parameterTable::all[index]->id)->load(),
                   "the CLAP holds another value than the VST3 after the same block");
    }
    const auto& loaded = plugin.instance->getProcessor();
    check (loaded.currentMemorySlot == plugin.vst3->currentMemorySlot, "the CLAP holds another memory slot");
    for (size_t slot = 0; slot < loaded.memorySlots.size(); ++slot)
    {
        const auto &mine = loaded.memorySlots[slot], &theirs = plugin.vst3->memorySlots[slot];
        check (std::memcmp (&mine.effectValue, &theirs.effectValue, sizeof (float)) == 0 &&
                   mine.attackValue == theirs.attackValue && mine.releaseValue == theirs.releaseValue &&
                   mine.eqMode == theirs.eqMode,
               "the CLAP holds other memory slots than the VST3 after the same block");
    }
    check (loadIntoClap (after.data(), after.size()), "a saved block was refused");
    check (savedByClap() == after, "a saved block does not load back to itself");
    // The VST3 loads it too, so that both go on from the same state.
    check (plugin.vst3->restoreState (after.data(), (int) after.size()), "the VST3 refused a saved block");
    return 0;
}
