#pragma once

// For the AVX2 and AVX-512 kernels only: the whole engine in one pass. Each sample goes through the tree
// and its band followers while in registers, the gains follow for eight samples at a time, and those are
// summed into the channels: no band buffers are written and read back. The output is bit for bit that of
// the split, dynamics and band sum run one after the other. The files that include this are compiled
// without contracting multiplies and adds, so that the filters keep their rounding.
#include "Avx2Dynamics.h"
#include "Avx2Filters.h"
#include "Avx2Transpose.h"

namespace kernels
{
// Internal to each file that includes this: those are compiled for different instruction sets, and the
// linker must not pick one file's copy of a function for another.
namespace
{
// gainWidth is the width of the gain curve's vectors in floats: 8 for one sample of the eight lanes, 16 for
// two.
template <int gainWidth>
inline void runInOnePass (BranchStage& branches, BandStage& bandFilters, const GainCurve& curve,
                          BandEnvelope* envelopes, float* const* channels, int numChannels, int numSamples)
{
    avx2::LiveSplit tree (branches, bandFilters);
    const avx2::LaneCurves<> curves (curve);
    const avx2::LaneCurves<gainWidth> wideCurves (curves);
    using Wide = avx2::Floats<gainWidth>;
    avx2::Followers followers (envelopes, numChannels * numBands);

    auto* left = channels[0];
    auto* right = numChannels > 1 ? channels[1] : nullptr;

    // A sample's eight bands; then followed, detected and gained: the level includes the sample it gains.
    const auto split = [&] (int i) { return tree.run (left[i], right != nullptr ? right[i] : 0.0f); };
    const auto step = [&] (int i)
    {
        const auto bands = split (i);
        return _mm256_mul_ps (bands, curves.gains (followers.follow (bands)));
    };

    int i = 0;
    for (; i + 8 <= numSamples; i += 8)
    {
        // The split and the followers, one sample after the other, then the gains, which wait on
        // nothing but their own level, so the processor can run them beside the next samples' split.
        __m256 rows[8], detected[8];
        for (int k = 0; k < 8; ++k)
            rows[k] = split (i + k);
        for (int k = 0; k < 8; ++k)
            detected[k] = followers.follow (rows[k]);
        for (int k = 0; k < 8; k += Wide::samplesPerVector)
        {
            __m256 gains[Wide::samplesPerVector];
            Wide::split (wideCurves.gains (Wide::join (detected + k)), gains);
            for (int j = 0; j < Wide::samplesPerVector; ++j)
                rows[k + j] = _mm256_mul_ps (rows[k + j], gains[j]);
        }

        // Lane by sample now: each channel's bands summed one after the other, as into a cleared buffer,
        // which takes the first channel's first band as it is and adds the second's to zero (the same
        // values, but the sign of a zero can differ).
        transpose (rows);
        const auto sumOfLanes = [&rows] (__m256 total, int first, int end)
        {
            for (int lane = first; lane < end; ++lane)
                total = _mm256_add_ps (total, rows[lane]);
            return total;
        };
        _mm256_storeu_ps (left + i, sumOfLanes (rows[0], 1, numBands));
        if (right != nullptr)
            _mm256_storeu_ps (right + i, sumOfLanes (_mm256_setzero_ps(), numBands, 2 * numBands));
    }

    for (; i < numSamples; ++i)
    {
        alignas (32) float bands[BandStage::lanes];
        _mm256_store_ps (bands, step (i));
        left[i] = ((bands[0] + bands[1]) + bands[2]) + bands[3];
        if (right != nullptr)
            right[i] = (((0.0f + bands[4]) + bands[5]) + bands[6]) + bands[7];
    }

    tree.storeInto (branches, bandFilters, numChannels);
    followers.storeInto (envelopes, numChannels * numBands);
}
} // namespace
} // namespace kernels
