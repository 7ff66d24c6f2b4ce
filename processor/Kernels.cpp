/*
 * Picks kernels at run time by what the CPU can execute, as plain function pointers; the build's
 * architecture decides which candidates are compiled in at all.
 */
#include "Kernels.h"
#include "CpuFeatures.h"

namespace kernels
{
// The AVX2 kernels are built for x86-64 alone, the NEON ones for aarch64 alone.
SplitKernel fastestSplit()
{
#if defined(__x86_64__)
    if (cpuHasAvx2AndFma())
        return &splitAvx2;
#elif defined(__aarch64__)
    return &splitNeon;
#endif
    return &splitStraightforward;
}

DynamicsKernel fastestDynamics()
{
#if defined(__x86_64__)
    if (cpuHasAvx2AndFma())
        return &dynamicsAvx2;
#elif defined(__aarch64__)
    return &dynamicsNeon;
#endif
    return &dynamicsStraightforward;
}

EngineKernel fastestEngine()
{
#if defined(__x86_64__)
    // Tested before AVX2, since a CPU with both would otherwise stop at the narrower engine.
    if (cpuHasAvx512())
        return &engineAvx512;
    if (cpuHasAvx2AndFma())
        return &engineAvx2;
#endif
    return nullptr;
}

KernelSets kernelSetsOfThisCpu()
{
    KernelSets all;
    // Appends without a bounds check: with AVX-512 and AVX2 both present, 1 + 2 + 1 sets fill the
    // capacity of 4 exactly, so another set needs a larger capacity.
    const auto add = [&all] (KernelSet set) { all.sets[all.count++] = set; };
#if defined(__x86_64__)
    if (cpuHasAvx512())
        add ({"AVX-512 one pass", &engineAvx512, &splitAvx2, &dynamicsAvx2});
    if (cpuHasAvx2AndFma())
    {
        add ({"AVX2 one pass", &engineAvx2, &splitAvx2, &dynamicsAvx2});
        add ({"AVX2 passes", nullptr, &splitAvx2, &dynamicsAvx2});
    }
#elif defined(__aarch64__)
    add ({"NEON passes", nullptr, &splitNeon, &dynamicsNeon});
#endif
    // Added unconditionally, so the list is never empty.
    add ({"straightforward", nullptr, &splitStraightforward, &dynamicsStraightforward});
    return all;
}
} // namespace kernels
