#pragma once

// For the AVX2 kernels only: the band followers and the gain curve on one vector per sample, holding that
// sample of all eight lanes (channel * 4 + band). The followers advance together in double precision, and
// the gain curve gives the eight gains in one branch-free evaluation, within 1e-5 of the straightforward
// kernel. The files that include this are compiled for AVX2 and FMA.
#include "Kernels.h"

#include <immintrin.h>

namespace kernels::avx2
{
inline constexpr int lanes = maxChannels * numBands;

inline constexpr double silentDb = -100.0;

inline __m256 constant (float value)
{
    return _mm256_set1_ps (value);
}

// log2 of positive normal floats (+inf gives 128). With x = m 2^e and m in [sqrt(1/2), sqrt(2)),
// log2(m) = 2 atanh(s) / ln 2 with s = (m - 1) / (m + 1), |s| <= 0.172: five terms of the series leave
// an error of about 1e-9, below the float rounding of the result.
[[gnu::always_inline]] inline __m256 log2Of (__m256 x)
{
    const auto offset = _mm256_set1_epi32 (0x3f3504f3); // sqrt(1/2)
    const auto shifted = _mm256_sub_epi32 (_mm256_castps_si256 (x), offset);
    const auto exponent = _mm256_cvtepi32_ps (_mm256_srai_epi32 (shifted, 23));
    const auto m = _mm256_castsi256_ps (
        _mm256_add_epi32 (_mm256_and_si256 (shifted, _mm256_set1_epi32 (0x007fffff)), offset));

    const auto s = _mm256_div_ps (_mm256_sub_ps (m, constant (1.0f)), _mm256_add_ps (m, constant (1.0f)));
    const auto z = _mm256_mul_ps (s, s);
    const auto z2 = _mm256_mul_ps (z, z);

    const auto low = _mm256_fmadd_ps (constant (log2Terms[1]), z, constant (log2Terms[0]));
    const auto high = _mm256_fmadd_ps (constant (log2Terms[3]), z, constant (log2Terms[2]));
    const auto highest = _mm256_fmadd_ps (constant (log2Terms[4]), z2, high);
    const auto series = _mm256_fmadd_ps (highest, z2, low);
    return _mm256_fmadd_ps (series, s, exponent);
}

// 2 raised to y for |y| below 126: the nearest integer goes into the exponent bits, the rest (|f| <= 1/2)
// through the Taylor series of 2^f up to f^7 (relative error about 3e-9). Exactly 1 at 0.
[[gnu::always_inline]] inline __m256 exp2Of (__m256 y)
{
    const auto whole = _mm256_round_ps (y, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    const auto f = _mm256_sub_ps (y, whole);
    const auto f2 = _mm256_mul_ps (f, f);
    const auto f4 = _mm256_mul_ps (f2, f2);

    const auto c01 = _mm256_fmadd_ps (constant (exp2Terms[1]), f, constant (exp2Terms[0]));
    const auto c23 = _mm256_fmadd_ps (constant (exp2Terms[3]), f, constant (exp2Terms[2]));
    const auto c45 = _mm256_fmadd_ps (constant (exp2Terms[5]), f, constant (exp2Terms[4]));
    const auto c67 = _mm256_fmadd_ps (constant (exp2Terms[7]), f, constant (exp2Terms[6]));
    const auto lower = _mm256_fmadd_ps (c23, f2, c01);
    const auto upper = _mm256_fmadd_ps (c67, f2, c45);
    const auto fraction = _mm256_fmadd_ps (upper, f4, lower);

    const auto scale =
        _mm256_slli_epi32 (_mm256_add_epi32 (_mm256_cvtps_epi32 (whole), _mm256_set1_epi32 (127)), 23);
    return _mm256_mul_ps (fraction, _mm256_castsi256_ps (scale));
}

using PerBand = double[numBands];

// A band's value in both channels' lanes.
inline __m256 byLane (const PerBand& values)
{
    const auto v = [&] (int band) { return (float) values[band]; };
    return _mm256_setr_ps (v (0), v (1), v (2), v (3), v (0), v (1), v (2), v (3));
}

// The gain curve of all eight lanes, as lines in log2 terms (CurveLines). The regions are told apart by
// comparing the linear level with the linear thresholds.
struct LaneCurves
{
    explicit LaneCurves (const GainCurve& c)
    {
        const auto lines = curveLines (c);
        upper = exp2Of (byLane (lines.upperOctaves));
        lower = exp2Of (byLane (lines.lowerOctaves));
        floor = exp2Of (byLane (lines.floorOctaves));
        rampSlope = byLane (lines.rampSlope);
        rampOffset = byLane (lines.rampOffset);
        targetOffset = byLane (lines.targetOffset);
        floorSlope = byLane (lines.floorSlope);
        floorOffset = byLane (lines.floorOffset);
    }

    // Linear gains for eight detected levels (linear, single precision); levels below -100 dBFS, zero
    // and NaN count as -100 dBFS, and a gain of -100 dB or less is silence.
    __m256 gains (__m256 detected) const
    {
        const auto quietest = constant (1.0e-5f); // -100 dBFS
        const auto level = _mm256_max_ps (detected, quietest);

        const auto aboveUpper = _mm256_cmp_ps (level, upper, _CMP_GE_OQ);
        const auto atOrBelowLower = _mm256_cmp_ps (level, lower, _CMP_LE_OQ);
        const auto atOrBelowFloor = _mm256_cmp_ps (level, floor, _CMP_LE_OQ);

        auto slope = _mm256_blendv_ps (rampSlope, _mm256_and_ps (atOrBelowFloor, floorSlope), atOrBelowLower);
        auto offset = _mm256_blendv_ps (
            rampOffset, _mm256_blendv_ps (targetOffset, floorOffset, atOrBelowFloor), atOrBelowLower);
        slope = _mm256_andnot_ps (aboveUpper, slope);
        offset = _mm256_andnot_ps (aboveUpper, offset);

        const auto gainOctaves = _mm256_fmadd_ps (slope, log2Of (level), offset);
        const auto audible =
            _mm256_cmp_ps (gainOctaves, constant ((float) (silentDb * octavesPerDecibel)), _CMP_GT_OQ);
        return _mm256_and_ps (exp2Of (gainOctaves), audible);
    }

    __m256 upper, lower, floor, rampSlope, rampOffset, targetOffset, floorSlope, floorOffset;
};

// The eight peak followers in double precision, two vectors of four lanes.
struct Followers
{
    Followers (const BandEnvelope* envelopes, int usedLanes)
    {
        alignas (32) double level[lanes], attack[lanes], release[lanes];
        for (int lane = 0; lane < lanes; ++lane)
        {
            // A mono block runs silence through the right channel's lanes and leaves their levels alone.
            level[lane] = lane < usedLanes ? envelopes[lane].level : 0.0;
            attack[lane] = envelopes[lane].attackCoefficient;
            release[lane] = envelopes[lane].releaseCoefficient;
        }

        for (int half = 0; half < 2; ++half)
        {
            levels[half] = _mm256_load_pd (level + 4 * half);
            attacks[half] = _mm256_load_pd (attack + 4 * half);
            releases[half] = _mm256_load_pd (release + 4 * half);
        }
    }

    // Advances every lane by one sample and gives the detected levels in single precision.
    __m256 follow (__m256 input)
    {
        const auto magnitude = _mm256_andnot_ps (constant (-0.0f), input);
        const __m256d magnitudes[2] = {_mm256_cvtps_pd (_mm256_castps256_ps128 (magnitude)),
                                       _mm256_cvtps_pd (_mm256_extractf128_ps (magnitude, 1))};

        // Toward a higher peak at the attack speed, otherwise at the release speed.
        for (int half = 0; half < 2; ++half)
        {
            const auto rising = _mm256_cmp_pd (magnitudes[half], levels[half], _CMP_GT_OQ);
            const auto coefficient = _mm256_blendv_pd (releases[half], attacks[half], rising);
            levels[half] =
                _mm256_fmadd_pd (_mm256_sub_pd (magnitudes[half], levels[half]), coefficient, levels[half]);
        }

        return _mm256_set_m128 (_mm256_cvtpd_ps (levels[1]), _mm256_cvtpd_ps (levels[0]));
    }

    void storeInto (BandEnvelope* envelopes, int usedLanes) const
    {
        alignas (32) double level[lanes];
        _mm256_store_pd (level, levels[0]);
        _mm256_store_pd (level + 4, levels[1]);
        for (int lane = 0; lane < usedLanes; ++lane)
            envelopes[lane].level = level[lane];
    }

    __m256d levels[2], attacks[2], releases[2];
};
} // namespace kernels::avx2
