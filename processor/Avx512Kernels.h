#pragma once

// For the AVX-512 engine only. The tree in one 512-bit vector per sample, pipelined: the branches' first
// two sections, the bands' two sections and the branches' third section each on their own lanes, for three
// different samples, in the same instructions. Each stream sees the straightforward kernel's operations in
// the same order (Avx2Filters.h), so the bands come out bit for bit the same. And the eight band followers
// in one vector of doubles.
#include "Avx2Filters.h"

#include <cstddef>

namespace kernels::avx512
{
// Internal to the file that includes this (see Avx2Filters.h).
namespace
{
// The first count of eight lanes.
inline __mmask8 firstLanes (int count)
{
    return (__mmask8) ((1u << count) - 1u);
}

// The framework's clearing of memories of 1e-8 or less in magnitude (or not a number), as storeMemories
// does it.
inline __m512 cleared (__m512 v)
{
    return _mm512_maskz_mov_ps (_mm512_cmp_ps_mask (_mm512_abs_ps (v), _mm512_set1_ps (1.0e-8f), _CMP_GT_OQ),
                                v);
}

// The tree in one vector per step, in two slots of one section each. Step t runs the bands' two sections
// for sample t - 4 on lanes 0-7, the branches' first two sections for sample t on lanes 8-11 and their
// third section for sample t - 2 on lanes 12-15, in the first slot (the second passes those through). Each
// step takes all but its input from the output of the step two before it: with the one just before, every
// step waited on that one's whole chain. Every lane does work (the third section on lanes of its own cost
// a tenth more a sample); the price is four steps a block more that fill and empty the pipeline.
struct PipelinedSplit
{
    // Runs the steps before the first sample's bands.
    PipelinedSplit (const BranchStage& branches, const BandStage& bands, const float* leftChannel,
                    const float* rightChannel, int numSamples)
        : left (leftChannel), right (rightChannel), length (numSamples)
    {
        for (int s = 0; s < slots; ++s)
        {
            // Lanes 12-15 of the second slot only pass through: their row is any, the first slot's.
            const auto top = s == 0 ? third : 0;
            const auto merge = [&] (const auto& branchRows, const auto& bandRows)
            { return merged (branchRows[s], bandRows[s], branchRows[top]); };
            b0[s] = merge (branches.b0, bands.b0);
            b1[s] = merge (branches.b1, bands.b1);
            b2[s] = merge (branches.b2, bands.b2);
            a1[s] = merge (branches.a1, bands.a1);
            a2[s] = merge (branches.a2, bands.a2);
            v1[s] = merge (branches.v1, bands.v1);
            v2[s] = merge (branches.v2, bands.v2);
        }
        for (int t = 0; t < depth; ++t)
            step (t);
    }

    // The eight bands of sample i, for i = 0, 1, 2 ... in turn; steady where sample i + lookahead is in the
    // block.
    static constexpr int lookahead = 4;
    template <bool steady = false> __m256 bandsOf (int i) { return bandsFrom (step<steady> (i + lookahead)); }

    // The memories of the lanes in use back into the stages; those of a mono block's right lanes stay.
    void storeInto (BranchStage& branches, BandStage& bands, int numChannels) const
    {
        const auto branchMask = firstLanes (numChannels * 2), bandMask = firstLanes (numChannels * numBands);
        const auto store = [&] (const __m512 (&memories)[slots], auto& branchRows, auto& bandRows)
        {
            for (int s = 0; s < slots; ++s)
            {
                const auto kept = cleared (memories[s]);
                _mm256_mask_store_ps (bandRows[s], bandMask, bandsFrom (kept));
                _mm_mask_store_ps (branchRows[s], branchMask, _mm512_extractf32x4_ps (kept, 2));
                if (s == 0) // the first slot's top lanes: the branches' third section
                    _mm_mask_store_ps (branchRows[third], branchMask, _mm512_extractf32x4_ps (kept, 3));
            }
        };
        store (v1, branches.v1, bands.v1);
        store (v2, branches.v2, bands.v2);
    }

private:
    static constexpr int slots = BandStage::sections, third = BranchStage::sections - 1, gap = 2,
                         depth = 2 * gap;
    static_assert (depth == lookahead);
    static_assert (third == slots, "the branches' last section runs in the top lanes");

    static constexpr __mmask16 bandLanes = 0x00ff, branchLanes = 0x0f00, topLanes = 0xf000, allLanes = 0xffff;

    // Lanes 0-7 from a band row, 8-11 from a branch row, 12-15 from the branch row given for the top.
    static __m512 merged (const float* branchRow, const float* bandRow, const float* topRow)
    {
        const auto bands = _mm512_castps256_ps512 (_mm256_load_ps (bandRow));
        return _mm512_insertf32x4 (_mm512_insertf32x4 (bands, _mm_load_ps (branchRow), 2),
                                   _mm_load_ps (topRow), 3);
    }

    // Step t, its output kept for the step two on. The lanes it runs follow from t and the block's length:
    // between the steps that fill and empty the pipeline, all of them.
    template <bool steady = false> __m512 step (int t)
    {
        auto& carried = outputs[t % gap];
        const auto fed = steady || t < length;
        // Lanes 0-7 each band's branch output (two bands a branch), 8-11 the sample's input (left, left,
        // right, right) and 12-15 the branches' second-section output, all but the input from the step two
        // before.
        const auto index = _mm512_setr_epi32 (12, 12, 13, 13, 14, 14, 15, 15, 16, 16, 17, 17, 8, 9, 10, 11);
        const auto in = _mm512_permutex2var_ps (carried, index,
                                                _mm512_castps128_ps512 (fed ? input (t) : _mm_setzero_ps()));

        if (steady || (fed && t >= depth))
            carried = runSlots (in, allLanes);
        else
            carried = runSlots (in, (fed ? branchLanes : 0) | (t >= depth ? bandLanes : 0) |
                                        (t >= gap && t - gap < length ? topLanes : 0));
        return carried;
    }

    // The left and right samples in lanes 0 and 1.
    __m128 input (int i) const
    {
        const auto l = _mm_load_ss (left + i);
        return right != nullptr ? _mm_unpacklo_ps (l, _mm_load_ss (right + i)) : l;
    }

    // Both slots on the lanes given (the others keep their memories, and pass their input through).
    __m512 runSlots (__m512 in, __mmask16 lanes)
    {
        for (int s = 0; s < slots; ++s)
        {
            const auto active = s == 0 ? lanes : (__mmask16) (lanes & ~topLanes);
            const auto out = _mm512_mask_add_ps (in, active, _mm512_mul_ps (b0[s], in), v1[s]);
            v1[s] = _mm512_mask_add_ps (
                v1[s], active, _mm512_sub_ps (_mm512_mul_ps (b1[s], in), _mm512_mul_ps (a1[s], out)), v2[s]);
            v2[s] = _mm512_mask_sub_ps (v2[s], active, _mm512_mul_ps (b2[s], in), _mm512_mul_ps (a2[s], out));
            in = out;
        }
        return in;
    }

    static __m256 bandsFrom (__m512 v) { return _mm512_castps512_ps256 (v); }

    const float* left;
    const float* right;
    int length;
    __m512 b0[slots], b1[slots], b2[slots], a1[slots], a2[slots], v1[slots], v2[slots];
    __m512 outputs[gap]{};
};

// The eight peak followers in one vector. The eight envelopes are read as three vectors of eight doubles
// with their fields picked out by permutes, and the levels written back blended into those (a copy through
// the stack, or gathers, cost a short block more).
struct Followers
{
    Followers (const BandEnvelope* envelopes, int usedLanes)
    {
        const auto* doubles = &envelopes->level;
        for (int row = 0; row < fields; ++row)
            rows[row] = _mm512_loadu_pd (doubles + 8 * row);
        // A mono block runs silence through the right channel's lanes and leaves their levels alone.
        levels = _mm512_maskz_mov_pd (firstLanes (usedLanes), field<0> (rows));
        attacks = field<1> (rows);
        releases = field<2> (rows);
    }

    // Advances every lane by one sample and gives the detected levels in single precision: toward a higher
    // peak at the attack speed, otherwise at the release speed (the AVX2 followers' arithmetic).
    __m256 follow (__m256 input)
    {
        const auto magnitudes = _mm512_cvtps_pd (_mm256_andnot_ps (_mm256_set1_ps (-0.0f), input));
        const auto rising = _mm512_cmp_pd_mask (magnitudes, levels, _CMP_GT_OQ);
        const auto coefficient = _mm512_mask_blend_pd (rising, releases, attacks);
        levels = _mm512_fmadd_pd (_mm512_sub_pd (magnitudes, levels), coefficient, levels);
        return _mm512_cvtpd_ps (levels);
    }

    // Row r's place p holds lane (8r + p) / 3's level where 8r + p is a multiple of 3. Each row is
    // stored whole, the levels blended into it as read (nothing else in it changes during a block): the
    // processor reads the levels back at once, and a read of a masked store waits for it to complete. A
    // level at NaN or infinity is stored as 0; gives the mask of the lanes in use that had one.
    unsigned storeClearingNonFinite (BandEnvelope* envelopes, int usedLanes) const
    {
        constexpr int nanOrInfinity = 0x01 | 0x08 | 0x10 | 0x80; // quiet NaN, +inf, -inf, signalling NaN
        const auto nonFinite =
            (__mmask8) (_mm512_fpclass_pd_mask (levels, nanOrInfinity) & firstLanes (usedLanes));
        const auto finiteLevels = _mm512_maskz_mov_pd ((__mmask8) ~nonFinite, levels);
        const auto store = [&] (int row, __mmask8 places, __m512i lanes)
        {
            const auto used = _mm512_cmplt_epi64_mask (lanes, _mm512_set1_epi64 (usedLanes));
            _mm512_storeu_pd (&envelopes->level + 8 * row,
                              _mm512_mask_permutexvar_pd (rows[row], places & used, lanes, finiteLevels));
        };
        store (0, 0x49, _mm512_setr_epi64 (0, 0, 0, 1, 0, 0, 2, 0));
        store (1, 0x92, _mm512_setr_epi64 (0, 3, 0, 0, 4, 0, 0, 5));
        store (2, 0x24, _mm512_setr_epi64 (0, 0, 6, 0, 0, 7, 0, 0));
        return (unsigned) nonFinite;
    }

private:
    static constexpr int fields = 3;
    static_assert (sizeof (BandEnvelope) == fields * sizeof (double) && offsetof (BandEnvelope, level) == 0);

    // Lane k's field is double 3k + which of the three rows: lanes 0-4 (and 5 for the levels) lie in the
    // first two rows, the others (lanes 5-7, or 6-7) in the third.
    template <int which> static __m512d field (const __m512d (&from)[fields])
    {
        constexpr auto at = [] (int lane) { return (long long) (fields * lane + which); };
        constexpr auto sixthInThird = at (5) >= 16;
        const auto firstTwo = _mm512_permutex2var_pd (
            from[0], _mm512_setr_epi64 (at (0), at (1), at (2), at (3), at (4), at (5) % 16, 0, 0), from[1]);
        return _mm512_mask_permutexvar_pd (
            firstTwo, sixthInThird ? 0xe0 : 0xc0,
            _mm512_setr_epi64 (0, 0, 0, 0, 0, sixthInThird ? at (5) - 16 : 0, at (6) - 16, at (7) - 16),
            from[2]);
    }

    __m512d rows[fields], levels, attacks, releases;
};
} // namespace
} // namespace kernels::avx512
