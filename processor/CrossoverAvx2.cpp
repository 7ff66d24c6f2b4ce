// The band split for CPUs with AVX2 (this file alone is compiled for AVX2): the tree pipelined over two
// samples, every stream with the straightforward kernel's arithmetic (Avx2Filters.h), so the bands come out
// bit for bit the same.
#include "Avx2Filters.h"
#include "Avx2Transpose.h"

namespace kernels
{
void splitAvx2 (BranchStage& branches, BandStage& bandFilters, const float* const* inputs, int numChannels,
                float* const* bands, int numSamples)
{
    avx2::LiveSplit tree (branches, bandFilters, inputs[0], numChannels > 1 ? inputs[1] : nullptr,
                          numSamples);
    const auto usedBandLanes = numChannels * numBands;
    const auto step = [&] (int i) { return tree.bandsOf (i); };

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

    tree.storeInto (branches, bandFilters, numChannels);
}
} // namespace kernels
