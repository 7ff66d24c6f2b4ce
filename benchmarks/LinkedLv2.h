#pragma once

// This build's LV2 DSP, linked into the peer benchmark with a way of running the engine chosen by name.
// It lives in a shared library of its own, which keeps its copy of the framework to itself (the benchmark
// links the hosting one): these C functions are all it exports.
#include <cstdint>

extern "C"
{
    // The ways this CPU runs the engine, fastest first.
    int corvalisLinkedKernelCount();
    const char* corvalisLinkedKernelName (int kernel);

    // An instance at the rate, its four control ports connected (Effect at effectDb, the rest at their
    // defaults) and activated.
    void* corvalisLinkedCreate (int kernel, double sampleRate, float effectDb);
    // Activates it again, as a host does before playing from the start.
    void corvalisLinkedActivate (void* instance);
    // A block in place, as an LV2 host runs it: the audio ports connected to the buffers, then run().
    void corvalisLinkedRun (void* instance, float* left, float* right, uint32_t numFrames);
    void corvalisLinkedDestroy (void* instance);
}
