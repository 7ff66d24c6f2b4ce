// The one-pass engine for CPUs with AVX2 and FMA (this file alone is compiled for them).
#include "EngineOnePass.h"

namespace kernels
{
void engineAvx2 (BranchStage& branches, BandStage& bandFilters, const GainCurve& curve,
                 BandEnvelope* envelopes, float* const* channels, int numChannels, int numSamples)
{
    runInOnePass<8> (branches, bandFilters, curve, envelopes, channels, numChannels, numSamples);
}
} // namespace kernels
