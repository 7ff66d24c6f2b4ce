/*
 * Wraps the LV2 plug-in in C functions that pass it around as an opaque pointer. Creating an
 * instance picks a kernel by index, wires the control ports to floats stored beside the plug-in
 * and activates it; each run then wires the audio ports and processes one block. The caller owns
 * the instance and must destroy it once.
 */
#include "LinkedLv2.h"

#include "lv2/Lv2Plugin.h"

#include <array>

namespace
{
const kernels::KernelSets& kernelSets()
{
    // Built on the first call and kept, so references into it stay valid between calls.
    static const auto all = kernels::kernelSetsOfThisCpu();
    return all;
}

struct Linked
{
    Linked (int kernel, double sampleRate, float effectDb) : plugin (sampleRate, nullptr)
    {
        plugin.getProcessor().useKernels (kernelSets().sets[kernel]);
        for (size_t i = 0; i < controls.size(); ++i)
        {
            const auto* parameter = lv2ports::parameterPorts[i].parameter;
            // Effect is recognised by its table entry's address: with effectDb 6, its port reads 6
            // and the others their defaults.
            controls[i] = parameter == &parameterTable::effect ? effectDb : parameter->defaultValue;
            plugin.connectPort (lv2ports::parameterPorts[i].index, &controls[i]);
        }
        plugin.connectPort (lv2ports::enabled, &enabled);
    }

    Lv2Plugin plugin;
    // The ports point into this object, so it must not be copied or moved.
    std::array<float, lv2ports::parameterPorts.size()> controls{};
    float enabled = 1.0f;
};

Linked& linked (void* instance)
{
    return *static_cast<Linked*> (instance);
}
} // namespace

extern "C"
{
    [[gnu::visibility ("default")]] int corvalisLinkedKernelCount()
    {
        return kernelSets().count;
    }

    [[gnu::visibility ("default")]] const char* corvalisLinkedKernelName (int kernel)
    {
        // The index is unchecked: it must be from 0 to the count less one.
        return kernelSets().sets[kernel].name;
    }

    [[gnu::visibility ("default")]] void* corvalisLinkedCreate (int kernel, double sampleRate, float effectDb)
    {
        auto* instance = new Linked (kernel, sampleRate, effectDb);
        instance->plugin.activate();
        return instance;
    }

    [[gnu::visibility ("default")]] void corvalisLinkedActivate (void* instance)
    {
        linked (instance).plugin.activate();
    }

    [[gnu::visibility ("default")]] void corvalisLinkedRun (void* instance, float* left, float* right,
                                                            uint32_t numFrames)
    {
        auto& plugin = linked (instance).plugin;
        // Input and output share each buffer, so the block is overwritten.
        plugin.connectPort (lv2ports::audioInLeft, left);
        plugin.connectPort (lv2ports::audioInRight, right);
        plugin.connectPort (lv2ports::audioOutLeft, left);
        plugin.connectPort (lv2ports::audioOutRight, right);
        plugin.run (numFrames);
    }

    [[gnu::visibility ("default")]] void corvalisLinkedDestroy (void* instance)
    {
        delete &linked (instance);
    }
}
