#pragma once

// One LV2 instance of the plug-in: a PluginProcessor driven through LV2's ports and state. The UI reaches
// it through the host's instance-access feature.
#include "Lv2Ports.h"
#include "processor/PluginProcessor.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <atomic>
#include <memory>

class Lv2Plugin
{
public:
    Lv2Plugin (double sampleRate, const LV2_Feature* const* features);

    void connectPort (uint32_t port, void* data) noexcept;
    void activate();
    void run (uint32_t numFrames) noexcept;

    LV2_State_Status save (LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    PluginProcessor& getProcessor() noexcept { return *processor; }
    juce::RangedAudioParameter& getParameter (size_t parameterPort) const noexcept
    {
        return *parameters[parameterPort];
    }

    // The value a control port held when the DSP last looked (NaN before the first block): the UI takes
    // these as the host's values until the host reports others.
    float lastPortValue (size_t parameterPort) const noexcept
    {
        return seenPortValues[parameterPort].load (std::memory_order_relaxed);
    }

private:
    void applyChangedPorts() noexcept;
    void setPlainValue (size_t parameterPort, float value) noexcept;
    void processFrames (uint32_t from, uint32_t to) noexcept;
    void applyMessage (const LV2_Atom_Object& message) noexcept;
    void reportValues() noexcept;
    void reportPort (size_t parameterPort, float value) noexcept;
    void reportProperty (size_t parameterPort, float value) noexcept;
    void takePortsAsSeen() noexcept;

    // The framework's message manager (its timers and message queue), which the processor's parameter tree
    // needs; it opens no display. Only the UI does.
    juce::ScopedJuceInitialiser_GUI framework;
    std::unique_ptr<PluginProcessor> processor;
    // Each control port's parameter and the framework's atomic raw value the engine reads it through.
    std::array<juce::RangedAudioParameter*, lv2ports::parameterPorts.size()> parameters{};
    std::array<std::atomic<float>*, lv2ports::parameterPorts.size()> rawValues{};
    double sampleRate;
    int preparedBlockSize;

    std::array<const float*, lv2ports::numAudioChannels> inputs{};
    std::array<float*, lv2ports::numAudioChannels> outputs{};
    std::array<const float*, lv2ports::parameterPorts.size()> parameterPortData{};
    const float* enabledPort = nullptr;
    const LV2_Atom_Sequence* controlPort = nullptr;
    LV2_Atom_Sequence* notifyPort = nullptr;

    // A restored state stands until the host moves a port: a restore takes the ports' values as seen
    // (a session of 1.0.2 has no port values, so its ports hold their defaults). A port not yet connected
    // then is taken as seen when the first block meets it.
    std::array<std::atomic<float>, lv2ports::parameterPorts.size()> seenPortValues;
    std::array<std::atomic<bool>, lv2ports::parameterPorts.size()> takeAsSeen{};

    juce::AudioBuffer<float> block;
    juce::MidiBuffer noMidi;

    LV2_URID_Map* uridMap = nullptr;
    LV2_URID stateKey = 0, atomString = 0;

    // What the notify port last told the host of each property (NaN: nothing yet, or the host asked for
    // all of them with a patch:Get), and which settings a restore or a message set apart from their ports.
    std::array<float, lv2ports::parameterPorts.size()> reportedValues;
    std::array<bool, lv2ports::parameterPorts.size()> portsToReport{};
    std::atomic<bool> stateRestored{false};
    LV2_Atom_Forge forge{};
    struct
    {
        LV2_URID atomFloat, atomDouble, atomInt, atomLong, atomBool, atomUrid, patchSet, patchGet,
            patchProperty, patchValue, finalize, finalizedPort, finalizedValue;
        std::array<LV2_URID, lv2ports::parameterPorts.size()> properties;
    } urids{};
};
