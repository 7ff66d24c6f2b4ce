// The built plug-in driven the way a careless or unlucky host drives it, through JUCE's VST3 and LV2
// hosting and our CLAP host: block sizes from 0 to twice the prepared maximum, sample rates from 8 to
// 192 kHz with re-preparing, mono and stereo, automation on every block (also past the ends of the
// ranges), the host's bypass, state saved and restored while playing, and bursts of NaN, infinities and
// denormals. After each session the host automates once more and checks that the plug-in plays what it
// was sent.
#include <gtest/gtest.h>

#include "../support/Tone.h"
#include "BuiltPlugins.h"
#include "DemoSignal.h"

#include <cmath>
#include <limits>
#include <tuple>

namespace
{
// Largest output for input within ±1: the band gain never exceeds +24.5 dB (Effect +20 and the widest
// voicing tilt, 3 x 1.5 dB), and the four band filters' impulse responses sum to at most 7.42 in
// absolute value (at 192 kHz; less at lower rates, where splits the rate cannot hold pass or stop
// everything), so |output| <= 7.42 x 10^(24.5/20) < 125.
constexpr float outputBound = 125.0f;

enum class Input
{
    music,
    fullScaleSquare,
    nan,
    positiveInfinity,
    negativeInfinity,
    denormals,
    silence
};

bool isFinite (Input input)
{
    return input != Input::nan && input != Input::positiveInfinity && input != Input::negativeInfinity;
}

void fill (juce::AudioBuffer<float>& block, Input input, const juce::AudioBuffer<float>& music, int& position,
           juce::Random& random)
{
    const auto length = block.getNumSamples();
    for (int channel = 0; channel < block.getNumChannels(); ++channel)
    {
        auto* samples = block.getWritePointer (channel);
        for (int i = 0; i < length; ++i)
        {
            const auto t = (position + i) % music.getNumSamples();
            switch (input)
            {
            case Input::music:
            case Input::nan:
            case Input::positiveInfinity:
            case Input::negativeInfinity: // music, with the burst written over it below
                samples[i] = music.getSample (channel % 2, t);
                break;
            case Input::fullScaleSquare:
                samples[i] = (t / 40) % 2 == 0 ? 1.0f : -1.0f;
                break;
            case Input::denormals:
                samples[i] = (random.nextBool() ? 1.0f : -1.0f) * std::numeric_limits<float>::denorm_min() *
                             (float) random.nextInt (1000);
                break;
            case Input::silence:
                samples[i] = 0.0f;
                break;
            }
        }
    }

    // Non-finite values land among music, in both channels, somewhere in the block.
    if (!isFinite (input) && length > 0)
    {
        const auto value = input == Input::nan                ? std::numeric_limits<float>::quiet_NaN()
                           : input == Input::positiveInfinity ? std::numeric_limits<float>::infinity()
                                                              : -std::numeric_limits<float>::infinity();
        const auto start = random.nextInt (length);
        const auto count = 1 + random.nextInt (length - start);
        for (int channel = 0; channel < block.getNumChannels(); ++channel)
            for (int i = start; i < start + count; ++i)
                block.setSample (channel, i, value);
    }

    position += length;
}

Input pickInput (juce::Random& random)
{
    const auto roll = random.nextInt (100);
    return roll < 70   ? Input::music
           : roll < 76 ? Input::fullScaleSquare
           : roll < 80 ? Input::nan
           : roll < 83 ? Input::positiveInfinity
           : roll < 86 ? Input::negativeInfinity
           : roll < 93 ? Input::denormals
                       : Input::silence;
}

// Normalised values a host may send: anywhere in range, exactly the ends, and past them.
float pickNormalisedValue (juce::Random& random)
{
    switch (random.nextInt (6))
    {
    case 0:
        return 0.0f;
    case 1:
        return 1.0f;
    case 2:
        return -0.5f - random.nextFloat();
    case 3:
        return 1.0f + random.nextFloat();
    default:
        return random.nextFloat();
    }
}

// The parameters' values; the bypass's too where the plug-in's state holds it (the VST3 wrapper's does; a
// CLAP host keeps its bypass itself).
std::vector<float> valuesOf (juce::AudioProcessor& plugin, BuiltFormat format)
{
    std::vector<float> values;
    for (auto* parameter : plugin.getParameters())
        if (format != BuiltFormat::clap || parameter != plugin.getBypassParameter())
            values.push_back (parameter->getValue());
    return values;
}

// Automation sent once, then a quiet 500 Hz tone (band 1) at -50 dBFS played for 50 ms with the fastest
// follower: its peaks come out at -50 dBFS plus Effect plus the voicing's band-1 offset. Returns the
// difference in dB between what was heard and that.
double automatedLevelError (juce::AudioPluginInstance& plugin, int numChannels, double sampleRate,
                            int blockSize, juce::Random& random)
{
    const auto effect = (float) random.nextInt ({-200, 201}) / 10.0f;
    const auto tone = random.nextInt (7);
    for (auto* parameter : plugin.getParameters())
    {
        const auto name = parameter->getName (16);
        if (name == "Bypass")
            parameter->setValue (0.0f);
        else if (name == "Effect")
            hosting::setPlainValue (*parameter, effect);
        else if (name == "Tone")
            hosting::setPlainValue (*parameter, (float) tone);
        else if (name == "Attack" || name == "Release")
            hosting::setPlainValue (*parameter, 1.0f);
    }

    const auto length = (int) (0.05 * sampleRate), measured = (int) (0.01 * sampleRate);
    const auto output =
        hosting::renderInBlocks (plugin, makeTone (numChannels, length, 500.0, -50.0, sampleRate), blockSize);
    const auto heardDb = juce::Decibels::gainToDecibels (output.getMagnitude (length - measured, measured));
    const auto bandOneOffsetDb = (3 - tone) * 0.5f - 1.5f;
    return heardDb - (-50.0f + effect + bandOneOffsetDb);
}

// A host's new session: released, the layout, rate and largest block announced, prepared.
void startSession (juce::AudioPluginInstance& plugin, const juce::AudioChannelSet& channelSet,
                   double sampleRate, int maximumBlock)
{
    plugin.releaseResources();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSet);
    layout.outputBuses.add (channelSet);
    ASSERT_TRUE (plugin.setBusesLayout (layout));
    plugin.setRateAndBufferSizeDetails (sampleRate, maximumBlock);
    plugin.prepareToPlay (sampleRate, maximumBlock);
}

// Automation on every block; the host's bypass (the VST3 wrapper's last parameter) flips now and then, so
// that most blocks are processed. The LV2's hidden parameters (1.0.2's properties, for its sessions'
// automation) are left alone: a value sent there stands until the setting's port moves, so the ports'
// values set at the end would not all be heard.
void automateEveryParameter (juce::AudioPluginInstance& plugin, juce::Random& random)
{
    for (auto* parameter : plugin.getParameters())
    {
        if (parameter->getName (16) == "hidden")
            continue;
        if (parameter->getName (16) != "Bypass")
            parameter->setValue (pickNormalisedValue (random));
        else if (random.nextInt (10) == 0)
            parameter->setValue (parameter->getValue() < 0.5f ? 1.0f : 0.0f);
    }
}

// Finite input gives finite output again from the first block after a non-finite burst, and input within
// full scale never more than the largest gain allows.
void expectSaneOutput (const juce::AudioBuffer<float>& block, bool withinFullScale, bool previousInputFinite,
                       int round)
{
    for (int channel = 0; channel < block.getNumChannels(); ++channel)
    {
        const auto* samples = block.getReadPointer (channel);
        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            ASSERT_TRUE (std::isfinite (samples[i]))
                << "round " << round << ", channel " << channel << ", sample " << i
                << (previousInputFinite ? "" : " (first block after non-finite input)");
            if (withinFullScale)
            {
                ASSERT_LE (std::abs (samples[i]), outputBound) << "round " << round << ", sample " << i;
            }
        }
    }
}

class HostStress : public ::testing::TestWithParam<BuiltFormat>
{
};
} // namespace

TEST_P (HostStress, KeepsPlayingSaneAudioWhateverTheHostDoes)
{
    const auto format = GetParam();
    const auto isLv2 = format == BuiltFormat::lv2;
    // LV2: a plug-in's ports are fixed (the bundle describes the stereo layout), and its control ports
    // belong to the host, which keeps their values apart from the plug-in's saved state.
    const auto load = [format] { return loadBuilt (format, 48000.0, 512); };
    auto loaded = load();
    ASSERT_NE (loaded.instance, nullptr) << loaded.error;
    auto& plugin = *loaded.instance;

    // A second instance that only ever has states restored into it: what a restored instance must match.
    auto reference = load();
    ASSERT_NE (reference.instance, nullptr) << reference.error;

    const auto music = makeDemoSignal (48000.0, 4.0);
    juce::Random random (20261213);
    juce::MidiBuffer midi;
    int position = 0;

    constexpr double sampleRates[] = {8000.0,  11025.0, 12000.0, 22050.0,  44100.0,
                                      48000.0, 88200.0, 96000.0, 176400.0, 192000.0};
    constexpr int maximumBlockSizes[] = {1, 32, 256, 512, 1024, 4096};

    for (int session = 0; session < 40; ++session)
    {
        const auto sampleRate = sampleRates[random.nextInt ((int) std::size (sampleRates))];
        const auto maximumBlock = maximumBlockSizes[random.nextInt ((int) std::size (maximumBlockSizes))];
        const auto channelSet =
            !isLv2 && random.nextBool() ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        SCOPED_TRACE (testing::Message()
                      << "session " << session << ": " << sampleRate << " Hz, up to " << maximumBlock
                      << " frames, " << channelSet.size() << " channel(s)");

        ASSERT_NO_FATAL_FAILURE (startSession (plugin, channelSet, sampleRate, maximumBlock));

        auto previousInputFinite = true;
        juce::MemoryBlock savedState;

        for (int round = 0; round < 150; ++round)
        {
            // Mostly within the prepared size, sometimes 0, sometimes beyond it.
            const auto length = random.nextInt (5) == 0 ? random.nextInt (2 * maximumBlock + 1)
                                                        : random.nextInt (maximumBlock + 1);

            automateEveryParameter (plugin, random);

            if (round % 30 == 10)
            {
                plugin.getStateInformation (savedState);
            }
            else if (round % 30 == 25)
            {
                plugin.setStateInformation (savedState.getData(), (int) savedState.getSize());
                reference.instance->setStateInformation (savedState.getData(), (int) savedState.getSize());

                // A restore leaves the instance exactly in the saved state, whatever it played and was
                // sent before: the parameter values of an instance that only had this state restored,
                // and the same state when saved again.
                if (!isLv2)
                {
                    EXPECT_EQ (valuesOf (plugin, format), valuesOf (*reference.instance, format))
                        << "round " << round;
                }
                juce::MemoryBlock again;
                plugin.getStateInformation (again);
                EXPECT_EQ (pluginBlockOf (format, again), pluginBlockOf (format, savedState))
                    << "round " << round;
            }

            const auto input = pickInput (random);
            juce::AudioBuffer<float> block (channelSet.size(), length);
            fill (block, input, music, position, random);
            const auto withinFullScale = block.getMagnitude (0, length) <= 1.0f;
            plugin.processBlock (block, midi);

            if (!isFinite (input))
            {
                previousInputFinite = false;
                continue;
            }

            ASSERT_NO_FATAL_FAILURE (expectSaneOutput (block, withinFullScale, previousInputFinite, round));
            previousInputFinite = true;
        }

        EXPECT_NEAR (automatedLevelError (plugin, channelSet.size(), sampleRate, maximumBlock, random), 0.0,
                     0.5)
            << "automation sent after the session was not what played";
    }
}

// Every rate a host may announce, from a 1 kHz test rate up, the ones too low for some of the splits
// among them: music, full scale and silence, each from a fresh start, come out finite and within the
// bound above at Effect +20, the largest lift, and silence as silence.
class HostAtRate : public ::testing::TestWithParam<std::tuple<BuiltFormat, double>>
{
};

TEST_P (HostAtRate, PlaysFiniteBoundedAudio)
{
    const auto [format, sampleRate] = GetParam();
    constexpr int blockSize = 512;
    auto loaded = loadBuilt (format, sampleRate, blockSize);
    ASSERT_NE (loaded.instance, nullptr) << loaded.error;
    auto& plugin = *loaded.instance;
    const auto music = makeDemoSignal (sampleRate, 2.0);
    juce::Random random (7);

    for (const auto input : {Input::music, Input::fullScaleSquare, Input::silence})
    {
        hosting::prepareWithParameters (plugin, {{"Effect", 20.0f}, {"Attack", 1.0f}, {"Release", 9.0f}},
                                        sampleRate, blockSize);
        juce::AudioBuffer<float> audio (2, music.getNumSamples());
        int position = 0;
        fill (audio, input, music, position, random);
        const auto output = hosting::renderInBlocks (plugin, audio, blockSize);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < output.getNumSamples(); ++i)
            {
                const auto sample = output.getSample (channel, i);
                ASSERT_TRUE (std::isfinite (sample)) << "input " << (int) input << ", sample " << i;
                ASSERT_LE (std::abs (sample), outputBound) << "input " << (int) input << ", sample " << i;
                if (input == Input::silence)
                {
                    ASSERT_EQ (sample, 0.0f) << "sample " << i;
                }
            }
    }
}

INSTANTIATE_TEST_SUITE_P (
    Rates, HostAtRate,
    ::testing::Combine (::testing::Values (BuiltFormat::vst3, BuiltFormat::lv2, BuiltFormat::clap),
                        ::testing::Values (1000.0, 4000.0, 8000.0, 11025.0, 12000.0, 12900.0, 13000.0,
                                           16000.0, 22050.0, 44100.0, 96000.0, 192000.0, 384000.0, 44099.5)),
    [] (const auto& instance)
    {
        return std::string (nameOf (std::get<0> (instance.param))) + "_" +
               juce::String (std::get<1> (instance.param)).replaceCharacter ('.', '_').toStdString() + "Hz";
    });

INSTANTIATE_TEST_SUITE_P (Formats, HostStress,
                          ::testing::Values (BuiltFormat::vst3, BuiltFormat::lv2, BuiltFormat::clap),
                          [] (const auto& instance) { return std::string (nameOf (instance.param)); });
