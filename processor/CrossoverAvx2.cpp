// The band split for CPUs with AVX2 (this file alone is compiled for AVX2). Per sample, one vector runs a
// section for all four branch streams, another for all eight band streams. The float operations are
// those of the straightforward kernel, in the same order and without fused multiply-adds, so the bands
// come out bit for bit the same.
#include "Avx2Transpose.h"
#include "Kernels.h"

#include <immintrin.h>

namespace kernels
{
namespace
{
// Vector operations by width in floats (templates keyed on the vector types lose their alignment).
template <int width> struct Ops;

template <> struct Ops<4>
{
    using Vector = __m128;
    static __m128 load (const float* p) { return _mm_load_ps (p); }
    static void store (float* p, __m128 v) { _mm_store_ps (p, v); }
    static __m128 add (__m128 a, __m128 b) { return _mm_add_ps (a, b); }
    static __m128 sub (__m128 a, __m128 b) { return _mm_sub_ps (a, b); }
    static __m128 mul (__m128 a, __m128 b) { return _mm_mul_ps (a, b); }
};

template <> struct Ops<8>
{
    using Vector = __m256;
    static __m256 load (const float* p) { return _mm256_load_ps (p); }
    static void store (float* p, __m256 v) { _mm256_store_ps (p, v); }
    static __m256 add (__m256 a, __m256 b) { return _mm256_add_ps (a, b); }
    static __m256 sub (__m256 a, __m256 b) { return _mm256_sub_ps (a, b); }
    static __m256 mul (__m256 a, __m256 b) { return _mm256_mul_ps (a, b); }
};

// A stage's coefficients and memories in registers for the length of a block.
template <typename Stage> struct LiveStage
{
    using O = Ops<Stage::lanes>;
    using Vector = typename O::Vector;

    explicit LiveStage (const Stage& stage)
    {
        for (int s = 0; s < Stage::sections; ++s)
        {
            b0[s] = O::load (stage.b0[s]);
            b1[s] = O::load (stage.b1[s]);
            b2[s] = O::load (stage.b2[s]);
            a1[s] = O::load (stage.a1[s]);
            a2[s] = O::load (stage.a2[s]);
            v1[s] = O::load (stage.v1[s]);
            v2[s] = O::load (stage.v2[s]);
        }
    }

    Vector run (Vector in)
    {
        for (int s = 0; s < Stage::sections; ++s)
        {
            const auto out = O::add (O::mul (b0[s], in), v1[s]);
            v1[s] = O::add (O::sub (O::mul (b1[s], in), O::mul (a1[s], out)), v2[s]);
            v2[s] = O::sub (O::mul (b2[s], in), O::mul (a2[s], out));
            in = out;
        }
        return in;
    }

    // Back into the stage, with the framework's clearing of tiny or invalid memories, for the lanes in use.
    void storeInto (Stage& stage, int usedLanes) const
    {
        for (int s = 0; s < Stage::sections; ++s)
        {
            alignas (32) float m1[Stage::lanes], m2[Stage::lanes];
            O::store (m1, v1[s]);
            O::store (m2, v2[s]);
            storeMemories (stage.v1[s], stage.v2[s], m1, m2, usedLanes);
        }
    }

    Vector b0[Stage::sections], b1[Stage::sections], b2[Stage::sections];
    Vector a1[Stage::sections], a2[Stage::sections];
    Vector v1[Stage::sections], v2[Stage::sections];
};
} // namespace

void splitAvx2 (BranchStage& branches, BandStage& bandFilters, const float* const* inputs, int numChannels,
                float* const* bands, int numSamples)
{
    LiveStage<BranchStage> branch (branches);
    LiveStage<BandStage> band (bandFilters);

    const auto* left = inputs[0];
    const auto* right = numChannels > 1 ? inputs[1] : nullptr;
    const auto usedBandLanes = numChannels * numBands;

    // One sample: lanes left lower, left upper, right lower, right upper, then each branch output feeds
    // its two bands (lanes by channel, then band). A mono block runs silence on the right lanes, whose
    // memories are then left as they were.
    const auto step = [&] (int i)
    {
        const auto l = left[i];
        const auto r = right != nullptr ? right[i] : 0.0f;
        const auto split = branch.run (_mm_setr_ps (l, l, r, r));
        const auto leftBranches = _mm_shuffle_ps (split, split, _MM_SHUFFLE (1, 1, 0, 0));
        const auto rightBranches = _mm_shuffle_ps (split, split, _MM_SHUFFLE (3, 3, 2, 2));
        return band.run (_mm256_set_m128 (rightBranches, leftBranches));
    };

    // Eight samples at a time, turned from sample-by-lane into lane-by-sample for the band buffers.
    alignas (32) float unused[8];
    int i = 0;
    for (; i + 8 <= numSamples; i += 8)
    {
        __m256 rows[8];
        for (int k = 0; k < 8; ++k)
            rows[k] = step (i + k);

        transpose (rows);
        for (int lane = 0; lane < BandStage::lanes; ++lane)
            _mm256_storeu_ps (lane < usedBandLanes ? bands[lane] + i : unused, rows[lane]);
    }

    for (; i < numSamples; ++i)
    {
        alignas (32) float samples[BandStage::lanes];
        _mm256_store_ps (samples, step (i));
        for (int lane = 0; lane < usedBandLanes; ++lane)
            bands[lane][i] = samples[lane];
    }

    branch.storeInto (branches, numChannels * 2);
    band.storeInto (bandFilters, usedBandLanes);
}
} // namespace kernels
