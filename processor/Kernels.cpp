#include "Kernels.h"
#include "CpuFeatures.h"

namespace kernels
{
// The AVX2 kernels are built for x86-64 alone.
SplitKernel fastestSplit()
{
#if defined(__x86_64__)
    if (cpuHasAvx2AndFma())
        return &splitAvx2;
#endif
    return &splitStraightforward;
}

DynamicsKernel fastestDynamics()
{
#if defined(__x86_64__)
    if (cpuHasAvx2AndFma())
        return &dynamicsAvx2;
#endif
    return &dynamicsStraightforward;
}
} // namespace kernels
