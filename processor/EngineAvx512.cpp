// The one-pass engine for CPUs with AVX-512 (this file alone is compiled for it): the gain curve runs on
// two samples at once, with the same rounding in every lane as on AVX2.
#include "EngineOnePass.h"

namespace kernels
{
void engineAvx512 (BranchStage& branches, BandStage& bandFilters, const GainCurve& curve,
                   BandEnvelope* envelopes, float* const* channels, int numChannels, int numSamples)
{
    runInOnePass<16> (branches, bandFilters, curve, envelopes, channels, numChannels, numSamples);
}
} // namespace kernels
