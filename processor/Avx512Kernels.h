#pragma once

// For the AVX-512 engine only. The tree in one 512-bit vector per sample, pipelined. Lanes 0-3 hold the
// branch streams of one sample, lanes 4-11 the band streams of the sample two before it, so the two
// stages' first two sections run in the same instructions, and the branches' third section runs on its own
// four lanes. Each stream sees the straightforward kernel's operations in the same order (Avx2Filters.h),
// so the bands come out bit for bit the same. The band lanes take the branch output of two samples back,
// not one, so that a sample's bands never wait on the branch sections in flight beside them. And the eight
// band followers in one vector of doubles.
#include "Avx2Filters.h"

#include <cstddef>

namespace kernels::avx512
{
// Internal to the file that includes this (see Avx2Filters.h).
namespace
{
inline constexpr __mmask16 branchLanes = 0x000f, bandLanes = 0x0ff0, allLanes = 0xffff;

// The first count of eight lanes.
inline __mmask8 firstLanes (int count)
{
    return (__mmask8) ((1u << count) - 1u);
}

// Lanes 0-3 from a branch row, 4-11 from a band row, 12-15 zero.
inline __m512 merged (const float* branchRow, const float* bandRow)
{
    const auto index = _mm512_setr_epi32 (0, 1, 2, 3, 16, 17, 18, 19, 20, 21, 22, 23, 0, 0, 0, 0);
    return _mm512_maskz_permutex2var_ps (0x0fff, _mm512_castps128_ps512 (_mm_load_ps (branchRow)), index,
                                         _mm512_castps256_ps512 (_mm256_load_ps (bandRow)));
}

// The framework's clearing of memories of 1e-8 or less (or not a number), as storeMemories does it.
inline __m512 cleared (__m512 v)
{
    const auto tiny = _mm512_set1_ps (1.0e-8f);
    const auto kept = _mm512_cmp_ps_mask (v, tiny, _CMP_GT_OQ) |
                      _mm512_cmp_ps_mask (v, _mm512_set1_ps (-1.0e-8f), _CMP_LT_OQ);
    return _mm512_maskz_mov_ps (kept, v);
}

struct PipelinedSplit
{
    // Feeds the branches the block's first two samples; bandsOf (0) then gives the first sample's bands.
    PipelinedSplit (const BranchStage& branches, const BandStage& bands, const float* leftChannel,
                    const float* rightChannel, int numSamples)
        : left (leftChannel), right (rightChannel), length (numSamples), third (branches)
    {
        for (int s = 0; s < shared; ++s)
        {
            b0[s] = merged (branches.b0[s], bands.b0[s]);
            b1[s] = merged (branches.b1[s], bands.b1[s]);
            b2[s] = merged (branches.b2[s], bands.b2[s]);
            a1[s] = merged (branches.a1[s], bands.a1[s]);
            a2[s] = merged (branches.a2[s], bands.a2[s]);
            v1[s] = merged (branches.v1[s], bands.v1[s]);
            v2[s] = merged (branches.v2[s], bands.v2[s]);
        }
        for (int n = 0; n < delay && n < length; ++n)
            branchOutputs[n] = third.run (
                _mm512_castps512_ps128 (runShared (_mm512_castps128_ps512 (input (n)), branchLanes)));
    }

    // The eight bands of sample i, for i = 0, 1, 2 ... in turn.
    __m256 bandsOf (int i)
    {
        const auto fed = i + delay;
        const auto slot = i % delay;
        // Lanes 0-3 from the sample fed, 4-11 each band's branch output of sample i (two bands a branch).
        const auto index = _mm512_setr_epi32 (0, 1, 2, 3, 16, 16, 17, 17, 18, 18, 19, 19, 0, 0, 0, 0);

        if (fed < length)
        {
            const auto in = _mm512_maskz_permutex2var_ps (0x0fff, _mm512_castps128_ps512 (input (fed)), index,
                                                          _mm512_castps128_ps512 (branchOutputs[slot]));
            const auto out = runShared (in, allLanes);
            branchOutputs[slot] = third.run (_mm512_castps512_ps128 (out));
            return bandsFrom (out);
        }

        const auto in = _mm512_maskz_permutex2var_ps (bandLanes, _mm512_setzero_ps(), index,
                                                      _mm512_castps128_ps512 (branchOutputs[slot]));
        return bandsFrom (runShared (in, bandLanes));
    }

    // The memories of the lanes in use back into the stages; those of a mono block's right lanes stay.
    void storeInto (BranchStage& branches, BandStage& bands, int numChannels) const
    {
        const auto usedBranchLanes = numChannels * 2;
        const auto branchMask = firstLanes (usedBranchLanes), bandMask = firstLanes (numChannels * numBands);
        const auto store = [&] (__m512 memory, float* branchRow, float* bandRow)
        {
            const auto kept = cleared (memory);
            _mm_mask_store_ps (branchRow, branchMask, _mm512_castps512_ps128 (kept));
            _mm256_mask_store_ps (bandRow, bandMask, bandsFrom (kept));
        };
        for (int s = 0; s < shared; ++s)
        {
            store (v1[s], branches.v1[s], bands.v1[s]);
            store (v2[s], branches.v2[s], bands.v2[s]);
        }
        third.storeInto (branches, usedBranchLanes);
    }

private:
    static constexpr int shared = BandStage::sections, delay = 2;

    __m128 input (int i) const
    {
        const auto l = left[i], r = right != nullptr ? right[i] : 0.0f;
        return _mm_setr_ps (l, l, r, r);
    }

    // The first two sections on the lanes given (the others keep their memories).
    __m512 runShared (__m512 in, __mmask16 lanes)
    {
        for (int s = 0; s < shared; ++s)
        {
            const auto out = _mm512_mask_add_ps (in, lanes, _mm512_mul_ps (b0[s], in), v1[s]);
            v1[s] = _mm512_mask_add_ps (
                v1[s], lanes, _mm512_sub_ps (_mm512_mul_ps (b1[s], in), _mm512_mul_ps (a1[s], out)), v2[s]);
            v2[s] = _mm512_mask_sub_ps (v2[s], lanes, _mm512_mul_ps (b2[s], in), _mm512_mul_ps (a2[s], out));
            in = out;
        }
        return in;
    }

    // Lanes 4-11 down to 0-7.
    static __m256 bandsFrom (__m512 out)
    {
        return _mm512_castps512_ps256 (_mm512_permutexvar_ps (
            _mm512_setr_epi32 (4, 5, 6, 7, 8, 9, 10, 11, 0, 0, 0, 0, 0, 0, 0, 0), out));
    }

    const float* left;
    const float* right;
    int length;
    __m512 b0[shared], b1[shared], b2[shared], a1[shared], a2[shared], v1[shared], v2[shared];
    // The branches' last section, on lanes 0-3 alone.
    avx2::LiveStage<BranchStage, BranchStage::sections - 1> third;
    __m128 branchOutputs[delay]{};
};

// The eight peak followers in one vector. The eight envelopes are read as three vectors of eight doubles
// with their fields picked out by permutes, and the levels written back with masked stores (a copy through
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
    // processor reads the levels back at once, and a read of a masked store waits for it to complete.
    void storeInto (BandEnvelope* envelopes, int usedLanes) const
    {
        const auto store = [&] (int row, __mmask8 places, __m512i lanes)
        {
            const auto used = _mm512_cmplt_epi64_mask (lanes, _mm512_set1_epi64 (usedLanes));
            _mm512_storeu_pd (&envelopes->level + 8 * row,
                              _mm512_mask_permutexvar_pd (rows[row], places & used, lanes, levels));
        };
        store (0, 0x49, _mm512_setr_epi64 (0, 0, 0, 1, 0, 0, 2, 0));
        store (1, 0x92, _mm512_setr_epi64 (0, 3, 0, 0, 4, 0, 0, 5));
        store (2, 0x24, _mm512_setr_epi64 (0, 0, 6, 0, 0, 7, 0, 0));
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
