// libFuzzer target: arbitrary bytes handed to setStateInformation as a project's saved state. Checks,
// for every input: no crash (and, in the instrumented build, no memory error or undefined behaviour);
// afterwards the slot index is 0..2 and every parameter finite and within its range; a block the
// reader refuses changes nothing at all; an accepted one saves a block that restores to itself.
#include "processor/ParameterTable.h"
#include "processor/PersistedState.h"
#include "processor/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
void check (bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf (stderr, "state fuzzer: %s\n", what);
        std::abort();
    }
}

juce::MemoryBlock saved (PluginProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

PluginProcessor& processor()
{
    // One processor for the whole run, as one plug-in instance lives through many project loads. Both
    // stay until the process ends: destroyed at exit, they would run after JUCE's own statics are gone.
    static const auto* initialiser = new juce::ScopedJuceInitialiser_GUI();
    static auto* instance = new PluginProcessor();
    juce::ignoreUnused (initialiser);
    return *instance;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& plugin = processor();
    const auto before = saved (plugin);
    plugin.parametersChanged = false;

    const auto sizeInBytes = (int) std::min<size_t> (size, (size_t) std::numeric_limits<int>::max());
    plugin.setStateInformation (data, sizeInBytes);

    check (plugin.currentMemorySlot >= 0 && plugin.currentMemorySlot <= 2, "slot index outside 0..2");
    for (const auto* definition : parameterTable::all)
    {
        const auto value = plugin.parameters.getRawParameterValue (definition->id)->load();
        check (std::isfinite (value) && value >= definition->minimum && value <= definition->maximum,
               "parameter outside its range");
    }

    const auto document = PersistedState::readDocument (data, sizeInBytes);
    const auto accepted = document != nullptr && document->hasTagName ("Parameters");
    const auto after = saved (plugin);

    if (!accepted)
    {
        check (after == before, "a refused block changed the state");
        check (!plugin.parametersChanged, "a refused block announced new parameters");
        return 0;
    }

    check (plugin.parametersChanged, "an accepted block did not announce its parameters");
    plugin.setStateInformation (after.getData(), (int) after.getSize());
    check (saved (plugin) == after, "a saved block does not restore to itself");
    return 0;
}
