#pragma once

// For the AVX2 and AVX-512 kernels only: second-order sections run on every lane of a stage at once, with
// the stage's memories held in registers for a block. The operations are those of the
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
    static __m128 add (__m128 a, __m128 b) { return _mm_add_ps (a, b); }
    static __m128 sub (__m128 a, __m128 b) { return _mm_sub_ps (a, b); }
    static __m128 mul (__m128 a, __m128 b) { return _mm_mul_ps (a, b); }
    static __m128 set (float value) { return _mm_set1_ps (value); }
    static __m128 outside (__m128 v, __m128 low, __m128 high)
    {
        return _mm_or_ps (_mm_cmplt_ps (v, low), _mm_cmpgt_ps (v, high));
    }
    static __m128 zeroUnless (__m128 where, __m128 v) { return _mm_and_ps (where, v); }
    static void storeFirst (float* p, int count, __m128 v)
    {
        _mm_maskstore_ps (p, _mm_cmpgt_epi32 (_mm_set1_epi32 (count), _mm_setr_epi32 (0, 1, 2, 3)), v);
    }
};

template <> struct Ops<8>
{
    using Vector = __m256;
    static __m256 load (const float* p) { return _mm256_load_ps (p); }
    static __m256 add (__m256 a, __m256 b) { return _mm256_add_ps (a, b); }
    static __m256 sub (__m256 a, __m256 b) { return _mm256_sub_ps (a, b); }
    static __m256 mul (__m256 a, __m256 b) { return _mm256_mul_ps (a, b); }
    static __m256 set (float value) { return _mm256_set1_ps (value); }
    static __m256 outside (__m256 v, __m256 low, __m256 high)
    {
        return _mm256_or_ps (_mm256_cmp_ps (v, low, _CMP_LT_OQ), _mm256_cmp_ps (v, high, _CMP_GT_OQ));
    }
    static __m256 zeroUnless (__m256 where, __m256 v) { return _mm256_and_ps (where, v); }
    static void storeFirst (float* p, int count, __m256 v)
    {
        _mm256_maskstore_ps (
            p, _mm256_cmpgt_epi32 (_mm256_set1_epi32 (count), _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7)), v);
    }
};

// A stage's sections, run on all its lanes at once for the length of a block: the memories in registers,
// the coefficients read where the stage keeps them (copying them in would cost a short block more than it
// saves).
template <typename Stage> struct LiveStage
{
    using O = Ops<Stage::lanes>;
    using Vector = typename O::Vector;

    explicit LiveStage (const Stage& stage) : coefficients (stage)
    {
        for (int s = 0; s < Stage::sections; ++s)
        {
            v1[s] = O::load (stage.v1[s]);
            v2[s] = O::load (stage.v2[s]);
        }
    }

    Vector run (Vector in)
    {
        const auto& c = coefficients;
        for (int s = 0; s < Stage::sections; ++s)
        {
            const auto out = O::add (O::mul (O::load (c.b0[s]), in), v1[s]);
            v1[s] = O::add (O::sub (O::mul (O::load (c.b1[s]), in), O::mul (O::load (c.a1[s]), out)), v2[s]);
            v2[s] = O::sub (O::mul (O::load (c.b2[s]), in), O::mul (O::load (c.a2[s]), out));
            in = out;
        }
        return in;
    }

    // Back into the stage for the lanes in use, with the framework's clearing of memories of 1e-8 or less
    // (or not a number), as storeMemories does it.
    void storeInto (Stage& stage, int usedLanes) const
    {
        const auto tiny = O::set (1.0e-8f), minusTiny = O::set (-1.0e-8f);
        const auto cleared = [&] (Vector v) { return O::zeroUnless (O::outside (v, minusTiny, tiny), v); };
        for (int s = 0; s < Stage::sections; ++s)
        {
            O::storeFirst (stage.v1[s], usedLanes, cleared (v1[s]));
            O::storeFirst (stage.v2[s], usedLanes, cleared (v2[s]));
        }
    }

    const Stage& coefficients;
    Vector v1[Stage::sections], v2[Stage::sections];
};

// The tree on a block, a sample at a time: the left and right samples through the four branch streams
// (left lower, left upper, right lower, right upper), each branch's output then through its two bands
// (lanes by channel, then band). A mono block (no right channel) runs silence on the right lanes.
struct LiveSplit
{
    LiveSplit (const BranchStage& branches, const BandStage& bands, const float* leftChannel,
               const float* rightChannel, int /* numSamples: read a sample at a time */)
        : branch (branches), band (bands), left (leftChannel), right (rightChannel)
    {
    }

    // The eight bands of sample i.
    __m256 bandsOf (int i)
    {
        const auto l = left[i], r = right != nullptr ? right[i] : 0.0f;
        const auto split = branch.run (_mm_setr_ps (l, l, r, r));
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
    const float* left;
    const float* right;
};
} // namespace
} // namespace kernels::avx2
