// What a DAW sees when it loads the built plug-in, as VST3, as LV2 and as CLAP (through our CLAP host):
// identity, parameters, buses and MIDI. The formats present the same plug-in; where a format itself
// differs, the table says so.
#include <gtest/gtest.h>

#include "BuiltPlugins.h"

namespace
{
constexpr double loadRate = 48000.0;
constexpr int loadBlockSize = 512;

juce::AudioChannelSet mono()
{
    return juce::AudioChannelSet::mono();
}

juce::AudioChannelSet stereo()
{
    return juce::AudioChannelSet::stereo();
}

juce::AudioProcessor::BusesLayout layout (juce::AudioChannelSet input, juce::AudioChannelSet output)
{
    juce::AudioProcessor::BusesLayout result;
    result.inputBuses.add (input);
    result.outputBuses.add (output);
    return result;
}

// Where the two formats, as JUCE's hosting presents them, differ by the format and not by the plug-in.
struct FormatView
{
    const char* version;
    const char* category;
    bool numbersInTheirOwnText;   // VST3 shows the plug-in's texts; the LV2 host formats the plain number
    bool tonesByName;             // the LV2's Tone is an enumeration with the tones' names as its steps
    bool takesMono;               // an LV2 plug-in's audio ports are fixed at two
    bool readsLeadingNumbers;     // the CLAP's parser reads a whole number alone, and leaves other texts be
    juce::StringArray parameters; // in the host's order
};

FormatView viewOf (BuiltFormat format)
{
    if (format == BuiltFormat::vst3)
        return {CORVALIS_VERSION,
                "Fx",
                true,
                false,
                true,
                true,
                {"Effect", "Attack", "Release", "Tone", "Bypass"}};
    // The CLAP's Tone is an enumeration whose texts are the tones' names; its bypass is the host's.
    if (format == BuiltFormat::clap)
        return {CORVALIS_VERSION,
                "Fx",
                true,
                true,
                true,
                false,
                {"Effect", "Attack", "Release", "Tone", "Bypass"}};
    // JUCE's LV2 host reads no version from the bundle, names the plug-in's class as lilv does and lists
    // the control ports by index: the enabled port (the bypass) stays at 1.0.2's index, ahead of Tone.
    // Then come 1.0.2's four properties, which only its sessions' automation plays, under the label
    // that keeps them out of Ardour's controls.
    return {"",
            "Dynamics Plugin",
            false,
            true,
            false,
            true,
            {"Effect", "Attack", "Release", "Bypass", "Tone", "hidden", "hidden", "hidden", "hidden"}};
}

class PluginBoundary : public ::testing::TestWithParam<BuiltFormat>
{
protected:
    void SetUp() override
    {
        auto loaded = loadBuilt (GetParam(), loadRate, loadBlockSize);
        ASSERT_NE (loaded.instance, nullptr) << loaded.error;
        plugin = std::move (loaded.instance);
    }

    juce::AudioProcessorParameter& parameter (const juce::String& name)
    {
        auto* found = hosting::findParameter (*plugin, name);
        EXPECT_NE (found, nullptr) << name;
        return found != nullptr ? *found : *plugin->getParameters().getFirst();
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    const FormatView view = viewOf (GetParam());
};
} // namespace

TEST_P (PluginBoundary, PresentsItsIdentity)
{
    const auto description = plugin->getPluginDescription();
    EXPECT_EQ (description.name, "Corvalis");
    EXPECT_EQ (description.manufacturerName, "Hollowbeam");
    EXPECT_EQ (description.version, view.version);
    EXPECT_EQ (description.category, view.category);
    EXPECT_EQ (description.pluginFormatName, nameOf (GetParam()));
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (plugin->getName(), "Corvalis");
}

TEST_P (PluginBoundary, HasNoMidiLatencyOrTail)
{
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_FALSE (plugin->isMidiEffect());
    EXPECT_EQ (plugin->getLatencySamples(), 0);
    EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);
}

// One program only, so no program-change parameter joins the list.
TEST_P (PluginBoundary, ListsFourParametersAndTheHostBypass)
{
    const auto& parameters = plugin->getParameters();
    ASSERT_EQ (parameters.size(), view.parameters.size());
    for (int i = 0; i < view.parameters.size(); ++i)
        EXPECT_EQ (parameters[i]->getName (64), view.parameters[i]) << "parameter " << i;

    ASSERT_NE (plugin->getBypassParameter(), nullptr);
    EXPECT_EQ (plugin->getBypassParameter(), parameters[view.parameters.indexOf ("Bypass")]);
}

TEST_P (PluginBoundary, ParametersShowTheirRangesDefaultsAndTexts)
{
    struct Case
    {
        const char* name;
        const char* atMinimum;
        const char* atMaximum;
        const char* atDefault;
        float defaultNormalised;
    };

    const auto ownText = view.numbersInTheirOwnText;
    const Case cases[] = {
        {"Effect", ownText ? "-20.0" : "-20", ownText ? "20.0" : "20", ownText ? "0.0" : "0", 0.5f},
        {"Attack", "1", "9", "5", 0.5f},
        {"Release", "1", "9", "5", 0.5f},
        {"Tone", view.tonesByName ? "Subsonic" : "0", view.tonesByName ? "Sharp" : "6",
         view.tonesByName ? "Natural" : "3", 0.5f},
    };

    for (const auto& c : cases)
    {
        auto& p = parameter (c.name);
        EXPECT_EQ (p.getText (0.0f, 64), c.atMinimum) << c.name;
        EXPECT_EQ (p.getText (1.0f, 64), c.atMaximum) << c.name;
        EXPECT_EQ (p.getText (p.getDefaultValue(), 64), c.atDefault) << c.name;
        EXPECT_FLOAT_EQ (p.getDefaultValue(), c.defaultNormalised) << c.name;
        EXPECT_FLOAT_EQ (p.getValue(), c.defaultNormalised) << c.name;
        EXPECT_EQ (p.getLabel(), "") << c.name;
    }
}

TEST_P (PluginBoundary, EffectTextParsesALeadingNumber)
{
    auto& effect = parameter ("Effect");
    const auto normalised = [] (float db) { return (db + 20.0f) / 40.0f; };

    EXPECT_EQ (effect.getText (normalised (-12.5f), 64), "-12.5");
    EXPECT_EQ (effect.getText (normalised (6.0f), 64), view.numbersInTheirOwnText ? "6.0" : "6");

    const auto leading = view.readsLeadingNumbers;
    EXPECT_NEAR (effect.getValueForText ("-12.5 dB"), normalised (leading ? -12.5f : 0.0f), 1e-6);
    EXPECT_NEAR (effect.getValueForText ("7.3"), normalised (7.3f), 1e-6);
    EXPECT_NEAR (effect.getValueForText ("loud"), normalised (0.0f), 1e-6);
    EXPECT_NEAR (effect.getValueForText ("35"), 1.0f, 1e-6);

    auto& attack = parameter ("Attack");
    EXPECT_NEAR (attack.getValueForText ("7 steps"), leading ? 6.0f / 8.0f : 0.5f, 1e-6);
    EXPECT_NEAR (attack.getValueForText ("7"), 6.0f / 8.0f, 1e-6);
}

TEST_P (PluginBoundary, AcceptsMonoAndStereoButNotMixedLayouts)
{
    EXPECT_EQ (plugin->getBusesLayout(), layout (stereo(), stereo()));
    EXPECT_EQ (plugin->checkBusesLayoutSupported (layout (mono(), mono())), view.takesMono);
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout (stereo(), stereo())));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layout (mono(), stereo())));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layout (stereo(), mono())));
}

INSTANTIATE_TEST_SUITE_P (Formats, PluginBoundary,
                          ::testing::Values (BuiltFormat::vst3, BuiltFormat::lv2, BuiltFormat::clap),
                          [] (const auto& instance) { return std::string (nameOf (instance.param)); });
