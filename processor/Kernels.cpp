#include "Kernels.h"
#include "CpuFeatures.h"

namespace kernels
{
SplitKernel fastestSplit()
{
    return cpuHasAvx2AndFma() ? &splitAvx2 : &splitStraightforward;
}

DynamicsKernel fastestDynamics()
{
    return cpuHasAvx2AndFma() ? &dynamicsAvx2 : &dynamicsStraightforward;
}
} // namespace kernels
