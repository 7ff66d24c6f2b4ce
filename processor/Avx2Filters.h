#pragma once

// For the AVX2 kernels only: second-order sections run on every lane of a stage at once, with the
// stage's coefficients and memories held in registers for a block. The operations are those of the
// straightforward kernel, in the same order and without fused multiply-adds (the files that include this
// are compiled without contracting them), so the streams come out bit for bit the same.
#include "Kernels.h"

#include <immintrin.h>

namespace kernels::avx2
{
// Internal to each file that includes this: those are compiled for different instruction sets, and the
// linker must not pick one file's copy of a function for another.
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

// One sample of the tree: the left and right samples through the four branch streams (left lower, left
// upper, right lower, right upper), each branch's output then through its two bands (lanes by channel,
// then band). A mono block runs silence on the right lanes.
struct LiveSplit
{
    LiveSplit (const BranchStage& branches, const BandStage& bands) : branch (branches), band (bands) {}

    __m256 run (float left, float right)
    {
        const auto split = branch.run (_mm_setr_ps (left, left, right, right));
        const auto leftBranches = _mm_shuffle_ps (split, split, _MM_SHUFFLE (1, 1, 0, 0));
        const auto rightBranches = _mm_shuffle_ps (split, split, _MM_SHUFFLE (3, 3, 2, 2));
        return band.run (_mm256_set_m128 (rightBranches, leftBranches));
    }

    // The memories of the lanes in use back into the stages; those of a mono block's right lanes stay.
    void storeInto (BranchStage& branches, BandStage& bands, int numChannels) const
    {
        branch.storeInto (branches, numChannels * 2);
        band.storeInto (bands, numChannels * numBands);
    }

    LiveStage<BranchStage> branch;
    LiveStage<BandStage> band;
};
} // namespace
} // namespace kernels::avx2
