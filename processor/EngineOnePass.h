#pragma once

// For the AVX2 and AVX-512 kernels only: the whole engine in one pass. Each sample goes through the tree
// and its band followers while in registers, the gains follow for eight samples at a time, and those are
// summed into the channels: no band buffers are written and read back. The output is bit for bit that of
// the split, dynamics and band sum run one after the other. The files that include this are compiled
// without contracting multiplies and adds, so that the filters keep their rounding.
#include "Avx2Dynamics.h"
#include "Avx2Filters.h"
#include "Avx2Transpose.h"

#include <type_traits>
#include <utility>

namespace kernels
{
// Internal to each file that includes this: those are compiled for different instruction sets, and the
// linker must not pick one file's copy of a function for another.
namespace
{
// What an instruction set runs the engine with: the width of the gain curve's vectors in floats (8 for one
// sample of the eight lanes, 16 for two), the tree that gives the bands of the block's samples in turn, the
// followers, and whether groups of samples overlap (which pays only with 32 vector registers).
template <int gainCurveWidth, typename SplitTree, typename BandFollowers, bool overlap> struct EngineParts
{
    static constexpr int gainWidth = gainCurveWidth;
    using Tree = SplitTree;
    using Followers = BandFollowers;
    static constexpr bool overlapGroups = overlap;
};

// The channels (bit c for channel c) with a lane set in a mask of the eight lanes (channel * 4 + band).
constexpr unsigned channelsOfLanes (unsigned laneMask)
{
    unsigned channels = 0;
    for (int channel = 0; channel < maxChannels; ++channel)
        if (((laneMask >> (channel * numBands)) & ((1u << numBands) - 1u)) != 0)
            channels |= 1u << channel;
    return channels;
}

template <typename Parts>
inline unsigned runInOnePass (BranchStage& branches, BandStage& bandFilters, const GainCurve& curve,
                              EngineCurve& engineCurve, BandEnvelope* envelopes, float* const* channels,
                              int numChannels, int numSamples)
{
    if (engineCurve.stale)
    {
        avx2::makeCurveLanes (curve, engineCurve.lanes);
        engineCurve.stale = false;
    }
    const avx2::LaneCurves<> curves (engineCurve.lanes);
    const avx2::LaneCurves<Parts::gainWidth> wideCurves (engineCurve.lanes);
    using Wide = avx2::Floats<Parts::gainWidth>;
    typename Parts::Followers followers (envelopes, numChannels * numBands);

    auto* left = channels[0];
    auto* right = numChannels > 1 ? channels[1] : nullptr;
    typename Parts::Tree tree (branches, bandFilters, left, right, numSamples);

    // A sample's eight bands; then followed, detected and gained: the level includes the sample it gains.
    const auto step = [&] (int i)
    {
        const auto bands = tree.bandsOf (i);
        return _mm256_mul_ps (bands, curves.gains (followers.follow (bands)));
    };

    // Eight samples at a time: split and followed, then the gains, which wait on nothing but their own
    // levels, and each channel's sum.
    struct Group
    {
        __m256 rows[8], detected[8];
    };
    // A group's eight samples unrolled, without the loops' counters and the reloads around them.
    const auto finish = [&] (Group& g, int start)
    {
#pragma GCC unroll 8
        for (int k = 0; k < 8; k += Wide::samplesPerVector)
        {
            __m256 gains[Wide::samplesPerVector];
            Wide::split (wideCurves.gains (Wide::join (g.detected + k)), gains);
            for (int j = 0; j < Wide::samplesPerVector; ++j)
                g.rows[k + j] = _mm256_mul_ps (g.rows[k + j], gains[j]);
        }

        // Lane by sample now: each channel's bands summed one after the other, as into a cleared buffer,
        // which takes the first channel's first band as it is and adds the second's to zero (the same
        // values, but the sign of a zero can differ).
        transpose (g.rows);
        const auto sumOfLanes = [&g] (__m256 total, int first, int end)
        {
            for (int lane = first; lane < end; ++lane)
                total = _mm256_add_ps (total, g.rows[lane]);
            return total;
        };
        _mm256_storeu_ps (left + start, sumOfLanes (g.rows[0], 1, numBands));
        if (right != nullptr)
            _mm256_storeu_ps (right + start, sumOfLanes (_mm256_setzero_ps(), numBands, 2 * numBands));
    };

    // Each sample is followed as soon as it is split, the followers' chain beside the tree's. Overlapped, a
    // group is finished only after the next one is split, so that the processor runs its gains beside that
    // split (which waits on its filters' memories); in turn, each group is finished at once.
    Group groups[2];
    auto* current = &groups[0];
    auto* previous = &groups[1];
    using Tree = typename Parts::Tree;
    const auto split = [&] (Group& g, int start, auto steady)
    {
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k)
        {
            g.rows[k] = tree.template bandsOf<decltype (steady)::value> (start + k);
            g.detected[k] = followers.follow (g.rows[k]);
        }
    };
    int i = 0;
    for (; i + 8 <= numSamples; i += 8)
    {
        // Only the steps that empty the tree's pipeline look at the block's end: the others, without those
        // tests, keep the tree's memories in registers.
        if (i + 7 + Tree::lookahead < numSamples)
            split (*current, i, std::true_type{});
        else
            split (*current, i, std::false_type{});
        if constexpr (Parts::overlapGroups)
        {
            if (i > 0)
                finish (*previous, i - 8);
            std::swap (current, previous);
        }
        else
            finish (*current, i);
    }
    if (Parts::overlapGroups && i > 0)
        finish (*previous, i - 8);

    for (; i < numSamples; ++i)
    {
        alignas (32) float bands[BandStage::lanes];
        _mm256_store_ps (bands, step (i));
        left[i] = ((bands[0] + bands[1]) + bands[2]) + bands[3];
        if (right != nullptr)
            right[i] = (((0.0f + bands[4]) + bands[5]) + bands[6]) + bands[7];
    }

    tree.storeInto (branches, bandFilters, numChannels);
    return channelsOfLanes (followers.storeClearingNonFinite (envelopes, numChannels * numBands));
}
} // namespace
} // namespace kernels
