// The one-pass engine for CPUs with AVX-512 (this file alone is compiled for it): the tree pipelined in one
// vector, the followers in one, the gain curve on two samples at once with the same rounding in every lane
// as on AVX2, and each group's gains beside the next group's split.
#include "Avx512Kernels.h"
#include "EngineOnePass.h"

namespace kernels
{
unsigned engineAvx512 (BranchStage& branches, BandStage& bandFilters, const GainCurve& curve,
                       EngineCurve& engineCurve, BandEnvelope* envelopes, float* const* channels,
                       int numChannels, int numSamples)
{
    return runInOnePass<EngineParts<16, avx512::PipelinedSplit, avx512::Followers, true>> (
        branches, bandFilters, curve, engineCurve, envelopes, channels, numChannels, numSamples);
}
} // namespace kernels
