// The band split on aarch64 with NEON. Per sample, one vector runs a section for all four branch streams,
// two more for the eight band streams. The float operations are those of the straightforward kernel, in
// the same order and unfused (the build turns contraction off), so the bands come out bit for bit the
// same.
#include "Kernels.h"
#include "NeonTranspose.h"

namespace kernels
{
namespace
{
// A stage's coefficients and memories in registers for the length of a block, four lanes a vector.
template <typename Stage> struct LiveStage
{
    static constexpr int vectors = Stage::lanes / 4;
    using Lanes = float32x4_t[static_cast<unsigned> (vectors)];

    explicit LiveStage (const Stage& stage)
    {
        for (int s = 0; s < Stage::sections; ++s)
            for (int v = 0; v < vectors; ++v)
            {
                b0[s][v] = vld1q_f32 (stage.b0[s] + 4 * v);
                b1[s][v] = vld1q_f32 (stage.b1[s] + 4 * v);
                b2[s][v] = vld1q_f32 (stage.b2[s] + 4 * v);
                a1[s][v] = vld1q_f32 (stage.a1[s] + 4 * v);
                a2[s][v] = vld1q_f32 (stage.a2[s] + 4 * v);
                v1[s][v] = vld1q_f32 (stage.v1[s] + 4 * v);
                v2[s][v] = vld1q_f32 (stage.v2[s] + 4 * v);
            }
    }

    void run (Lanes& samples)
    {
        for (int s = 0; s < Stage::sections; ++s)
            for (int v = 0; v < vectors; ++v)
            {
                const auto in = samples[v];
                const auto out = vaddq_f32 (vmulq_f32 (b0[s][v], in), v1[s][v]);
                v1[s][v] =
                    vaddq_f32 (vsubq_f32 (vmulq_f32 (b1[s][v], in), vmulq_f32 (a1[s][v], out)), v2[s][v]);
                v2[s][v] = vsubq_f32 (vmulq_f32 (b2[s][v], in), vmulq_f32 (a2[s][v], out));
                samples[v] = out;
            }
    }

    // Back into the stage, with the framework's clearing of tiny or invalid memories, for the lanes in use.
    void storeInto (Stage& stage, int usedLanes) const
    {
        for (int s = 0; s < Stage::sections; ++s)
        {
            float m1[Stage::lanes], m2[Stage::lanes];
            for (int v = 0; v < vectors; ++v)
            {
                vst1q_f32 (m1 + 4 * v, v1[s][v]);
                vst1q_f32 (m2 + 4 * v, v2[s][v]);
            }
            storeMemories (stage.v1[s], stage.v2[s], m1, m2, usedLanes);
        }
    }

    Lanes b0[Stage::sections], b1[Stage::sections], b2[Stage::sections];
    Lanes a1[Stage::sections], a2[Stage::sections];
    Lanes v1[Stage::sections], v2[Stage::sections];
};
} // namespace

void splitNeon (BranchStage& branches, BandStage& bandFilters, const float* const* inputs, int numChannels,
                float* const* bands, int numSamples)
{
    LiveStage<BranchStage> branch (branches);
    LiveStage<BandStage> band (bandFilters);

    const auto* left = inputs[0];
    const auto* right = numChannels > 1 ? inputs[1] : nullptr;
    const auto usedBandLanes = numChannels * numBands;

    // One sample: lanes left lower, left upper, right lower, right upper, then each branch output feeds
    // its two bands (a vector by channel, lanes by band). A mono block runs silence on the right lanes,
    // whose memories are then left as they were.
    const auto step = [&] (int i, float32x4_t (&byChannel)[2])
    {
        const auto r = right != nullptr ? right[i] : 0.0f;
        float32x4_t split[1] = {vcombine_f32 (vdup_n_f32 (left[i]), vdup_n_f32 (r))};
        branch.run (split);
        byChannel[0] = vzip1q_f32 (split[0], split[0]);
        byChannel[1] = vzip2q_f32 (split[0], split[0]);
        band.run (byChannel);
    };

    // Four samples at a time, turned from sample-by-lane into lane-by-sample for the band buffers.
    int i = 0;
    for (; i + 4 <= numSamples; i += 4)
    {
        float32x4_t rows[2][4];
        for (int k = 0; k < 4; ++k)
        {
            float32x4_t byChannel[2];
            step (i + k, byChannel);
            rows[0][k] = byChannel[0];
            rows[1][k] = byChannel[1];
        }

        for (int channel = 0; channel < numChannels; ++channel)
        {
            transpose (rows[channel]);
            for (int b = 0; b < numBands; ++b)
                vst1q_f32 (bands[channel * numBands + b] + i, rows[channel][b]);
        }
    }

    for (; i < numSamples; ++i)
    {
        float32x4_t byChannel[2];
        step (i, byChannel);
        float samples[BandStage::lanes];
        vst1q_f32 (samples, byChannel[0]);
        vst1q_f32 (samples + 4, byChannel[1]);
        for (int lane = 0; lane < usedBandLanes; ++lane)
            bands[lane][i] = samples[lane];
    }

    branch.storeInto (branches, numChannels * 2);
    band.storeInto (bandFilters, usedBandLanes);
}
} // namespace kernels
