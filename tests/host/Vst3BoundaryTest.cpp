// What a DAW sees when it loads the built Corvalis.vst3: identity, parameters, buses and MIDI.
#include <gtest/gtest.h>

#include "PluginHost.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

juce::AudioChannelSet mono()
{
    return juce::AudioChannelSet::mono();
}

juce::AudioChannelSet stereo()
{
    return juce::AudioChannelSet::stereo();
}

// One bus on each side and no more, so comparing against this layout also rules out an extra bus
// such as a side chain.
juce::AudioProcessor::BusesLayout layout (juce::AudioChannelSet input, juce::AudioChannelSet output)
{
    juce::AudioProcessor::BusesLayout result;
    result.inputBuses.add (input);
    result.outputBuses.add (output);
    return result;
}

// Each test gets an instance freshly loaded from the built bundle, so a value changed in one
// cannot affect another. If loading fails, the assertion in SetUp keeps the test body from running
// with a null plug-in.
class Vst3Boundary : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto loaded = hosting::loadVst3 (juce::File (CORVALIS_BUILT_VST3), sampleRate, blockSize);
        ASSERT_NE (loaded.instance, nullptr) << loaded.error;
        plugin = std::move (loaded.instance);
    }

    juce::AudioProcessorParameter& parameter (const juce::String& name)
    {
        // A reference cannot be null, so an unknown name records a failure and then yields the
        // first parameter, which lets the test run on to its end. That relies on the plug-in
        // having at least one parameter.
        auto* found = hosting::findParameter (*plugin, name);
        EXPECT_NE (found, nullptr) << name;
        return found != nullptr ? *found : *plugin->getParameters().getFirst();
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};
} // namespace

TEST_F (Vst3Boundary, PresentsItsIdentity)
{
    const auto description = plugin->getPluginDescription();
    EXPECT_EQ (description.name, "Corvalis");
    EXPECT_EQ (description.manufacturerName, "Hollowbeam");
    // The expected version comes from the build, so it needs no edit here when the number is
    // raised.
    EXPECT_EQ (description.version, CORVALIS_VERSION);
    EXPECT_EQ (description.category, "Fx");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (plugin->getName(), "Corvalis");
}

TEST_F (Vst3Boundary, HasNoMidiLatencyOrTail)
{
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_FALSE (plugin->isMidiEffect());
    EXPECT_EQ (plugin->getLatencySamples(), 0);
    EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);
}

// One program only, so no program-change parameter joins the list.
TEST_F (Vst3Boundary, ListsFourParametersThenTheHostBypass)
{
    const juce::StringArray expected{"Effect", "Attack", "Release", "Tone", "Bypass"};
    const auto& parameters = plugin->getParameters();

    // Must stop the test on a mismatch, since the loop indexes both lists up to the expected size.
    ASSERT_EQ (parameters.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ (parameters[i]->getName (64), expected[i]) << "parameter " << i;

    // Compares pointers: the host has to recognise this very parameter as the bypass, not just
    // find one with that name.
    EXPECT_EQ (plugin->getBypassParameter(), parameters.getLast());
}

TEST_F (Vst3Boundary, ParametersShowTheirRangesDefaultsAndTexts)
{
    struct Case
    {
        const char* name;
        const char* atMinimum;
        const char* atMaximum;
        const char* atDefault;
        // Hosts see values from 0 to 1. In all four cases the default is the middle of the range:
        // 1 + 0.5 * 8 = 5 for Attack, 0 + 0.5 * 6 = 3 for Tone.
        float defaultNormalised;
    };

    const Case cases[] = {
        {"Effect", "-20.0", "20.0", "0.0", 0.5f},
        {"Attack", "1", "9", "5", 0.5f},
        {"Release", "1", "9", "5", 0.5f},
        {"Tone", "0", "6", "3", 0.5f},
    };

    for (const auto& c : cases)
    {
        auto& p = parameter (c.name);
        EXPECT_EQ (p.getText (0.0f, 64), c.atMinimum) << c.name;
        EXPECT_EQ (p.getText (1.0f, 64), c.atMaximum) << c.name;
        EXPECT_EQ (p.getText (p.getDefaultValue(), 64), c.atDefault) << c.name;
        EXPECT_FLOAT_EQ (p.getDefaultValue(), c.defaultNormalised) << c.name;
        // Nothing has touched the new instance, so its current value must still be the default.
        EXPECT_FLOAT_EQ (p.getValue(), c.defaultNormalised) << c.name;
        EXPECT_EQ (p.getLabel(), "") << c.name;
    }
}

TEST_F (Vst3Boundary, EffectTextHasOneDecimalAndParsesALeadingNumber)
{
    auto& effect = parameter ("Effect");
    // Maps -20 to 20 dB onto 0 to 1: -12.5 becomes 7.5 / 40 = 0.1875.
    const auto normalised = [] (float db) { return (db + 20.0f) / 40.0f; };

    EXPECT_EQ (effect.getText (normalised (-12.5f), 64), "-12.5");
    EXPECT_EQ (effect.getText (normalised (6.0f), 64), "6.0");

    // Text after the number is ignored. Text with no number reads as 0 dB, which is 0.5 here, and
    // 35 is held at the top of the range, 1.0.
    EXPECT_NEAR (effect.getValueForText ("-12.5 dB"), normalised (-12.5f), 1e-6);
    EXPECT_NEAR (effect.getValueForText ("7.3"), normalised (7.3f), 1e-6);
    EXPECT_NEAR (effect.getValueForText ("loud"), normalised (0.0f), 1e-6);
    EXPECT_NEAR (effect.getValueForText ("35"), 1.0f, 1e-6);

    auto& attack = parameter ("Attack");
    // Attack runs from 1 to 9, so 7 lies (7 - 1) / (9 - 1) = 0.75 of the way up.
    EXPECT_NEAR (attack.getValueForText ("7 steps"), 6.0f / 8.0f, 1e-6);
}

TEST_F (Vst3Boundary, AcceptsMonoAndStereoButNotMixedLayouts)
{
    // A new instance starts out in stereo. The checks below ask about other layouts: the channel
    // count must be the same going in and coming out.
    EXPECT_EQ (plugin->getBusesLayout(), layout (stereo(), stereo()));
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout (mono(), mono())));
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout (stereo(), stereo())));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layout (mono(), stereo())));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layout (stereo(), mono())));
}
