// The straightforward split kernel: each section run over the block in turn, exactly as the framework's
// IIRFilter runs it; it runs on every CPU.
#include "Kernels.h"

#include <algorithm>

namespace kernels
{
namespace
{
// One section over a run of samples, exactly as the framework's IIRFilter computes it, memories of
// 1e-8 or less (or not a number) cleared at the end of the run.
void runSection (float* samples, int numSamples, float b0, float b1, float b2, float a1, float a2, float& v1,
                 float& v2)
{
    auto lv1 = v1, lv2 = v2;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto in = samples[i];
        const auto out = b0 * in + lv1;
        samples[i] = out;
        lv1 = b1 * in - a1 * out + lv2;
        lv2 = b2 * in - a2 * out;
    }

    storeMemories (&v1, &v2, &lv1, &lv2, 1);
}

template <typename Stage> void runSections (Stage& stage, int lane, float* samples, int numSamples)
{
    for (int s = 0; s < Stage::sections; ++s)
        runSection (samples, numSamples, stage.b0[s][lane], stage.b1[s][lane], stage.b2[s][lane],
                    stage.a1[s][lane], stage.a2[s][lane], stage.v1[s][lane], stage.v2[s][lane]);
}
} // namespace

void storeMemories (float* v1, float* v2, const float* m1, const float* m2, int usedLanes)
{
    for (int lane = 0; lane < usedLanes; ++lane)
    {
        v1[lane] = (m1[lane] < -1.0e-8f || m1[lane] > 1.0e-8f) ? m1[lane] : 0.0f;
        v2[lane] = (m2[lane] < -1.0e-8f || m2[lane] > 1.0e-8f) ? m2[lane] : 0.0f;
    }
}

void splitStraightforward (BranchStage& branches, BandStage& bandFilters, const float* const* inputs,
                           int numChannels, float* const* bands, int numSamples)
{
    for (int channel = 0; channel < numChannels; ++channel)
    {
        for (int branch = 0; branch < 2; ++branch)
        {
            // Each branch into its lower band, copied into the upper one, then both split.
            auto* lowerBand = bands[channel * numBands + branch * 2];
            auto* upperBand = bands[channel * numBands + branch * 2 + 1];
            std::copy (inputs[channel], inputs[channel] + numSamples, lowerBand);
            runSections (branches, channel * 2 + branch, lowerBand, numSamples);
            std::copy (lowerBand, lowerBand + numSamples, upperBand);
            runSections (bandFilters, channel * numBands + branch * 2, lowerBand, numSamples);
            runSections (bandFilters, channel * numBands + branch * 2 + 1, upperBand, numSamples);
        }
    }
}

} // namespace kernels
