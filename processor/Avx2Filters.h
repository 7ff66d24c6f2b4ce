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
    static __m128 magnitudeAbove (__m128 v, __m128 limit)
    {
        return _mm_cmpgt_ps (_mm_andnot_ps (_mm_set1_ps (-0.0f), v), limit);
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
    static __m256 magnitudeAbove (__m256 v, __m256 limit)
    {
        return _mm256_cmp_ps (_mm256_andnot_ps (_mm256_set1_ps (-0.0f), v), limit, _CMP_GT_OQ);
    }
    static __m256 zeroUnless (__m256 where, __m256 v) { return _mm256_and_ps (where, v); }
    static void storeFirst (float* p, int count, __m256 v)
    {
        _mm256_maskstore_ps (
            p, _mm256_cmpgt_epi32 (_mm256_set1_epi32 (count), _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7)), v);
    }
};

// One second-order section on every lane of a vector, advancing its memories: the straightforward kernel's
// operations in its order.
template <typename O>
inline typename O::Vector runSection (typename O::Vector in, const float* b0, const float* b1,
                                      const float* b2, const float* a1, const float* a2,
                                      typename O::Vector& v1, typename O::Vector& v2)
{
    const auto out = O::add (O::mul (O::load (b0), in), v1);
    v1 = O::add (O::sub (O::mul (O::load (b1), in), O::mul (O::load (a1), out)), v2);
    v2 = O::sub (O::mul (O::load (b2), in), O::mul (O::load (a2), out));
    return out;
}

// A memory as the framework's IIRFilter keeps it: 1e-8 or less in magnitude (or not a number) becomes 0,
// as storeMemories does it.
template <typename O> inline typename O::Vector cleared (typename O::Vector v)
{
    return O::zeroUnless (O::magnitudeAbove (v, O::set (1.0e-8f)), v);
}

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
            in = runSection<O> (in, c.b0[s], c.b1[s], c.b2[s], c.a1[s], c.a2[s], v1[s], v2[s]);
        return in;
    }

    // Back into the stage for the lanes in use, cleared.
    void storeInto (Stage& stage, int usedLanes) const
    {
        for (int s = 0; s < Stage::sections; ++s)
        {
            O::storeFirst (stage.v1[s], usedLanes, cleared<O> (v1[s]));
            O::storeFirst (stage.v2[s], usedLanes, cleared<O> (v2[s]));
        }
    }

    const Stage& coefficients;
    Vector v1[Stage::sections], v2[Stage::sections];
};

// The tree on a block, pipelined over two samples so that every lane of a vector works: per step, one
// vector runs the branches' first section for sample t (lanes 0-3) beside their third for sample t - 1
// (lanes 4-7), then the second section runs for sample t and the bands' two sections for sample t - 1.
// Streams are by lane as in the straightforward kernel (left lower, left upper, right lower, right upper
// branch; bands by channel, then band), each with the same operations in the same order, so the bands come
// out bit for bit the same. A mono block runs silence on the right lanes. The samples' bands are asked for
// in turn; the first step and one step past the block fill and empty the pipeline.
struct LiveSplit
{
    LiveSplit (const BranchStage& branchStage, const BandStage& bands, const float* leftChannel,
               const float* rightChannel, int numSamples)
        : branchCoefficients (branchStage), secondV1 (_mm_load_ps (branchStage.v1[1])),
          secondV2 (_mm_load_ps (branchStage.v2[1])), band (bands), left (leftChannel),
          right (rightChannel != nullptr ? rightChannel : leftChannel),
          channels (_mm_castsi128_ps (
              _mm_setr_epi32 (-1, -1, rightChannel != nullptr ? -1 : 0, rightChannel != nullptr ? -1 : 0))),
          length (numSamples)
    {
        const auto merged = [] (const float (&rows)[BranchStage::sections][BranchStage::lanes])
        { return _mm256_set_m128 (_mm_load_ps (rows[third]), _mm_load_ps (rows[0])); };
        _mm256_store_ps (outer.b0, merged (branchStage.b0));
        _mm256_store_ps (outer.b1, merged (branchStage.b1));
        _mm256_store_ps (outer.b2, merged (branchStage.b2));
        _mm256_store_ps (outer.a1, merged (branchStage.a1));
        _mm256_store_ps (outer.a2, merged (branchStage.a2));
        v1 = merged (branchStage.v1);
        v2 = merged (branchStage.v2);
        if (length > 0)
            step (0);
    }

    // The eight bands of sample i, for i = 0, 1, 2 ... in turn; steady where sample i + lookahead is in the
    // block.
    static constexpr int lookahead = 1;
    template <bool steady = false> __m256 bandsOf (int i) { return step<steady> (i + lookahead); }

    // The memories of the lanes in use back into the stages; those of a mono block's right lanes stay.
    void storeInto (BranchStage& branches, BandStage& bands, int numChannels) const
    {
        using O = Ops<4>;
        const auto usedLanes = numChannels * 2;
        // The first and third sections' memories cleared together, as they are held.
        const auto outerV1 = cleared<Ops<8>> (v1), outerV2 = cleared<Ops<8>> (v2);
        O::storeFirst (branches.v1[0], usedLanes, _mm256_castps256_ps128 (outerV1));
        O::storeFirst (branches.v2[0], usedLanes, _mm256_castps256_ps128 (outerV2));
        O::storeFirst (branches.v1[1], usedLanes, cleared<O> (secondV1));
        O::storeFirst (branches.v2[1], usedLanes, cleared<O> (secondV2));
        O::storeFirst (branches.v1[third], usedLanes, _mm256_extractf128_ps (outerV1, 1));
        O::storeFirst (branches.v2[third], usedLanes, _mm256_extractf128_ps (outerV2, 1));
        band.storeInto (bands, numChannels * numBands);
    }

private:
    static constexpr int third = BranchStage::sections - 1;
    static_assert (third == 2,
                   "the branches' first and third sections share a vector, the second runs alone");

    // Step t: the branches' first two sections for sample t while there is one, their third and the bands
    // for sample t - 1 from the second step on (the second section's output waits a step in carried). Lanes
    // without a sample keep their memories. A steady step is one between those that fill and empty the
    // pipeline.
    template <bool steady = false> __m256 step (int t)
    {
        const auto fed = steady || t < length;
        const auto begun = steady || t > 0;
        const auto in = _mm256_set_m128 (carried, fed ? input (t) : _mm_setzero_ps());

        auto nextV1 = v1, nextV2 = v2;
        const auto out =
            runSection<Ops<8>> (in, outer.b0, outer.b1, outer.b2, outer.a1, outer.a2, nextV1, nextV2);
        if (fed && begun)
        {
            v1 = nextV1;
            v2 = nextV2;
        }
        else
        {
            // Lanes 0-3 (the first section) run only while fed, lanes 4-7 (the third) only from step 1.
            const auto running = _mm256_castsi256_ps (
                _mm256_setr_epi32 (fed ? -1 : 0, fed ? -1 : 0, fed ? -1 : 0, fed ? -1 : 0, t > 0 ? -1 : 0,
                                   t > 0 ? -1 : 0, t > 0 ? -1 : 0, t > 0 ? -1 : 0));
            v1 = _mm256_blendv_ps (v1, nextV1, running);
            v2 = _mm256_blendv_ps (v2, nextV2, running);
        }
        if (fed)
        {
            const auto& c = branchCoefficients;
            carried = runSection<Ops<4>> (_mm256_castps256_ps128 (out), c.b0[1], c.b1[1], c.b2[1], c.a1[1],
                                          c.a2[1], secondV1, secondV2);
        }

        // Each branch's third-section output (lanes 4-7) into its two bands' lanes.
        const auto branchOutputs = _mm256_permutevar8x32_ps (out, _mm256_setr_epi32 (4, 4, 5, 5, 6, 6, 7, 7));
        return begun ? band.run (branchOutputs) : branchOutputs;
    }

    // The left and right samples as the four branch streams take them: left, left, right, right (a mono
    // block reads its one channel twice and clears the right lanes, without a branch).
    __m128 input (int i) const
    {
        return _mm_and_ps (_mm_blend_ps (_mm_broadcast_ss (left + i), _mm_broadcast_ss (right + i), 0xc),
                           channels);
    }

    // The branches' first and third sections, side by side.
    struct
    {
        alignas (32) float b0[8], b1[8], b2[8], a1[8], a2[8];
    } outer;
    __m256 v1, v2;
    const BranchStage& branchCoefficients; // the second section's, read where the stage keeps them
    __m128 secondV1, secondV2;
    LiveStage<BandStage> band;
    __m128 carried = _mm_setzero_ps();
    const float* left;
    const float* right;
    __m128 channels; // all bits of the lanes of channels the block has
    int length;
};
} // namespace
} // namespace kernels::avx2
