// The band dynamics for CPUs with AVX2 and FMA (this file alone is compiled for them). Eight samples at
// a time are turned from lane-by-sample into sample-by-lane, so that one vector holds one sample of all
// eight lanes for the followers and the gain curve (Avx2Dynamics.h).
#include "Avx2Dynamics.h"
#include "Avx2Transpose.h"

namespace kernels
{
using namespace avx2;

void dynamicsAvx2 (const GainCurve& curve, BandEnvelope* envelopes, float* const* bands, int numChannels,
                   int numSamples)
{
    const auto usedLanes = numChannels * numBands;
    CurveLanes curveLanes;
    makeCurveLanes (curve, curveLanes);
    const LaneCurves<> curves (curveLanes);
    Followers followers (envelopes, usedLanes);

    // The level includes the sample it gains: follow, then detect, then apply.
    const auto process = [&] (__m256 samples)
    { return _mm256_mul_ps (samples, curves.gains (followers.follow (samples))); };

    alignas (32) static constexpr float silence[8]{};
    alignas (32) float unused[8];
    int i = 0;
    for (; i + 8 <= numSamples; i += 8)
    {
        __m256 rows[8];
        for (int lane = 0; lane < lanes; ++lane)
            rows[lane] = _mm256_loadu_ps (lane < usedLanes ? bands[lane] + i : silence);

        transpose (rows);

        // The followers first, one sample after the other; then the gains, which wait on nothing but
        // their own level, so the processor can run them side by side.
        __m256 detected[8];
        for (int k = 0; k < 8; ++k)
            detected[k] = followers.follow (rows[k]);
        for (int k = 0; k < 8; ++k)
            rows[k] = _mm256_mul_ps (rows[k], curves.gains (detected[k]));
        transpose (rows);

        for (int lane = 0; lane < lanes; ++lane)
            _mm256_storeu_ps (lane < usedLanes ? bands[lane] + i : unused, rows[lane]);
    }

    for (; i < numSamples; ++i)
    {
        alignas (32) float samples[lanes]{};
        for (int lane = 0; lane < usedLanes; ++lane)
            samples[lane] = bands[lane][i];

        _mm256_store_ps (samples, process (_mm256_load_ps (samples)));
        for (int lane = 0; lane < usedLanes; ++lane)
            bands[lane][i] = samples[lane];
    }

    followers.storeInto (envelopes, usedLanes);
}
} // namespace kernels
