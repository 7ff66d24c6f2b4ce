// The built Corvalis.clap loaded in this process as a CLAP host loads it (dlopen, clap_entry, the factory),
// held to the product's facts and to the processor itself, run in the same blocks: its identity, its
// parameters and their texts, the demo signal through it, a parameter event heard from its frame, state
// in pieces of any size (the VST3's block, a damaged one refused) and the host's bypass.
#include "ClapTestSupport.h"
#include "DemoSignal.h"
#include "ProductFacts.h"

#include <optional>

namespace
{
using namespace corvalis::test;
using clapHost::Events;
using clapHost::Instance;
using clapHost::Module;

constexpr double rate = 48000.0;
constexpr int maximumFrames = 512;

// The parameters as hosts store them (their IDs never change) and as the product defines them.
struct ExpectedParameter
{
    clap_id id;
    const char* name;
    double minimum, maximum, defaultValue;
    uint32_t flags;
};

constexpr uint32_t automatable = CLAP_PARAM_IS_AUTOMATABLE, stepped = CLAP_PARAM_IS_STEPPED;
const ExpectedParameter expectedParameters[] = {
    {1, "Effect", -20.0, 20.0, 0.0, automatable},
    {2, "Attack", 1.0, 9.0, 5.0, automatable | stepped},
    {3, "Release", 1.0, 9.0, 5.0, automatable | stepped},
    {4, "Tone", 0.0, 6.0, 3.0, automatable | stepped | CLAP_PARAM_IS_ENUM},
    {5, "Bypass", 0.0, 1.0, 0.0, automatable | stepped | CLAP_PARAM_IS_BYPASS},
};

class ClapPlugin : public ::testing::Test
{
protected:
    Module module{CORVALIS_BUILT_CLAP};
};
} // namespace

TEST_F (ClapPlugin, TheFactoryOffersOnePluginWithTheProductsIdentity)
{
    ASSERT_NE (module.factory, nullptr) << module.error;
    EXPECT_TRUE (clap_version_is_compatible (module.entry->clap_version));
    ASSERT_EQ (module.factory->get_plugin_count (module.factory), 1u);
    EXPECT_EQ (module.factory->get_plugin_descriptor (module.factory, 1), nullptr);

    const auto& descriptor = *module.factory->get_plugin_descriptor (module.factory, 0);
    EXPECT_STREQ (descriptor.id, "com.hollowbeam.corvalis");
    EXPECT_STREQ (descriptor.name, "Corvalis");
    EXPECT_STREQ (descriptor.vendor, "Hollowbeam");
    EXPECT_STREQ (descriptor.version, CORVALIS_VERSION);
    EXPECT_STREQ (descriptor.description, product::description);
    std::vector<std::string> features;
    for (auto* const* feature = descriptor.features; *feature != nullptr; ++feature)
        features.emplace_back (*feature);
    EXPECT_EQ (features,
               (std::vector<std::string>{"audio-effect", "compressor", "expander", "stereo", "mono"}));

    EXPECT_FALSE (Instance (module, rate, maximumFrames, "com.hollowbeam.other").plugin);
    Instance instance (module);
    ASSERT_TRUE (instance.ready());
    const auto* ports = instance.pluginExtension<clap_plugin_audio_ports> (CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE (ports, nullptr);
    for (const auto isInput : {true, false})
    {
        ASSERT_EQ (ports->count (instance.plugin, isInput), 1u);
        clap_audio_port_info info{};
        ASSERT_TRUE (ports->get (instance.plugin, 0, isInput, &info));
        EXPECT_EQ (info.channel_count, 2u);
        EXPECT_STREQ (info.port_type, CLAP_PORT_STEREO);
        EXPECT_EQ (info.in_place_pair, info.id);
        EXPECT_TRUE (info.flags & CLAP_AUDIO_PORT_IS_MAIN);
    }
    const auto* latency = instance.pluginExtension<clap_plugin_latency> (CLAP_EXT_LATENCY);
    const auto* tail = instance.pluginExtension<clap_plugin_tail> (CLAP_EXT_TAIL);
    ASSERT_TRUE (latency && tail);
    EXPECT_EQ (latency->get (instance.plugin), 0u);
    EXPECT_EQ (tail->get (instance.plugin), 0u);
}

TEST_F (ClapPlugin, ParametersHaveTheirStableIdsRangesDefaultsAndSteps)
{
    Instance instance (module);
    ASSERT_TRUE (instance.ready());
    ASSERT_EQ (instance.params->count (instance.plugin), std::size (expectedParameters));
    for (uint32_t index = 0; index < std::size (expectedParameters); ++index)
    {
        const auto& expected = expectedParameters[index];
        clap_param_info info{};
        ASSERT_TRUE (instance.params->get_info (instance.plugin, index, &info));
        EXPECT_EQ (info.id, expected.id) << expected.name;
        EXPECT_STREQ (info.name, expected.name);
        EXPECT_EQ (info.min_value, expected.minimum) << expected.name;
        EXPECT_EQ (info.max_value, expected.maximum) << expected.name;
        EXPECT_EQ (info.default_value, expected.defaultValue) << expected.name;
        EXPECT_EQ (info.flags, expected.flags) << expected.name;
        EXPECT_EQ (instance.value (expected.id), expected.defaultValue) << expected.name;
    }
    clap_param_info info{};
    EXPECT_FALSE (
        instance.params->get_info (instance.plugin, (uint32_t) std::size (expectedParameters), &info));
    double value = 0.0;
    EXPECT_FALSE (instance.params->get_value (instance.plugin, 99, &value));
}

TEST_F (ClapPlugin, ValuesBecomeTextAndTextBecomesValues)
{
    Instance instance (module);
    ASSERT_TRUE (instance.ready());
    struct Text
    {
        clap_id id;
        double value;
        const char* text;
    };
    // Both ways: the text the host shows for a value, and the value it sets for that text.
    const Text texts[] = {{effectId, 6.0, "6.0"},   {effectId, -20.0, "-20.0"}, {effectId, 0.0, "0.0"},
                          {attackId, 3.0, "3"},     {releaseId, 9.0, "9"},      {toneId, 0.0, "Subsonic"},
                          {toneId, 3.0, "Natural"}, {toneId, 6.0, "Sharp"},     {bypassId, 1.0, "On"},
                          {bypassId, 0.0, "Off"}};
    for (const auto& t : texts)
    {
        char text[CLAP_NAME_SIZE]{};
        ASSERT_TRUE (instance.params->value_to_text (instance.plugin, t.id, t.value, text, sizeof (text)));
        EXPECT_STREQ (text, t.text) << "parameter " << t.id << " at " << t.value;
        double value = -99.0;
        ASSERT_TRUE (instance.params->text_to_value (instance.plugin, t.id, t.text, &value)) << t.text;
        EXPECT_EQ (value, t.value) << t.text;
    }
    // Texts a user types: snapped to the step and held to the range as the parameter does.
    const Text typed[] = {
        {effectId, -12.3, "-12.34"}, {effectId, 20.0, "30"}, {attackId, 9.0, "12"}, {effectId, 6.5, " 6.5 "}};
    for (const auto& t : typed)
    {
        double value = -99.0;
        ASSERT_TRUE (instance.params->text_to_value (instance.plugin, t.id, t.text, &value)) << t.text;
        EXPECT_NEAR (value, t.value, 1e-5) << t.text;
    }
    for (const auto& [id, text] : std::vector<std::pair<clap_id, const char*>>{{effectId, "loud"},
                                                                               {effectId, ""},
                                                                               {effectId, "-"},
                                                                               {effectId, "6 dB"},
                                                                               {toneId, "Purple"},
                                                                               {bypassId, "maybe"},
                                                                               {99, "1"}})
    {
        double value = -99.0;
        EXPECT_FALSE (instance.params->text_to_value (instance.plugin, id, text, &value)) << text;
    }
}

// The demo signal at settings across the ranges, in blocks of many lengths up to the activated maximum,
// through the host's separate buffers and in place: bit for bit the processor's output in the same blocks
// (the same engine, so no tolerance).
TEST_F (ClapPlugin, PlaysTheDemoSignalAsTheProcessorDoes)
{
    const EngineSettings settings[] = {{rate, maximumFrames, 0.0f, 5, 5, natural},
                                       {rate, maximumFrames, 12.0f, 3, 7, warm},
                                       {rate, maximumFrames, -20.0f, 9, 1, sharp},
                                       {rate, maximumFrames, 20.0f, 1, 9, subsonic}};
    const std::vector<int> lengths{maximumFrames, 100, 1, 333, 512, 7};
    const auto demo = makeDemoSignal (rate, 4.0);
    for (const auto& setting : settings)
        for (const auto inPlace : {false, true})
        {
            SCOPED_TRACE (::testing::Message() << "Effect " << setting.effect << ", Tone " << setting.tone
                                               << (inPlace ? ", in place" : ", separate buffers"));
            auto expected = demo;
            processInBlocks (*makePreparedProcessor (setting), expected, lengths);

            Instance instance (module, rate, maximumFrames);
            ASSERT_TRUE (instance.ready());
            instance.flush (settingsOf (setting));
            EXPECT_EQ (instance.value (effectId), setting.effect);
            EXPECT_EQ (instance.value (toneId), setting.tone);
            auto played = demo;
            ASSERT_TRUE (clapHost::processInBlocks (instance, played, lengths, inPlace));
            EXPECT_TRUE (sameBits (played, expected));
            // The settings are heard: the plug-in did not pass the signal through.
            EXPECT_FALSE (bitIdentical (played, demo));
        }
}

// The mono layout a host picks: one channel in and out, played as the processor plays a mono bus; the
// stereo layout again after it. No other layout is offered.
TEST_F (ClapPlugin, PlaysMonoWhenTheHostPicksTheMonoLayout)
{
    Instance instance (module, rate, maximumFrames);
    ASSERT_TRUE (instance.ready());
    const auto* config =
        instance.pluginExtension<clap_plugin_audio_ports_config> (CLAP_EXT_AUDIO_PORTS_CONFIG);
    const auto* ports = instance.pluginExtension<clap_plugin_audio_ports> (CLAP_EXT_AUDIO_PORTS);
    ASSERT_TRUE (config && ports);
    ASSERT_EQ (config->count (instance.plugin), 2u);
    const std::pair<const char*, uint32_t> expectedLayouts[] = {{CLAP_PORT_STEREO, 2}, {CLAP_PORT_MONO, 1}};
    for (uint32_t index = 0; index < 2; ++index)
    {
        clap_audio_ports_config layout{};
        ASSERT_TRUE (config->get (instance.plugin, index, &layout));
        EXPECT_EQ (layout.id, index);
        EXPECT_EQ (layout.input_port_count, 1u);
        EXPECT_EQ (layout.output_port_count, 1u);
        EXPECT_STREQ (layout.main_input_port_type, expectedLayouts[index].first);
        EXPECT_EQ (layout.main_input_channel_count, expectedLayouts[index].second);
        EXPECT_EQ (layout.main_output_channel_count, expectedLayouts[index].second);
    }
    EXPECT_FALSE (instance.selectLayout (2));

    const EngineSettings setting{rate, maximumFrames, 9.0f, 4, 8, bright, true};
    const auto demo = makeDemoSignal (rate, 2.0);
    juce::AudioBuffer<float> mono (1, demo.getNumSamples());
    mono.copyFrom (0, 0, demo, 0, 0, demo.getNumSamples());
    auto expected = mono;
    processInBlocks (*makePreparedProcessor (setting), expected, maximumFrames);

    ASSERT_TRUE (instance.selectLayout (1));
    clap_audio_port_info info{};
    ASSERT_TRUE (ports->get (instance.plugin, 0, false, &info));
    EXPECT_EQ (info.channel_count, 1u);
    EXPECT_STREQ (info.port_type, CLAP_PORT_MONO);
    instance.flush (settingsOf (setting));
    auto played = mono;
    ASSERT_TRUE (clapHost::processInBlocks (instance, played, {maximumFrames}, false));
    EXPECT_TRUE (sameBits (played, expected));

    ASSERT_TRUE (instance.selectLayout (0));
    ASSERT_TRUE (ports->get (instance.plugin, 0, true, &info));
    EXPECT_EQ (info.channel_count, 2u);
    auto stereoExpected = demo;
    processInBlocks (*makePreparedProcessor ({rate, maximumFrames, 9.0f, 4, 8, bright}), stereoExpected,
                     maximumFrames);
    auto stereo = demo;
    ASSERT_TRUE (clapHost::processInBlocks (instance, stereo, {maximumFrames}, true));
    EXPECT_TRUE (sameBits (stereo, stereoExpected));
}

// Blocks longer than the engine is prepared for (a host that announces 8192 frames) are played in pieces,
// as the processor plays them in blocks of that size.
TEST_F (ClapPlugin, PlaysBlocksLongerThanThePreparedSizeInPieces)
{
    const EngineSettings setting{rate, 4096, 10.0f, 2, 6, bright};
    const auto demo = makeDemoSignal (rate, 2.0);
    auto expected = demo;
    processInBlocks (*makePreparedProcessor (setting), expected, 4096);

    Instance instance (module, rate, 8192);
    ASSERT_TRUE (instance.ready());
    instance.flush (settingsOf (setting));
    auto played = demo;
    ASSERT_TRUE (clapHost::processInBlocks (instance, played, {8192}, true));
    EXPECT_TRUE (sameBits (played, expected));
}

// A reset in the middle of playing: from then on the output is a freshly prepared processor's with the
// settings the instance holds.
TEST_F (ClapPlugin, AResetPlaysOnAsAFreshProcessorWould)
{
    const EngineSettings setting{rate, maximumFrames, -15.0f, 7, 3, sizzle};
    const auto demo = makeDemoSignal (rate, 2.0);
    constexpr int resetAt = 60 * maximumFrames;
    auto expected = demo;
    juce::AudioBuffer<float> after (expected.getArrayOfWritePointers(), 2, resetAt,
                                    demo.getNumSamples() - resetAt);
    processInBlocks (*makePreparedProcessor (setting), after, maximumFrames);

    Instance instance (module, rate, maximumFrames);
    ASSERT_TRUE (instance.ready());
    instance.flush (settingsOf (setting));
    auto played = demo;
    for (int start = 0; start < demo.getNumSamples(); start += maximumFrames)
    {
        if (start == resetAt)
            instance.plugin->reset (instance.plugin);
        ASSERT_EQ (clapHost::process (instance, played, start,
                                      std::min (maximumFrames, demo.getNumSamples() - start), {}, true),
                   CLAP_PROCESS_CONTINUE);
    }
    EXPECT_TRUE (sameBits (
        juce::AudioBuffer<float> (played.getArrayOfWritePointers(), 2, resetAt, after.getNumSamples()),
        after));
    EXPECT_EQ (instance.value (effectId), setting.effect);
}

// A parameter event at a frame inside a block is heard from that frame: the processor run in two blocks
// split there, the setting moved between them.
TEST_F (ClapPlugin, AParameterEventIsHeardFromItsFrame)
{
    struct Case
    {
        clap_id id;
        const char* parameter;
        float value;
        uint32_t frame;
    };
    const Case cases[] = {{effectId, parameterTable::effect.id, 15.0f, 200},
                          {toneId, parameterTable::tone.id, (float) sharp, 1},
                          {attackId, parameterTable::attack.id, 9.0f, 511},
                          {effectId, parameterTable::effect.id, -18.0f, 0}};
    const auto demo = makeDemoSignal (rate, 1.0);
    // The first block holds the event; the blocks before it warm the followers.
    constexpr int eventBlock = 40;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.parameter << " at frame " << c.frame);
        auto processor = makePreparedProcessor ({rate, maximumFrames, 6.0f, 5, 5, natural});
        auto expected = demo;
        juce::MidiBuffer midi;
        const auto eventAt = eventBlock * maximumFrames + (int) c.frame;
        juce::AudioBuffer<float> before (expected.getArrayOfWritePointers(), 2, 0, eventAt);
        processInBlocks (*processor, before, maximumFrames);
        setParameter (*processor, c.parameter, c.value);
        juce::AudioBuffer<float> rest (expected.getArrayOfWritePointers(), 2, eventAt,
                                       maximumFrames - (int) c.frame);
        processor->processBlock (rest, midi);
        juce::AudioBuffer<float> after (expected.getArrayOfWritePointers(), 2,
                                        (eventBlock + 1) * maximumFrames,
                                        demo.getNumSamples() - (eventBlock + 1) * maximumFrames);
        processInBlocks (*processor, after, maximumFrames);

        Instance instance (module, rate, maximumFrames);
        ASSERT_TRUE (instance.ready());
        instance.flush (settingsOf ({rate, maximumFrames, 6.0f, 5, 5, natural}));
        auto played = demo;
        for (int block = 0; block * maximumFrames < played.getNumSamples(); ++block)
        {
            Events events;
            if (block == eventBlock)
                events.add (c.frame, c.id, c.value);
            const auto frames = std::min (maximumFrames, played.getNumSamples() - block * maximumFrames);
            ASSERT_EQ (clapHost::process (instance, played, block * maximumFrames, frames, events, false),
                       CLAP_PROCESS_CONTINUE);
        }
        EXPECT_TRUE (sameBits (played, expected));
        EXPECT_EQ (instance.value (c.id), c.value);
    }
}

// The state is the VST3's block (getStateInformation), written and read in pieces of any size; restoring
// it sets the settings and plays them, and the host is told to read the values again. A block that cannot
// be read is refused and changes nothing.
TEST_F (ClapPlugin, StateIsTheVst3sBlockInPiecesOfAnySizeAndADamagedOneIsRefused)
{
    const EngineSettings setting{rate, maximumFrames, -7.5f, 8, 2, mellow};
    auto processor = makePreparedProcessor (setting);
    juce::MemoryBlock vst3Block;
    processor->getStateInformation (vst3Block);
    const std::vector<char> vst3 (static_cast<const char*> (vst3Block.getData()),
                                  static_cast<const char*> (vst3Block.getData()) + vst3Block.getSize());

    Instance saving (module);
    ASSERT_TRUE (saving.ready());
    saving.flush (settingsOf (setting));
    for (const size_t piece : {1u, 7u, 4096u, 1u << 20})
        EXPECT_EQ (saving.savedState (piece), vst3) << "pieces of " << piece;

    const auto demo = makeDemoSignal (rate, 2.0);
    auto expected = demo;
    processInBlocks (*processor, expected, maximumFrames);
    for (const size_t piece : {1u, 5u, 4096u})
    {
        Instance loading (module);
        ASSERT_TRUE (loading.ready());
        ASSERT_TRUE (loading.loadState (vst3, piece)) << "pieces of " << piece;
        EXPECT_EQ (loading.valueRescans, 1);
        EXPECT_EQ (loading.value (effectId), setting.effect);
        EXPECT_EQ (loading.value (attackId), setting.attack);
        EXPECT_EQ (loading.value (releaseId), setting.release);
        EXPECT_EQ (loading.value (toneId), setting.tone);
        auto played = demo;
        ASSERT_TRUE (clapHost::processInBlocks (loading, played, {maximumFrames}, true));
        EXPECT_TRUE (sameBits (played, expected)) << "pieces of " << piece;
    }

    auto cut = vst3;
    cut.resize (cut.size() / 2);
    auto garbled = vst3;
    for (size_t i = 8; i < garbled.size(); i += 3)
        garbled[i] = (char) (garbled[i] ^ 0x5a);
    const std::pair<const char*, std::vector<char>> damaged[] = {
        {"cut short", cut}, {"garbled", garbled}, {"empty", {}}, {"text", {'h', 'e', 'l', 'l', 'o'}}};
    for (const auto& [what, bytes] : damaged)
    {
        Instance loading (module);
        ASSERT_TRUE (loading.ready());
        loading.flush (settingsOf ({rate, maximumFrames, 4.0f, 2, 3, bright}));
        const auto before = loading.savedState (4096);
        EXPECT_FALSE (loading.loadState (bytes, 64)) << what;
        EXPECT_EQ (loading.valueRescans, 0) << what;
        EXPECT_EQ (loading.value (effectId), 4.0) << what;
        EXPECT_EQ (loading.value (toneId), bright) << what;
        EXPECT_EQ (loading.savedState (4096), before) << what;
    }
}

// The host's bypass passes the audio through untouched, bit for bit, and resumes as the processor's own
// bypass flag does (its filters and followers as the bypassed stretch left them), a setting moved
// meanwhile applied from then on; it may start and end inside a block.
TEST_F (ClapPlugin, TheHostsBypassPassesAudioUntouchedAndResumesAsTheProcessorsBypassDoes)
{
    const auto demo = makeDemoSignal (rate, 2.0);
    constexpr int from = 30 * maximumFrames + 100, to = 90 * maximumFrames + 300;
    const EngineSettings setting{rate, maximumFrames, 14.0f, 4, 6, warm};

    // The processor in blocks split where the bypass starts and ends.
    auto processor = makePreparedProcessor (setting);
    auto expected = demo;
    std::vector<int> starts;
    for (int start = 0; start < demo.getNumSamples(); start += maximumFrames)
        starts.push_back (start);
    starts.insert (std::upper_bound (starts.begin(), starts.end(), from), from);
    starts.insert (std::upper_bound (starts.begin(), starts.end(), to), to);
    starts.push_back (demo.getNumSamples());
    juce::MidiBuffer midi;
    for (size_t i = 0; i + 1 < starts.size(); ++i)
    {
        processor->bypassed = starts[i] >= from && starts[i] < to;
        if (starts[i] == from + 10 * maximumFrames - 100)
            setParameter (*processor, parameterTable::effect.id, -9.0f);
        juce::AudioBuffer<float> block (expected.getArrayOfWritePointers(), 2, starts[i],
                                        starts[i + 1] - starts[i]);
        processor->processBlock (block, midi);
    }

    Instance instance (module, rate, maximumFrames);
    ASSERT_TRUE (instance.ready());
    instance.flush (settingsOf (setting));
    auto played = demo;
    for (int start = 0; start < demo.getNumSamples(); start += maximumFrames)
    {
        Events events;
        if (start <= from && from < start + maximumFrames)
            events.add ((uint32_t) (from - start), bypassId, 1.0);
        if (start == from + 10 * maximumFrames - 100)
            events.add (0, effectId, -9.0);
        if (start <= to && to < start + maximumFrames)
            events.add ((uint32_t) (to - start), bypassId, 0.0);
        const auto frames = std::min (maximumFrames, demo.getNumSamples() - start);
        ASSERT_EQ (clapHost::process (instance, played, start, frames, events, false), CLAP_PROCESS_CONTINUE);
        if (start + maximumFrames <= to && start > from)
        {
            EXPECT_EQ (instance.value (bypassId), 1.0);
        }
    }
    EXPECT_TRUE (
        sameBits (juce::AudioBuffer<float> (played.getArrayOfWritePointers(), 2, from, to - from),
                  juce::AudioBuffer<float> (const_cast<float* const*> (demo.getArrayOfReadPointers()), 2,
                                            from, to - from)))
        << "bypassed";
    EXPECT_TRUE (sameBits (played, expected));
    EXPECT_EQ (instance.value (bypassId), 0.0);
}
