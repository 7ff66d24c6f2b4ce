// Heap allocations made by processBlock after prepareToPlay, counted by replacing the C allocation
// functions that every allocation in the process ends in (operator new, JUCE's HeapBlock, libc). Only the
// thread that processes counts, and only while it is inside processBlock (or a front end's process call).
#include "ClapHost.h"
#include "clap/ClapPlugin.h"
#include "engine/EngineTestSupport.h"
#include "lv2/Lv2Plugin.h"

#include <gtest/gtest.h>
#include <lv2/atom/forge.h>
#include <lv2/patch/patch.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

// glibc's own entry points, declared by hand because its headers leave them out. The replacements
// below forward to them: calling malloc there would call the replacement again without end.
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
}

namespace
{
// Set per thread, so that allocations of other threads (a logger, a worker) do not count while
// this one is being measured. Both this and the count start from constants, so malloc can read
// them before any constructor has run.
thread_local bool counting = false;
std::atomic<long> allocations{0};

// Runs inside every replaced function, so it must not allocate itself: that would come straight
// back here. Relaxed order is enough, as the thread that adds to the count is also the one that
// reads it.
void noteAllocation() noexcept
{
    if (counting)
        allocations.fetch_add (1, std::memory_order_relaxed);
}

// Allocations made by `work` on this thread.
template <typename Work> long allocationsDuring (Work&& work)
{
    // The count starts from zero on each call and counting is switched off at the end, so calls
    // cannot be nested: an inner one would wipe the outer count and stop it early. Whatever the
    // test itself allocates, such as a failure message, belongs outside `work`.
    allocations = 0;
    counting = true;
    work();
    counting = false;
    return allocations.load();
}
} // namespace

// Defined in the program itself, these take the place of libc's functions for the libraries it
// loads as well. free is not replaced: the blocks still come from glibc's allocator, so its own
// free takes them, and releasing memory is not counted.
extern "C"
{
    void* malloc (size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size)
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    // Every call counts, even one that shrinks a block or grows it in place, since whether it
    // moves depends on the state of the heap and the test should not.
    void* realloc (void* pointer, size_t size)
    {
        noteAllocation();
        return __libc_realloc (pointer, size);
    }

    void* memalign (size_t alignment, size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    // Forwarded to memalign, which does the same job with the arguments in the same order; it
    // counts once, because the call goes to glibc's function and not to the replacement above.
    void* aligned_alloc (size_t alignment, size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    // Unlike the others, this one hands the block back through `result` and reports failure as its
    // return value.
    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        noteAllocation();
        *result = __libc_memalign (alignment, size);
        return *result != nullptr ? 0 : ENOMEM;
    }
}

namespace corvalis::test
{
namespace
{
// The size the processor is prepared for, and the longest block in the cases below, so no case
// goes past what prepareToPlay was told.
constexpr int preparedBlockSize = 512;

struct Case
{
    const char* name;
    bool mono;
    // Used in turn, starting over at the end: with 13 sizes, round 13 uses the first again. A 0
    // stands for an empty block.
    std::vector<int> blockSizes;
};

// GoogleTest finds this by the type's namespace and shows the name in its messages; without it a
// failing case would be printed as raw bytes.
void PrintTo (const Case& c, std::ostream* stream)
{
    *stream << c.name;
}

class AudioThread : public ::testing::TestWithParam<Case>
{
};
} // namespace

// Guards the tests that expect zero: if the replacements were not in effect, those would pass
// whatever the plug-in did. The blocks are kept in variables outside the lambdas because a
// compiler may drop an allocation that is freed again unused.
TEST (AudioThreadCounter, CountsAnAllocationMadeWhileCounting)
{
    std::unique_ptr<float[]> array;
    void* block = nullptr;
    EXPECT_EQ (allocationsDuring ([&] { array = std::make_unique<float[]> (64); }), 1);
    EXPECT_EQ (allocationsDuring ([&] { block = std::malloc (64); }), 1);
    std::free (block);
}

// Settings, bypass and input are changed between blocks and outside the count, so that only the
// processor's reaction to them inside processBlock is measured.
TEST_P (AudioThread, AllocatesNothingInProcessBlock)
{
    const auto& c = GetParam();
    EngineSettings settings;
    settings.mono = c.mono;
    settings.blockSize = preparedBlockSize;
    auto processor = makePreparedProcessor (settings);

    const auto numChannels = c.mono ? 1 : 2;
    auto programme = makeProgramme (numChannels, 48000, 48000.0);
    juce::AudioBuffer<float> block (numChannels, preparedBlockSize);
    juce::MidiBuffer midi;
    // A fixed seed gives the same settings in each run, so a failing round fails again.
    juce::Random random (5);
    int position = 0;

    for (int round = 0; round < 200; ++round)
    {
        const auto length = c.blockSizes[(size_t) round % c.blockSizes.size()];
        // The last argument keeps the memory of the 512-sample buffer when the block gets shorter.
        block.setSize (numChannels, length, false, false, true);
        // The start wraps at 40000, so the furthest sample read is below 40000 + 512, well inside
        // the 48000 of the programme.
        for (int channel = 0; channel < numChannels; ++channel)
            block.copyFrom (channel, 0, programme, channel, position % 40000, length);
        position += length;

        // Every few blocks: new settings (re-read inside processBlock), the bypass, or a non-finite
        // burst, which resets filters inside processBlock.
        if (round % 3 == 0)
        {
            // The end of a juce::Range is left out: Attack and Release get 1 to 9, Tone 0 to 6,
            // and Effect -20 up to 20.
            setParameter (*processor, parameterTable::effect.id, random.nextFloat() * 40.0f - 20.0f);
            setParameter (*processor, parameterTable::attack.id, (float) random.nextInt ({1, 10}));
            setParameter (*processor, parameterTable::release.id, (float) random.nextInt ({1, 10}));
            setParameter (*processor, parameterTable::tone.id, (float) random.nextInt ({0, 7}));
        }
        // On for a single block (rounds 16, 33, 50 and so on), so that switching it on and off
        // again are both measured.
        processor->bypassed = round % 17 == 16;
        if (round % 11 == 10 && length > 0)
            block.setSample (0, length / 2, std::numeric_limits<float>::quiet_NaN());

        const auto count = allocationsDuring ([&] { processor->processBlock (block, midi); });
        ASSERT_EQ (count, 0) << "block " << round << " of " << length << " samples";
    }
}

// A URI map as an LV2 host gives plug-ins.
class UridMap
{
public:
    // Ids are the position plus one, because LV2 reserves 0 for "no id": the first URI gets 1, the
    // second 2, and a known one its old id. A new URI grows the vector, so mapping one inside
    // run() would be counted.
    LV2_URID map (const char* uri)
    {
        const auto found = std::find (uris.begin(), uris.end(), uri);
        if (found != uris.end())
            return (LV2_URID) (found - uris.begin()) + 1;
        uris.emplace_back (uri);
        return (LV2_URID) uris.size();
    }

    // Holds a pointer to this object, so the map must not be copied or moved once a plug-in has
    // the feature.
    LV2_URID_Map feature{this, [] (LV2_URID_Map_Handle self, const char* uri)
                         { return static_cast<UridMap*> (self)->map (uri); }};

private:
    std::vector<std::string> uris;
};

// An LV2 host's blocks: any length (past the largest the plug-in prepares for too), with the host moving
// the control ports and its bypass between them, sending 1.0.2's properties at frames within them and
// asking for their values, restoring a state now and then, and giving the plug-in's reports room or little.
TEST (AudioThreadLv2, AllocatesNothingInRun)
{
    UridMap urids;
    const LV2_Feature map{LV2_URID__map, &urids.feature};
    // LV2 ends the list of features with a null pointer.
    const LV2_Feature* features[] = {&map, nullptr};
    Lv2Plugin plugin (48000.0, features);
    // In the order of lv2ports::parameterPorts. The ports are connected once, so writing to these
    // variables later is how the host moves the controls.
    std::array<float, lv2ports::parameterPorts.size()> controls{0.0f, 5.0f, 5.0f, 3.0f};
    float enabled = 1.0f;
    for (size_t i = 0; i < controls.size(); ++i)
        plugin.connectPort (lv2ports::parameterPorts[i].index, &controls[i]);
    plugin.connectPort (lv2ports::enabled, &enabled);
    // 64-bit elements give the 8-byte alignment that LV2 atoms need; each buffer holds 8192 bytes.
    std::vector<uint64_t> control (1024), notify (1024);
    plugin.connectPort (lv2ports::control, control.data());
    plugin.connectPort (lv2ports::notify, notify.data());

    constexpr int longest = 9000;
    auto programme = makeProgramme (2, longest, 48000.0);
    juce::AudioBuffer<float> output (2, longest);
    plugin.connectPort (lv2ports::audioInLeft, programme.getWritePointer (0));
    plugin.connectPort (lv2ports::audioInRight, programme.getWritePointer (1));
    plugin.connectPort (lv2ports::audioOutLeft, output.getWritePointer (0));
    plugin.connectPort (lv2ports::audioOutRight, output.getWritePointer (1));
    plugin.activate();

    std::string state;
    // Without captures, so that it converts to the C callback; the string arrives through the
    // handle. Key, type and flags are dropped, and a second value would replace the first.
    const auto store =
        [] (LV2_State_Handle handle, uint32_t, const void* value, size_t size, uint32_t, uint32_t)
    {
        static_cast<std::string*> (handle)->assign (static_cast<const char*> (value), size);
        return LV2_STATE_SUCCESS;
    };
    ASSERT_EQ (plugin.save (store, &state), LV2_STATE_SUCCESS);
    // Answers any key with the one saved value, typed as a string. The pointer returned is into
    // `state`, which outlives the calls to restore.
    const auto retrieve =
        [] (LV2_State_Handle handle, uint32_t, size_t* size, uint32_t* type, uint32_t* flags)
    {
        auto& text = *static_cast<std::pair<std::string*, LV2_URID>*> (handle);
        *size = text.first->size();
        *type = text.second;
        *flags = 0;
        return static_cast<const void*> (text.first->data());
    };
    std::pair<std::string*, LV2_URID> stored{&state, urids.map (LV2_ATOM__String)};

    LV2_Atom_Forge forge;
    lv2_atom_forge_init (&forge, &urids.feature);
    std::vector<LV2_URID> properties;
    for (const auto& port : lv2ports::parameterPorts)
        properties.push_back (urids.map (lv2ports::propertyUri (product::lv2Uri, *port.parameter).c_str()));
    const auto patchSet = urids.map (LV2_PATCH__Set), patchGet = urids.map (LV2_PATCH__Get),
               patchProperty = urids.map (LV2_PATCH__property), patchValue = urids.map (LV2_PATCH__value);

    const uint32_t lengths[] = {1, 64, 512, 4097, longest, 0, 100};
    juce::Random random (7);
    for (int round = 0; round < 100; ++round)
    {
        if (round % 3 == 0)
            controls = {random.nextFloat() * 40.0f - 20.0f, (float) random.nextInt ({1, 10}),
                        (float) random.nextInt ({1, 10}), (float) random.nextInt ({0, 7})};
        enabled = round % 13 == 12 ? 0.0f : 1.0f;
        const auto length = lengths[(size_t) round % std::size (lengths)];
        if (round % 25 == 24)
            ASSERT_EQ (plugin.restore (retrieve, &stored), LV2_STATE_SUCCESS);

        // Up to three messages, in order of their frames.
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (control.data()),
                                   control.size() * sizeof (uint64_t));
        LV2_Atom_Forge_Frame sequence, object;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        // None to three messages.
        for (int64_t n = 0, count = random.nextInt (4), frame = 0; n < count; ++n)
        {
            // The steps add up and stop at the block's length, so the frames never run backwards:
            // in a block of 512, steps of 300 and 400 give 300 and then 512.
            frame = std::min<int64_t> (length, frame + random.nextInt (600));
            lv2_atom_forge_frame_time (&forge, frame);
            if (random.nextInt (5) == 0)
            {
                lv2_atom_forge_object (&forge, &object, 0, patchGet);
            }
            else
            {
                lv2_atom_forge_object (&forge, &object, 0, patchSet);
                lv2_atom_forge_key (&forge, patchProperty);
                lv2_atom_forge_urid (&forge, properties[(size_t) random.nextInt ((int) properties.size())]);
                lv2_atom_forge_key (&forge, patchValue);
                // The same range whichever property was drawn, so the stepped controls also get
                // negative and fractional values.
                lv2_atom_forge_float (&forge, random.nextFloat() * 40.0f - 20.0f);
            }
            // Frames are closed in the reverse order of opening, the object before the next event
            // starts; otherwise what follows would be added to the object's size.
            lv2_atom_forge_pop (&forge, &object);
        }
        lv2_atom_forge_pop (&forge, &sequence);
        auto* reports = reinterpret_cast<LV2_Atom_Sequence*> (notify.data());
        // Before run() this size tells the plug-in how much room it has, and the plug-in then
        // writes its own size there, so it is set anew for each block.
        reports->atom.size = round % 7 == 6 ? 200 : (uint32_t) (notify.size() * sizeof (uint64_t));

        ASSERT_EQ (allocationsDuring ([&] { plugin.run (length); }), 0)
            << "block " << round << " of " << length;
    }
}

// A CLAP host's blocks: any length up to the activated maximum, with parameter events (the bypass among
// them, values out of range and not numbers too) at frames within them, non-finite input now and then,
// flushes and resets between blocks, and a state loaded now and then.
TEST (AudioThreadClap, AllocatesNothingInProcessOrFlush)
{
    // Offers no extensions and ignores requests, so the plug-in has to manage with the bare
    // minimum of a host.
    const clap_host host{CLAP_VERSION_INIT,
                         nullptr,
                         "test",
                         "",
                         "",
                         "1",
                         [] (const clap_host*, const char*) -> const void* { return nullptr; },
                         [] (const clap_host*) {},
                         [] (const clap_host*) {},
                         [] (const clap_host*) {}};
    auto* instance = new ClapPlugin (&host);
    const auto* plugin = instance->clapPlugin();
    // CLAP fixes the order: init first, then the extensions may be asked for, and activate comes
    // before start_processing.
    ASSERT_TRUE (plugin->init (plugin));
    constexpr uint32_t longest = 4096;
    ASSERT_TRUE (plugin->activate (plugin, 48000.0, 1, longest));
    ASSERT_TRUE (plugin->start_processing (plugin));
    const auto* params =
        static_cast<const clap_plugin_params*> (plugin->get_extension (plugin, CLAP_EXT_PARAMS));
    const auto* state =
        static_cast<const clap_plugin_state*> (plugin->get_extension (plugin, CLAP_EXT_STATE));
    const auto* layouts = static_cast<const clap_plugin_audio_ports_config*> (
        plugin->get_extension (plugin, CLAP_EXT_AUDIO_PORTS_CONFIG));

    std::string saved;
    // Appends, since a plug-in may write its state in several pieces.
    const clap_ostream sink{&saved, [] (const clap_ostream* self, const void* data, uint64_t size)
                            {
                                static_cast<std::string*> (self->ctx)->append (
                                    static_cast<const char*> (data), size);
                                return (int64_t) size;
                            }};
    ASSERT_TRUE (state->save (plugin, &sink));

    auto programme = makeProgramme (2, (int) longest, 48000.0);
    juce::AudioBuffer<float> output (2, (int) longest);
    float* inputs[] = {programme.getWritePointer (0), programme.getWritePointer (1)};
    float* outputs[] = {output.getWritePointer (0), output.getWritePointer (1)};
    // Only the 32-bit pointers are given; the null is the place of the 64-bit ones.
    clap_audio_buffer input{inputs, nullptr, 2, 0, 0}, out{outputs, nullptr, 2, 0, 0};
    const clap_output_events noOutput{nullptr, [] (const clap_output_events*, const clap_event_header*)
                                      { return true; }};

    const uint32_t lengths[] = {1, 64, 512, 4095, longest, 0, 100};
    // Values far out of every range, and not numbers.
    const double unusualValues[] = {-1.0e9,
                                    1.0e9,
                                    -21.0,
                                    10.5,
                                    std::numeric_limits<double>::quiet_NaN(),
                                    std::numeric_limits<double>::infinity(),
                                    -std::numeric_limits<double>::infinity()};
    juce::Random random (9);
    for (int round = 0; round < 100; ++round)
    {
        const auto length = lengths[(size_t) round % std::size (lengths)];
        // The second half in the mono layout, which the host picks between a deactivation and an activation.
        if (round == 50)
        {
            plugin->stop_processing (plugin);
            plugin->deactivate (plugin);
            ASSERT_TRUE (layouts->select (plugin, 1));
            ASSERT_TRUE (plugin->activate (plugin, 48000.0, 1, longest));
            ASSERT_TRUE (plugin->start_processing (plugin));
            // The buffers have to match the layout just selected; from here on only the first
            // channel of each is offered.
            input.channel_count = out.channel_count = 1;
        }
        if (round % 25 == 24)
        {
            size_t position = 0;
            std::pair<std::string*, size_t*> from{&saved, &position};
            const clap_istream source{&from, [] (const clap_istream* self, void* data, uint64_t size)
                                      {
                                          auto& [text, at] =
                                              *static_cast<std::pair<std::string*, size_t*>*> (self->ctx);
                                          // At most what is left of the text. Once all of it is
                                          // read this gives 0, which tells the plug-in that the
                                          // stream has ended.
                                          const auto count = std::min<uint64_t> (size, text->size() - *at);
                                          std::memcpy (data, text->data() + *at, count);
                                          *at += count;
                                          return (int64_t) count;
                                      }};
            ASSERT_TRUE (state->load (plugin, &source));
        }

        clapHost::Events events;
        for (uint32_t n = 0, count = (uint32_t) random.nextInt (5), frame = 0; n < count; ++n)
        {
            frame = std::min (length, frame + (uint32_t) random.nextInt (600));
            // Ids 1 to 5, as the range's end is left out.
            const auto id = (clap_id) random.nextInt ({1, 6});
            events.add (frame, id,
                        random.nextInt (4) == 0
                            ? unusualValues[(size_t) random.nextInt ((int) std::size (unusualValues))]
                        : id == 1 ? random.nextFloat() * 40.0f - 20.0f
                                  : (double) random.nextInt ({0, 10}));
        }
        // Now and then a non-finite sample in the input, which restarts a channel's filters in process().
        const auto burstAt = length / 2;
        if (round % 11 == 10 && length > 0)
            inputs[0][burstAt] = round % 2 == 0 ? std::numeric_limits<float>::quiet_NaN()
                                                : std::numeric_limits<float>::infinity();
        clap_process data{};
        // -1 says that the host has no steady clock.
        data.steady_time = -1;
        data.frames_count = length;
        data.audio_inputs = &input;
        // Odd rounds process in place, with the output written over the input, so later rounds
        // read programme that has already been processed.
        data.audio_outputs = round % 2 == 0 ? &out : &input;
        data.audio_inputs_count = data.audio_outputs_count = 1;
        data.in_events = events.list();
        data.out_events = &noOutput;
        ASSERT_EQ (allocationsDuring ([&] { plugin->process (plugin, &data); }), 0)
            << "block " << round << " of " << length;
        // The input buffer is used again in later rounds, so the burst is taken out to keep it to
        // this one block.
        if (round % 11 == 10 && length > 0)
            inputs[0][burstAt] = 0.0f;
        // The same events once more, this time without audio, as a host sends changes while it is
        // not processing.
        ASSERT_EQ (allocationsDuring ([&] { params->flush (plugin, events.list(), &noOutput); }), 0)
            << "flush after block " << round;
        if (round % 10 == 9)
        {
            ASSERT_EQ (allocationsDuring ([&] { plugin->reset (plugin); }), 0)
                << "reset after block " << round;
        }
    }
    // The reverse of the start. destroy also frees the instance made with new above, so nothing
    // may use it afterwards.
    plugin->stop_processing (plugin);
    plugin->deactivate (plugin);
    plugin->destroy (plugin);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (BlockSizes, AudioThread, ::testing::Values (
    Case { "stereo_prepared_size", false, {preparedBlockSize} },
    Case { "stereo_varying_sizes", false, {1, 2, 7, 31, 32, 33, 64, 100, 255, 256, 511, preparedBlockSize, 0} },
    Case { "mono_varying_sizes", true, {preparedBlockSize, 0, 1, 13, 128, 300, 8} }),
    [] (const auto& instance) { return std::string (instance.param.name); });
// clang-format on
} // namespace corvalis::test
