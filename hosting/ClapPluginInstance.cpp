/*
 * Presents a CLAP plug-in to JUCE code as an ordinary hosted plug-in. loadClap gets the file's
 * module and builds an instance on it; the constructor then wraps each CLAP parameter in a
 * Parameter that JUCE owns. A value set by the host waits in its Parameter until processBlock
 * collects it as an event and hands events and audio to the CLAP instance together. Loading a
 * state goes the other way: the plug-in's values are read back and pending ones dropped. When
 * activation has failed, the active flag makes processBlock give silence.
 */
#include "ClapPluginInstance.h"
#include "PluginHost.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <optional>

namespace hosting
{
// One of the plug-in's parameters as JUCE's host value, 0 to 1 over its range. A value set is kept until
// the next block takes it to the plug-in.
class ClapPluginInstance::Parameter final : public juce::AudioPluginInstance::HostedParameter
{
public:
    Parameter (const clapHost::Instance& owner, const clap_param_info& parameterInfo)
        : instance (owner), info (parameterInfo), value (hostValueOf (info.default_value))
    {
    }

    clap_id id() const { return info.id; }
    bool isBypass() const { return (info.flags & CLAP_PARAM_IS_BYPASS) != 0; }

    // The plug-in's value for a host value, and the host value of one of the plug-in's.
    double plainValueOf (float hostValue) const
    {
        // Over a stepped range of 0 to 3, host value 0.5 gives 1.5, which rounds to step 2; a
        // continuous range keeps 1.5.
        const auto plain = info.min_value + (double) hostValue * (info.max_value - info.min_value);
        return isStepped() ? std::round (plain) : plain;
    }

    float hostValueOf (double plain) const
    {
        // A range without width would divide by zero below; the 0 maps back to its minimum.
        if (info.max_value <= info.min_value)
            return 0.0f;
        // In a range of -60 to 12, -24 gives 36 / 72 = 0.5; values beyond the range are clamped to
        // its ends.
        return (float) std::clamp ((plain - info.min_value) / (info.max_value - info.min_value), 0.0, 1.0);
    }

    // The plug-in's value, if it was set since the last call; on the audio thread.
    std::optional<double> takeChange()
    {
        // The flag is lowered before the value is read. A set that lands in between raises it
        // again and is at worst sent twice; lowering it afterwards could lose that set.
        if (!changed.exchange (false, std::memory_order_acquire))
            return std::nullopt;
        return plainValueOf (value.load (std::memory_order_relaxed));
    }

    // The value the plug-in has, with nothing pending.
    void refresh()
    {
        // Drops a host value still waiting, so that it does not go out over what the plug-in
        // reports; a non-finite report keeps the last value.
        changed.store (false);
        if (const auto plain = instance.value (info.id); std::isfinite (plain))
            value.store (hostValueOf (plain));
    }

    float getValue() const override { return value.load (std::memory_order_relaxed); }

    void setValue (float newValue) override
    {
        // Value first, then the flag with release order: a takeChange that sees the flag raised
        // also sees this value or a later one.
        value.store (newValue, std::memory_order_relaxed);
        changed.store (true, std::memory_order_release);
    }

    float getDefaultValue() const override { return hostValueOf (info.default_value); }
    juce::String getName (int maximumLength) const override
    {
        return juce::String (info.name).substring (0, maximumLength);
    }
    juce::String getLabel() const override { return {}; }

    juce::String getText (float hostValue, int maximumLength) const override
    {
        const auto text = instance.textOf (info.id, plainValueOf (hostValue));
        const auto shown = text ? juce::String (*text) : juce::String (plainValueOf (hostValue));
        return maximumLength > 0 ? shown.substring (0, maximumLength) : shown;
    }

    // A text the plug-in cannot read leaves the value as it is.
    float getValueForText (const juce::String& text) const override
    {
        const auto plain = instance.valueOf (info.id, text.toStdString());
        return plain ? hostValueOf (*plain) : getValue();
    }

    int getNumSteps() const override
    {
        // Both ends count, so a range of 0 to 3 has four steps.
        return isStepped() ? (int) std::lround (info.max_value - info.min_value) + 1
                           : juce::AudioProcessor::getDefaultNumParameterSteps();
    }
    bool isDiscrete() const override { return isStepped(); }
    bool isBoolean() const override { return isBypass(); }
    bool isAutomatable() const override { return (info.flags & CLAP_PARAM_IS_AUTOMATABLE) != 0; }
    juce::String getParameterID() const override { return juce::String (info.id); }

private:
    bool isStepped() const { return (info.flags & CLAP_PARAM_IS_STEPPED) != 0; }

    const clapHost::Instance& instance;
    const clap_param_info info;
    std::atomic<float> value;
    std::atomic<bool> changed{false};
};

// The module member is initialised before the instance that is built from it and destroyed after
// it, which rests on their order in the class.
ClapPluginInstance::ClapPluginInstance (std::shared_ptr<const clapHost::Module> sharedModule,
                                        const juce::File& moduleFile, double rate, int largestBlock)
    : AudioPluginInstance (BusesProperties()
                               .withInput ("Input", juce::AudioChannelSet::stereo())
                               .withOutput ("Output", juce::AudioChannelSet::stereo())),
      module (std::move (sharedModule)), file (moduleFile), instance (*module, rate, (uint32_t) largestBlock)
{
    active = instance.ready();
    if (!active)
        return;
    for (const auto& info : instance.parameterInfos())
    {
        // The raw pointers stay valid after the move, since JUCE's parameter list takes over the
        // same object. Should several parameters carry the bypass flag, the last one counts.
        auto parameter = std::make_unique<Parameter> (instance, info);
        parameter->refresh();
        parameters.push_back (parameter.get());
        if (parameter->isBypass())
            bypass = parameter.get();
        addHostedParameter (std::move (parameter));
    }
    // takeChange gives at most one event per parameter and block, so processBlock never adds more
    // than this.
    events.reserve (parameters.size());
    setRateAndBufferSizeDetails (rate, largestBlock);
}

juce::AudioProcessorParameter* ClapPluginInstance::getBypassParameter() const
{
    return bypass;
}

juce::MemoryBlock ClapPluginInstance::savedState() const
{
    const auto bytes = instance.savedState();
    return bytes ? juce::MemoryBlock (bytes->data(), bytes->size()) : juce::MemoryBlock();
}

bool ClapPluginInstance::loadState (const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*> (data);
    if (!instance.loadState (std::vector<char> (bytes, bytes + size)))
        return false;
    // Without this the parameters would show the old values, and a change set before the load
    // would go out over the loaded state.
    refreshParameters();
    return true;
}

void ClapPluginInstance::refreshParameters()
{
    for (auto* parameter : parameters)
        parameter->refresh();
}

void ClapPluginInstance::fillInPluginDescription (juce::PluginDescription& description) const
{
    const auto& descriptor = *plugin().desc;
    description.name = description.descriptiveName = descriptor.name;
    description.pluginFormatName = "CLAP";
    description.category = "Fx";
    description.manufacturerName = descriptor.vendor;
    description.version = descriptor.version;
    description.fileOrIdentifier = file.getFullPathName();
    description.lastFileModTime = file.getLastModificationTime();
    description.uniqueId = description.deprecatedUid = juce::String (descriptor.id).hashCode();
    description.isInstrument = false;
    description.numInputChannels = getTotalNumInputChannels();
    description.numOutputChannels = getTotalNumOutputChannels();
}

// CLAP takes a new layout and rate only between a deactivation and the next activation.
void ClapPluginInstance::prepareToPlay (double rate, int largestBlock)
{
    const auto frames = (uint32_t) juce::jmax (1, largestBlock);
    const auto layout = instance.layoutWith ((uint32_t) getMainBusNumInputChannels());
    // Without a layout for the bus's channel count, the plug-in is reactivated in the one it has.
    // If the call made here fails, active is false and processBlock gives silence.
    active = layout ? instance.selectLayout (*layout, rate, frames) : instance.reactivate (rate, frames);
    setRateAndBufferSizeDetails (rate, largestBlock);
}

bool ClapPluginInstance::isBusesLayoutSupported (const BusesLayout& layout) const
{
    const auto channels = layout.getMainInputChannels();
    // Input and output must match because processBlock passes one channel count and works in
    // place.
    return layout.getMainOutputChannels() == channels &&
           instance.layoutWith ((uint32_t) channels).has_value();
}

void ClapPluginInstance::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // JUCE's buffers are processed in place, as hosts commonly do; the plug-in takes mono or stereo.
    std::array<float*, 2> audio{};
    const auto channels = juce::jmin (buffer.getNumChannels(), getMainBusNumInputChannels());
    // The array holds two pointers, so more channels cannot be handed on. Changes set meanwhile
    // stay pending, as takeChange is not reached.
    if (!active || channels > (int) audio.size())
    {
        buffer.clear();
        return;
    }
    events.clear();
    for (auto* parameter : parameters)
        if (const auto plain = parameter->takeChange())
            events.add (0, parameter->id(), *plain);

    for (int channel = 0; channel < channels; ++channel)
        audio[(size_t) channel] = buffer.getWritePointer (channel);
    if (instance.process (audio.data(), audio.data(), (uint32_t) channels, (uint32_t) buffer.getNumSamples(),
                          events) == CLAP_PROCESS_ERROR)
        buffer.clear();
}

double ClapPluginInstance::getTailLengthSeconds() const
{
    const auto* tail = instance.pluginExtension<clap_plugin_tail> (CLAP_EXT_TAIL);
    // The tail comes in samples: 24000 at a rate of 48000 is 0.5 seconds.
    return tail != nullptr && getSampleRate() > 0.0 ? tail->get (&plugin()) / getSampleRate() : 0.0;
}

LoadedPlugin loadClap (const juce::File& file, double sampleRate, int blockSize)
{
    if (!file.existsAsFile())
        return {nullptr, "no CLAP plug-in at " + file.getFullPathName()};
    const auto module = clapHost::Module::shared (file.getFullPathName().toStdString());
    // A module that failed to load still comes back as an object, with the reason in error.
    if (!module->error.empty())
        return {nullptr, juce::String (module->error)};
    auto plugin = std::make_unique<ClapPluginInstance> (module, file, sampleRate, blockSize);
    if (!plugin->ready())
        return {nullptr,
                "the CLAP plug-in at " + file.getFullPathName() + " could not be created and activated"};
    return {std::move (plugin), {}};
}
} // namespace hosting
