// The one-pass engine for CPUs with AVX2 and FMA (this file alone is compiled for them).
#include "EngineOnePass.h"

namespace kernels
{
unsigned engineAvx2 (BranchStage& branches, BandStage& bandFilters, const GainCurve& curve,
                     EngineCurve& engineCurve, BandEnvelope* envelopes, float* const* channels,
                     int numChannels, int numSamples)
{
    return runInOnePass<EngineParts<8, avx2::LiveSplit, avx2::Followers, false>> (
        branches, bandFilters, curve, engineCurve, envelopes, channels, numChannels, numSamples);
}
} // namespace kernels
