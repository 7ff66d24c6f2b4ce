// The built Corvalis.clap under the checks a CLAP validator makes of a plug-in, through our host: the module
// loaded twice, instances made and destroyed in numbers, activations at every rate and largest block, every
// parameter value through its text and back, state saved and loaded again, and streams of events of any
// value at any frame, blocks of any length and non-finite input, held to the processor where it defines
// the sound.
#include "ClapTestSupport.h"
#include "DemoSignal.h"
#include "ProductFacts.h"

#include <cmath>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace clapValidation
{
using namespace corvalis::test;
using clapHost::Events;
using clapHost::Instance;
using clapHost::Module;

constexpr int largestBlock = 512;

// What a host reads of the module before it makes an instance, copied out of the module.
struct Identity
{
    uint32_t plugins = 0;
    std::string clapVersion, id, name, vendor, version, description;
    std::vector<std::string> features;

    bool operator== (const Identity&) const = default;

    friend void PrintTo (const Identity& identity, std::ostream* stream)
    {
        *stream << identity.plugins << " plug-in(s), CLAP " << identity.clapVersion << ", " << identity.id
                << " " << identity.name << " " << identity.version << " by " << identity.vendor << " ("
                << identity.description << "), " << identity.features.size() << " features";
    }
};

Identity identityOf (const Module& module)
{
    Identity identity;
    if (module.factory == nullptr)
        return identity;
    identity.plugins = module.factory->get_plugin_count (module.factory);
    const auto& clap = module.entry->clap_version;
    identity.clapVersion = std::to_string (clap.major) + "." + std::to_string (clap.minor) + "." +
                           std::to_string (clap.revision);
    const auto* descriptor = module.factory->get_plugin_descriptor (module.factory, 0);
    if (descriptor == nullptr)
        return identity;
    identity.id = descriptor->id;
    identity.name = descriptor->name;
    identity.vendor = descriptor->vendor;
    identity.version = descriptor->version;
    identity.description = descriptor->description;
    for (auto* const* feature = descriptor->features; *feature != nullptr; ++feature)
        identity.features.emplace_back (*feature);
    return identity;
}

// An instance plays: a block of the demo signal comes back processed (not passed through) and finite.
::testing::AssertionResult plays (const Instance& instance)
{
    if (!instance.ready())
        return ::testing::AssertionFailure() << "not active";
    const auto demo = makeDemoSignal (48000.0, 0.1);
    auto played = demo;
    if (!clapHost::processInBlocks (instance, played, {largestBlock}, false))
        return ::testing::AssertionFailure() << "a block was not processed";
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < played.getNumSamples(); ++i)
            if (!std::isfinite (played.getSample (channel, i)))
                return ::testing::AssertionFailure() << "frame " << i << " is not finite";
    if (bitIdentical (played, demo))
        return ::testing::AssertionFailure() << "the audio came through unprocessed";
    return ::testing::AssertionSuccess();
}

// The i-th of many instances' settings, each unlike its neighbours'.
EngineSettings settingsNumber (int i)
{
    return {48000.0, largestBlock, (float) (-20 + (i * 7) % 41), 1 + i % 9, 9 - i % 9, i % 7};
}

juce::MemoryBlock processorState (const EngineSettings& settings)
{
    juce::MemoryBlock state;
    makePreparedProcessor (settings)->getStateInformation (state);
    return state;
}

std::vector<char> bytesOf (const juce::MemoryBlock& block)
{
    return {static_cast<const char*> (block.getData()),
            static_cast<const char*> (block.getData()) + block.getSize()};
}

// A saved state as text, so that a difference shows where it is; a refused save is no text at all.
std::string textOf (const std::optional<std::vector<char>>& state)
{
    return state ? std::string (state->begin(), state->end()) : "(refused)";
}

// The module loaded twice, one after the other and while another copy is loaded: the same factory and
// descriptor each time, and instances from each that play, also after the other copy is gone.
TEST (ClapValidation, TheFactoryAndDescriptorAreTheSameOnEveryLoad)
{
    Identity first;
    {
        const Module module (CORVALIS_BUILT_CLAP);
        ASSERT_NE (module.factory, nullptr) << module.error;
        first = identityOf (module);
        const Instance instance (module);
        EXPECT_TRUE (plays (instance));
        // The instance carries the factory's descriptor.
        EXPECT_EQ (instance.plugin->desc, module.factory->get_plugin_descriptor (module.factory, 0));
    }
    EXPECT_EQ (first.plugins, 1u);
    EXPECT_EQ (first.id, product::clapId);
    EXPECT_EQ (first.version, CORVALIS_VERSION);
    EXPECT_FALSE (first.features.empty());

    auto loaded = std::make_unique<Module> (CORVALIS_BUILT_CLAP);
    const Module again (CORVALIS_BUILT_CLAP);
    ASSERT_NE (again.factory, nullptr) << again.error;
    EXPECT_EQ (identityOf (*loaded), first);
    EXPECT_EQ (identityOf (again), first);
    {
        const Instance fromLoaded (*loaded);
        const Instance fromAgain (again);
        EXPECT_TRUE (plays (fromLoaded));
        EXPECT_TRUE (plays (fromAgain));
    }
    loaded.reset();
    EXPECT_EQ (identityOf (again), first);
    const Instance afterTheOtherWent (again);
    EXPECT_TRUE (plays (afterTheOtherWent));
}

// Fifty instances, in groups alive at once: a third never activated (their parameters and state still
// theirs), the others playing block by block in turn, each as the processor plays its own settings;
// destroyed in another order than made.
TEST (ClapValidation, ManyInstancesComeAndGoEachWorkingOnItsOwn)
{
    const Module module (CORVALIS_BUILT_CLAP);
    const auto demo = makeDemoSignal (48000.0, 0.25);
    constexpr int groups = 5, perGroup = 10;
    for (int group = 0; group < groups; ++group)
    {
        std::vector<std::unique_ptr<Instance>> alive;
        std::vector<juce::AudioBuffer<float>> played;
        for (int k = 0; k < perGroup; ++k)
        {
            const auto i = group * perGroup + k;
            alive.push_back (i % 3 == 0 ? std::make_unique<Instance> (module, Instance::Inactive{})
                                        : std::make_unique<Instance> (module, 48000.0, largestBlock));
            ASSERT_TRUE (alive.back()->initialised()) << "instance " << i;
            ASSERT_EQ (alive.back()->ready(), i % 3 != 0) << "instance " << i;
            alive.back()->flush (settingsOf (settingsNumber (i)));
            played.push_back (demo);
        }
        for (int start = 0; start < demo.getNumSamples(); start += largestBlock)
            for (size_t k = 0; k < alive.size(); ++k)
            {
                if (!alive[k]->ready())
                    continue;
                const auto frames = std::min (largestBlock, demo.getNumSamples() - start);
                ASSERT_EQ (clapHost::process (*alive[k], played[k], start, frames, {}, k % 2 == 0),
                           CLAP_PROCESS_CONTINUE);
            }

        for (size_t k = 0; k < alive.size(); ++k)
        {
            const auto i = group * perGroup + (int) k;
            SCOPED_TRACE (::testing::Message() << "instance " << i);
            const auto settings = settingsNumber (i);
            EXPECT_EQ (alive[k]->value (effectId), settings.effect);
            EXPECT_EQ (alive[k]->value (toneId), settings.tone);
            EXPECT_EQ (textOf (alive[k]->savedState()), textOf (bytesOf (processorState (settings))));
            if (!alive[k]->ready())
                continue;
            auto expected = demo;
            processInBlocks (*makePreparedProcessor (settings), expected, largestBlock);
            EXPECT_TRUE (sameBits (played[k], expected));
        }
        for (size_t k = 1; k < alive.size(); k += 2)
            alive[k].reset();
    }
}

// One instance deactivated and activated again at every rate and largest block in turn (at the same rate
// with another block too), playing between: each time as a processor freshly prepared there, with the
// settings it had.
TEST (ClapValidation, ActivatesAgainAtEveryRateAndLargestBlockAndPlaysAsFreshlyPrepared)
{
    const Module module (CORVALIS_BUILT_CLAP);
    Instance instance (module, 44100.0, largestBlock);
    ASSERT_TRUE (instance.ready());
    const EngineSettings settings{44100.0, largestBlock, 11.0f, 3, 8, sizzle};
    instance.flush (settingsOf (settings));
    auto inPlace = false;
    for (const auto rate : {22050.0, 44100.0, 48000.0, 96000.0, 192000.0})
        for (const uint32_t frames : {1u, 32u, 512u, 4096u})
        {
            SCOPED_TRACE (::testing::Message() << rate << " Hz, blocks of " << frames);
            ASSERT_TRUE (instance.reactivate (rate, frames));
            EXPECT_EQ (instance.value (effectId), settings.effect);
            EXPECT_EQ (instance.value (releaseId), settings.release);

            const auto demo = makeDemoSignal (rate, 0.1);
            auto expected = demo;
            auto prepared = settings;
            prepared.sampleRate = rate;
            prepared.blockSize = (int) frames;
            processInBlocks (*makePreparedProcessor (prepared), expected, (int) frames);
            auto played = demo;
            inPlace = !inPlace;
            ASSERT_TRUE (clapHost::processInBlocks (instance, played, {(int) frames}, inPlace));
            EXPECT_TRUE (sameBits (played, expected));
            EXPECT_FALSE (bitIdentical (played, demo));
        }
}

// Every value a parameter holds (each step of the stepped ones, Effect in its steps of 0.1 dB) becomes a
// text that reads back as that value, whose text is again the same.
TEST (ClapValidation, EveryParameterValueReadsBackFromItsText)
{
    const Module module (CORVALIS_BUILT_CLAP);
    const Instance instance (module, Instance::Inactive{});
    ASSERT_TRUE (instance.initialised());
    const auto count = instance.params->count (instance.plugin);
    ASSERT_EQ (count, 5u);
    for (uint32_t index = 0; index < count; ++index)
    {
        clap_param_info info{};
        ASSERT_TRUE (instance.params->get_info (instance.plugin, index, &info));
        const auto step = (info.flags & CLAP_PARAM_IS_STEPPED) != 0 ? 1.0 : 0.1;
        const auto steps = (int) std::lround ((info.max_value - info.min_value) / step);
        EXPECT_EQ (steps, info.id == effectId ? 400 : info.id == toneId ? 6 : info.id == bypassId ? 1 : 8);
        for (int k = 0; k <= steps; ++k)
        {
            const auto wanted = info.min_value + k * step;
            Events set;
            set.add (0, info.id, wanted);
            instance.flush (set);
            const auto held = instance.value (info.id);
            ASSERT_NEAR (held, wanted, 1e-5) << info.name;

            char text[CLAP_NAME_SIZE]{};
            ASSERT_TRUE (instance.params->value_to_text (instance.plugin, info.id, held, text, sizeof (text)))
                << info.name << " at " << held;
            double readBack = -99.0;
            ASSERT_TRUE (instance.params->text_to_value (instance.plugin, info.id, text, &readBack))
                << info.name << " \"" << text << "\"";
            EXPECT_EQ (readBack, held) << info.name << " \"" << text << "\"";
            char textAgain[CLAP_NAME_SIZE]{};
            ASSERT_TRUE (instance.params->value_to_text (instance.plugin, info.id, readBack, textAgain,
                                                         sizeof (textAgain)));
            EXPECT_STREQ (textAgain, text) << info.name;
        }
    }
}

// A state saved, loaded into a new instance and saved again is the same block, byte for byte, and both
// instances then sound the same: for settings moved by automation while playing (which the state must
// hold though the framework's tree lags behind them) and for a state with its memory slots moved.
TEST (ClapValidation, StateSavedLoadedAndSavedAgainIsTheSameAndSoundsTheSame)
{
    const Module module (CORVALIS_BUILT_CLAP);
    const auto demo = makeDemoSignal (48000.0, 1.0);

    auto withSlots = makePreparedProcessor ({48000.0, largestBlock, -3.7f, 2, 9, bright});
    withSlots->memorySlots[0] = {15.5f, 1, 2, sharp};
    withSlots->memorySlots[2] = {-12.0f, 8, 4, subsonic};
    withSlots->currentMemorySlot = 1;
    juce::MemoryBlock slotsState;
    withSlots->getStateInformation (slotsState);

    for (const auto automated : {true, false})
    {
        SCOPED_TRACE (automated ? "automated while playing" : "memory slots moved");
        Instance original (module, 48000.0, largestBlock);
        ASSERT_TRUE (original.ready());
        if (automated)
        {
            auto warmUp = demo;
            for (int start = 0, block = 0; start < demo.getNumSamples(); start += largestBlock, ++block)
            {
                Events events;
                events.add ((uint32_t) (block * 37 % largestBlock), effectId, -20.0 + block % 41);
                events.add (largestBlock - 1, toneId, block % 7);
                events.add (largestBlock - 1, attackId, 1 + block % 9);
                ASSERT_EQ (clapHost::process (original, warmUp, start,
                                              std::min (largestBlock, demo.getNumSamples() - start), events,
                                              true),
                           CLAP_PROCESS_CONTINUE);
            }
        }
        else
        {
            ASSERT_TRUE (original.loadState (bytesOf (slotsState)));
        }

        const auto saved = original.savedState();
        ASSERT_TRUE (saved.has_value());
        if (!automated)
        {
            EXPECT_EQ (textOf (saved), textOf (bytesOf (slotsState)));
        }
        Instance loaded (module, 48000.0, largestBlock);
        ASSERT_TRUE (loaded.ready());
        ASSERT_TRUE (loaded.loadState (*saved, 100));
        EXPECT_EQ (textOf (loaded.savedState (3)), textOf (saved));
        for (const auto id : {effectId, attackId, releaseId, toneId})
            EXPECT_EQ (loaded.value (id), original.value (id)) << "parameter " << id;

        original.plugin->reset (original.plugin);
        auto fromOriginal = demo, fromLoaded = demo;
        ASSERT_TRUE (clapHost::processInBlocks (original, fromOriginal, {largestBlock}, true));
        ASSERT_TRUE (clapHost::processInBlocks (loaded, fromLoaded, {largestBlock}, false));
        EXPECT_TRUE (sameBits (fromLoaded, fromOriginal));
        EXPECT_FALSE (bitIdentical (fromLoaded, demo));
    }
}

// A parameter change as the host sends it, at a frame of its block.
struct Change
{
    uint32_t frame;
    clap_id id;
    double value;
};

// The processor as the plug-in must drive it for one block: the block split at each change's frame, each
// stretch played in pieces of at most the largest block, each change applied as its parameter takes a
// value (held to its range, stepped ones rounded; the bypass on from one half), one that is not a number
// or for no parameter of the plug-in's ignored.
void playAsTheProcessor (PluginProcessor& processor, juce::AudioBuffer<float>& audio, int start, int frames,
                         const std::vector<Change>& changes)
{
    juce::MidiBuffer midi;
    auto playUpTo = [&, done = 0] (int end) mutable
    {
        for (; done < end; done += std::min (largestBlock, end - done))
        {
            juce::AudioBuffer<float> piece (audio.getArrayOfWritePointers(), audio.getNumChannels(),
                                            start + done, std::min (largestBlock, end - done));
            processor.processBlock (piece, midi);
        }
    };
    for (const auto& change : changes)
    {
        playUpTo ((int) change.frame);
        if (!std::isfinite (change.value) || change.id > bypassId)
            continue;
        if (change.id == bypassId)
            processor.bypassed = change.value >= 0.5;
        else
            setParameter (processor, parameterTable::all[change.id - 1]->id, (float) change.value);
    }
    playUpTo (frames);
}

// A random value for a parameter: mostly in its range, now and then far outside it or not a number.
double randomValue (juce::Random& random, clap_id id)
{
    const auto roll = random.nextInt (20);
    if (roll == 0)
        return std::numeric_limits<double>::quiet_NaN();
    if (roll == 1)
        return random.nextBool() ? std::numeric_limits<double>::infinity()
                                 : -std::numeric_limits<double>::infinity();
    const auto [low, high] = id == effectId   ? std::pair{-20.0, 20.0}
                             : id == toneId   ? std::pair{0.0, 6.0}
                             : id == bypassId ? std::pair{0.0, 1.0}
                                              : std::pair{1.0, 9.0};
    const auto reach = roll < 5 ? 3.0 : 1.0; // out of range on either side, by up to twice the range
    const auto middle = 0.5 * (low + high), half = 0.5 * (high - low) * reach;
    return middle - half + 2.0 * half * random.nextDouble();
}

// Blocks from 1 frame to three times the largest the instance was activated for, in place and from
// separate buffers, with no events, a few at random frames (the first and last among them), or one at
// every frame, of values in and out of range and not numbers, for each parameter and for one the plug-in
// does not have: bit for bit the processor driven as the plug-in promises, and the values the plug-in
// reports those the processor's parameters hold.
TEST (ClapValidation, PlaysAnyStreamOfEventsInBlocksOfAnyLengthAsTheProcessor)
{
    const Module module (CORVALIS_BUILT_CLAP);
    const auto demo = makeDemoSignal (48000.0, 2.0);
    const int lengths[] = {1, 2, 17, 511, 512, 513, 64, 1500, 100, 3 * largestBlock, 7, 256};
    for (const auto inPlace : {false, true})
    {
        SCOPED_TRACE (inPlace ? "in place" : "separate buffers");
        Instance instance (module, 48000.0, largestBlock);
        ASSERT_TRUE (instance.ready());
        auto processor = makePreparedProcessor ({48000.0, largestBlock});
        auto played = demo, expected = demo;
        juce::Random random (inPlace ? 31 : 17);
        for (int start = 0, block = 0; start < demo.getNumSamples(); ++block)
        {
            const auto frames =
                std::min (lengths[(size_t) block % std::size (lengths)], demo.getNumSamples() - start);
            std::vector<Change> changes;
            if (block % 5 == 4)
                for (uint32_t frame = 0; frame < (uint32_t) frames; ++frame)
                    changes.push_back ({frame, (clap_id) (1 + frame % 6), 0.0});
            else if (block % 5 != 0)
            {
                for (int n = random.nextInt (7); n > 0; --n)
                    changes.push_back (
                        {(uint32_t) random.nextInt (frames), (clap_id) random.nextInt ({1, 7}), 0.0});
                if (block % 5 == 3)
                    changes.push_back ({0, (clap_id) random.nextInt ({1, 7}), 0.0});
                if (block % 5 == 2)
                    changes.push_back ({(uint32_t) frames - 1, (clap_id) random.nextInt ({1, 7}), 0.0});
                std::stable_sort (changes.begin(), changes.end(),
                                  [] (const Change& a, const Change& b) { return a.frame < b.frame; });
            }
            Events events;
            for (auto& change : changes)
            {
                change.value = randomValue (random, change.id);
                events.add (change.frame, change.id, change.value);
            }

            ASSERT_EQ (clapHost::process (instance, played, start, frames, events, inPlace),
                       CLAP_PROCESS_CONTINUE);
            playAsTheProcessor (*processor, expected, start, frames, changes);
            ASSERT_TRUE (
                sameBits (juce::AudioBuffer<float> (played.getArrayOfWritePointers(), 2, start, frames),
                          juce::AudioBuffer<float> (expected.getArrayOfWritePointers(), 2, start, frames)))
                << "block " << block << " of " << frames << " frames with " << changes.size() << " events";
            for (const auto id : {effectId, attackId, releaseId, toneId})
                ASSERT_EQ (instance.value (id), parameterValue (*processor, parameterTable::all[id - 1]->id))
                    << parameterTable::all[id - 1]->name << " after block " << block;
            ASSERT_EQ (instance.value (bypassId), processor->bypassed ? 1.0 : 0.0) << "after block " << block;
            start += frames;
        }
    }
}

// Non-finite input: the plug-in keeps playing, and once the piece of the block that carried it is over (a
// block is played in pieces between its events), a channel that met it sounds as a freshly started
// instance with the same settings, and a channel that did not as if nothing had happened; the output is
// finite again.
struct Burst
{
    const char* name;
    std::vector<std::pair<int, float>> samples; // frame in the block, value
    bool bothChannels;

    friend void PrintTo (const Burst& burst, std::ostream* stream) { *stream << burst.name; }
};

class NonFiniteInput : public ::testing::TestWithParam<Burst>
{
};

TEST_P (NonFiniteInput, SoundsAsAFreshStartAfterThePieceThatCarriedIt)
{
    const Module module (CORVALIS_BUILT_CLAP);
    const EngineSettings settings{48000.0, largestBlock, 16.0f, 2, 6, warm};
    Instance hit (module, 48000.0, largestBlock), clean (module, 48000.0, largestBlock),
        fresh (module, 48000.0, largestBlock);
    for (const auto* instance : {&hit, &clean, &fresh})
    {
        ASSERT_TRUE (instance->ready());
        instance->flush (settingsOf (settings));
    }
    const auto demo = makeDemoSignal (48000.0, 1.0);
    // The burst's block carries an event, which splits it into two pieces.
    constexpr int burstAt = 40 * largestBlock, eventFrame = 300;
    auto lastBurstFrame = 0;
    auto corrupted = demo, untouched = demo, fromScratch = demo;
    for (const auto& [frame, value] : GetParam().samples)
    {
        lastBurstFrame = std::max (lastBurstFrame, frame);
        for (int channel = 0; channel < (GetParam().bothChannels ? 2 : 1); ++channel)
            corrupted.setSample (channel, burstAt + frame, value);
    }
    const auto restart = burstAt + (lastBurstFrame < eventFrame ? eventFrame : largestBlock);

    for (int start = 0; start < demo.getNumSamples(); start += largestBlock)
    {
        const auto frames = std::min (largestBlock, demo.getNumSamples() - start);
        Events events;
        if (start == burstAt)
            events.add (eventFrame, releaseId, settings.release);
        ASSERT_EQ (clapHost::process (hit, corrupted, start, frames, events, false), CLAP_PROCESS_CONTINUE);
        ASSERT_EQ (clapHost::process (clean, untouched, start, frames, events, true), CLAP_PROCESS_CONTINUE);
        if (start + frames > restart)
        {
            const auto from = std::max (start, restart);
            ASSERT_EQ (clapHost::process (fresh, fromScratch, from, start + frames - from, {}, true),
                       CLAP_PROCESS_CONTINUE);
        }
    }

    for (int channel = 0; channel < 2; ++channel)
    {
        SCOPED_TRACE (::testing::Message() << "channel " << channel);
        const auto reached = channel == 0 || GetParam().bothChannels;
        const auto* out = corrupted.getReadPointer (channel);
        const auto* expected = (reached ? fromScratch : untouched).getReadPointer (channel);
        for (int i = restart; i < demo.getNumSamples(); ++i)
        {
            ASSERT_TRUE (std::isfinite (out[i])) << "frame " << i - restart << " after the restart";
            ASSERT_EQ (out[i], expected[i]) << "frame " << i - restart << " after the restart";
        }
    }
    EXPECT_EQ (hit.value (effectId), settings.effect);
}

INSTANTIATE_TEST_SUITE_P (
    Bursts, NonFiniteInput,
    ::testing::Values (
        Burst{"NaN", {{100, std::numeric_limits<float>::quiet_NaN()}}, false},
        Burst{"PlusInfinityAtTheLastFrame", {{511, std::numeric_limits<float>::infinity()}}, false},
        Burst{"MinusInfinityAtTheFirstFrame", {{0, -std::numeric_limits<float>::infinity()}}, false},
        Burst{"AllThreeInBothChannelsAndPieces",
              {{0, std::numeric_limits<float>::quiet_NaN()},
               {299, std::numeric_limits<float>::infinity()},
               {300, -std::numeric_limits<float>::infinity()}},
              true}),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace clapValidation
