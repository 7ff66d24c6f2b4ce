// The band dynamics for CPUs with AVX2 (this file alone is compiled for AVX2). Per sample, the eight
// followers (one per channel and band) advance together in double precision, and the gain curve is
// evaluated for all eight with vector logarithm and exponential, branch-free: every region is computed
// and the right one selected. It stays within 1e-5 of the straightforward kernel.
#include "Avx2Transpose.h"
#include "Kernels.h"

#include <immintrin.h>

namespace kernels
{
namespace
{
constexpr int lanes = maxChannels * numBands;

__m256 constant (float value)
{
    return _mm256_set1_ps (value);
}

// a + b x, the building block of the polynomials below.
__m256 linear (float a, float b, __m256 x)
{
    return _mm256_add_ps (constant (a), _mm256_mul_ps (constant (b), x));
}

// Natural logarithm of positive normal floats: a minimax polynomial on the reduced mantissa, within a
// few units in the last place. The polynomials are evaluated in Estrin's form: short dependency chains,
// so that consecutive samples overlap in the processor.
[[gnu::always_inline]] inline __m256 logarithm (__m256 x)
{
    const auto bits = _mm256_castps_si256 (x);
    auto exponent =
        _mm256_cvtepi32_ps (_mm256_sub_epi32 (_mm256_srli_epi32 (bits, 23), _mm256_set1_epi32 (126)));
    auto mantissa = _mm256_castsi256_ps (_mm256_or_si256 (
        _mm256_and_si256 (bits, _mm256_set1_epi32 (0x007fffff)), _mm256_set1_epi32 (0x3f000000)));

    // Mantissa into [sqrt(1/2), sqrt(2)) - 1.
    const auto small = _mm256_cmp_ps (mantissa, constant (0.707106781186547524f), _CMP_LT_OQ);
    exponent = _mm256_sub_ps (exponent, _mm256_and_ps (small, constant (1.0f)));
    const auto m = _mm256_add_ps (_mm256_sub_ps (mantissa, constant (1.0f)), _mm256_and_ps (small, mantissa));

    const auto m2 = _mm256_mul_ps (m, m);
    const auto m4 = _mm256_mul_ps (m2, m2);
    const auto m8 = _mm256_mul_ps (m4, m4);
    const auto lowTerms = _mm256_add_ps (linear (3.3333331174e-1f, -2.4999993993e-1f, m),
                                         _mm256_mul_ps (linear (2.0000714765e-1f, -1.6668057665e-1f, m), m2));
    const auto highTerms =
        _mm256_add_ps (linear (1.4249322787e-1f, -1.2420140846e-1f, m),
                       _mm256_mul_ps (linear (1.1676998740e-1f, -1.1514610310e-1f, m), m2));
    auto y = _mm256_add_ps (_mm256_add_ps (lowTerms, _mm256_mul_ps (highTerms, m4)),
                            _mm256_mul_ps (constant (7.0376836292e-2f), m8));

    y = _mm256_mul_ps (_mm256_mul_ps (y, m), m2);
    y = _mm256_add_ps (y, _mm256_mul_ps (exponent, constant (-2.12194440e-4f)));
    y = _mm256_sub_ps (y, _mm256_mul_ps (m2, constant (0.5f)));
    return _mm256_add_ps (_mm256_add_ps (m, y), _mm256_mul_ps (exponent, constant (0.693359375f)));
}

// e raised to x for x within about ±80: a polynomial on the reduced argument and an exponent built in
// the bits; exactly 1 at 0.
[[gnu::always_inline]] inline __m256 exponential (__m256 x)
{
    const auto whole =
        _mm256_floor_ps (_mm256_add_ps (_mm256_mul_ps (x, constant (1.44269504088896341f)), constant (0.5f)));
    x = _mm256_sub_ps (x, _mm256_mul_ps (whole, constant (0.693359375f)));
    x = _mm256_sub_ps (x, _mm256_mul_ps (whole, constant (-2.12194440e-4f)));

    const auto x2 = _mm256_mul_ps (x, x);
    const auto y = _mm256_add_ps (
        _mm256_add_ps (linear (5.0000001201e-1f, 1.6666665459e-1f, x),
                       _mm256_mul_ps (linear (4.1665795894e-2f, 8.3334519073e-3f, x), x2)),
        _mm256_mul_ps (linear (1.3981999507e-3f, 1.9875691500e-4f, x), _mm256_mul_ps (x2, x2)));

    const auto value = _mm256_add_ps (_mm256_add_ps (_mm256_mul_ps (y, x2), x), constant (1.0f));
    const auto scale =
        _mm256_slli_epi32 (_mm256_add_epi32 (_mm256_cvttps_epi32 (whole), _mm256_set1_epi32 (127)), 23);
    return _mm256_mul_ps (value, _mm256_castsi256_ps (scale));
}

// The gain curve of one band, for eight consecutive detected levels at once.
struct BandCurve
{
    BandCurve (const GainCurve& curve, int band)
        : upper (constant ((float) curve.upperThresholdDb[band])),
          lower (constant ((float) curve.lowerThresholdDb[band])),
          floor (constant ((float) curve.floorThresholdDb[band])),
          floorSlope (constant ((float) (curve.floorRatio[band] - 1.0))),
          target (constant ((float) curve.bandGainDb[band])),
          rampScale (constant ((float) (1.0 / (curve.lowerThresholdDb[band] - curve.upperThresholdDb[band]))))
    {
    }

    // Linear gains for detected levels (linear, single precision), never detecting below -100 dBFS.
    __m256 gains (__m256 detected) const
    {
        const auto silentDb = constant (-100.0f);
        const auto audible = _mm256_cmp_ps (detected, _mm256_setzero_ps(), _CMP_GT_OQ);
        const auto positive = _mm256_blendv_ps (constant (1.0f), detected, audible);
        auto levelDb = _mm256_mul_ps (logarithm (positive), constant (8.685889638065037f)); // 20 / ln 10
        levelDb = _mm256_max_ps (_mm256_blendv_ps (silentDb, levelDb, audible), silentDb);

        // Every region's gain in dB, then the region the level is in.
        const auto belowFloor =
            _mm256_add_ps (_mm256_mul_ps (_mm256_sub_ps (levelDb, floor), floorSlope), target);
        const auto onRamp = _mm256_mul_ps (_mm256_mul_ps (_mm256_sub_ps (levelDb, upper), rampScale), target);
        auto gainDb = _mm256_blendv_ps (onRamp, target, _mm256_cmp_ps (levelDb, lower, _CMP_LE_OQ));
        gainDb = _mm256_blendv_ps (gainDb, belowFloor, _mm256_cmp_ps (levelDb, floor, _CMP_LE_OQ));

        // 10^(d/20) = e^(d ln 10 / 20); nothing at or below -100 dB; exactly 1 from the upper threshold.
        auto gain = exponential (_mm256_mul_ps (gainDb, constant (0.05f * 2.302585092994046f)));
        gain = _mm256_and_ps (gain, _mm256_cmp_ps (gainDb, silentDb, _CMP_GT_OQ));
        return _mm256_blendv_ps (gain, constant (1.0f), _mm256_cmp_ps (levelDb, upper, _CMP_GE_OQ));
    }

    __m256 upper, lower, floor, floorSlope, target, rampScale;
};

// Runs of this many samples: the followers first, then the gains, from a small table on the stack.
constexpr int chunk = 64;
} // namespace

void dynamicsAvx2 (const GainCurve& curve, BandEnvelope* envelopes, float* const* bands, int numChannels,
                   int numSamples)
{
    const auto usedLanes = numChannels * numBands;
    const auto signBit = constant (-0.0f);

    alignas (32) double level[lanes], attack[lanes], release[lanes];
    for (int lane = 0; lane < lanes; ++lane)
    {
        // A mono block runs silence through the right channel's lanes and leaves their levels alone.
        level[lane] = lane < usedLanes ? envelopes[lane].level : 0.0;
        attack[lane] = envelopes[lane].attackCoefficient;
        release[lane] = envelopes[lane].releaseCoefficient;
    }

    __m256d levels[2] = {_mm256_load_pd (level), _mm256_load_pd (level + 4)};
    const __m256d attacks[2] = {_mm256_load_pd (attack), _mm256_load_pd (attack + 4)};
    const __m256d releases[2] = {_mm256_load_pd (release), _mm256_load_pd (release + 4)};

    alignas (32) float detected[lanes][chunk + 8];

    for (int start = 0; start < numSamples; start += chunk)
    {
        const auto length = numSamples - start < chunk ? numSamples - start : chunk;

        // The followers, the only recurrence: all eight advance together, sample by sample, in double.
        const auto follow = [&] (__m256 input)
        {
            const auto magnitude = _mm256_andnot_ps (signBit, input);
            const __m256d magnitudes[2] = {_mm256_cvtps_pd (_mm256_castps256_ps128 (magnitude)),
                                           _mm256_cvtps_pd (_mm256_extractf128_ps (magnitude, 1))};

            // Toward a higher peak at the attack speed, otherwise at the release speed.
            for (int half = 0; half < 2; ++half)
            {
                const auto rising = _mm256_cmp_pd (magnitudes[half], levels[half], _CMP_GT_OQ);
                const auto coefficient = _mm256_blendv_pd (releases[half], attacks[half], rising);
                levels[half] = _mm256_add_pd (
                    levels[half],
                    _mm256_mul_pd (_mm256_sub_pd (magnitudes[half], levels[half]), coefficient));
            }

            return _mm256_set_m128 (_mm256_cvtpd_ps (levels[1]), _mm256_cvtpd_ps (levels[0]));
        };

        // Eight samples at a time, turned from lane-by-sample into sample-by-lane and back.
        alignas (32) static constexpr float silence[8]{};
        int i = 0;
        for (; i + 8 <= length; i += 8)
        {
            __m256 rows[8];
            for (int lane = 0; lane < lanes; ++lane)
                rows[lane] = _mm256_loadu_ps (lane < usedLanes ? bands[lane] + start + i : silence);

            transpose (rows);
            for (auto& row : rows)
                row = follow (row);
            transpose (rows);

            for (int lane = 0; lane < lanes; ++lane)
                _mm256_store_ps (detected[lane] + i, rows[lane]);
        }

        for (; i < length; ++i)
        {
            alignas (32) float samples[lanes]{};
            for (int lane = 0; lane < usedLanes; ++lane)
                samples[lane] = bands[lane][start + i];

            alignas (32) float levelsNow[lanes];
            _mm256_store_ps (levelsNow, follow (_mm256_load_ps (samples)));
            for (int lane = 0; lane < usedLanes; ++lane)
                detected[lane][i] = levelsNow[lane];
        }

        // The last vector of a short run reads past it: quiet padding, never used.
        for (int lane = 0; lane < usedLanes; ++lane)
            for (int padding = length; padding < chunk + 8; ++padding)
                detected[lane][padding] = 0.0f;

        // The gains: each band's samples eight at a time, independent of each other.
        for (int lane = 0; lane < usedLanes; ++lane)
        {
            const BandCurve bandCurve (curve, lane % numBands);
            auto* samples = bands[lane] + start;
            int offset = 0;

            for (; offset + 8 <= length; offset += 8)
            {
                const auto gain = bandCurve.gains (_mm256_load_ps (detected[lane] + offset));
                _mm256_storeu_ps (samples + offset, _mm256_mul_ps (_mm256_loadu_ps (samples + offset), gain));
            }

            if (offset < length)
            {
                alignas (32) float tail[8]{};
                for (int t = 0; t < length - offset; ++t)
                    tail[t] = samples[offset + t];
                const auto gain = bandCurve.gains (_mm256_load_ps (detected[lane] + offset));
                _mm256_store_ps (tail, _mm256_mul_ps (_mm256_load_ps (tail), gain));
                for (int t = 0; t < length - offset; ++t)
                    samples[offset + t] = tail[t];
            }
        }
    }

    _mm256_store_pd (level, levels[0]);
    _mm256_store_pd (level + 4, levels[1]);
    for (int lane = 0; lane < usedLanes; ++lane)
        envelopes[lane].level = level[lane];
}
} // namespace kernels
