#pragma once

// For the AVX2 and AVX-512 kernels only: the band followers and the gain curve on one vector per sample,
// holding that sample of all eight lanes (channel * 4 + band). The followers advance together in double
// precision, and the gain curve gives the eight gains in one branch-free evaluation (or sixteen, two
// samples' worth, with AVX-512), within 1e-5 of the straightforward kernel. The files that include this are
// compiled for AVX2 and FMA, or for AVX-512 as well.
#include "Kernels.h"

#include <cmath>
#include <immintrin.h>

namespace kernels::avx2
{
// Internal to each file that includes this: those are compiled for different instruction sets, and the
// linker must not pick one file's copy of a function for another.
namespace
{
inline constexpr int lanes = maxChannels * numBands;

inline constexpr double silentDb = -100.0;

// Single-precision vectors by width in floats: eight lanes (AVX2), and sixteen (AVX-512, two samples of the
// eight lanes) in the files compiled for it. A comparison gives a mask that selects lanes. Each operation
// rounds every lane as the other width does, so the gains come out the same whichever width computes them.
template <int width> struct Floats;

template <> struct Floats<8>
{
    using Vector = __m256;
    using Integers = __m256i;
    using Mask = __m256;

    static Vector constant (float value) { return _mm256_set1_ps (value); }
    static Vector load (const float* aligned) { return _mm256_load_ps (aligned); }
    static Integers integer (int value) { return _mm256_set1_epi32 (value); }
    static Vector add (Vector a, Vector b) { return _mm256_add_ps (a, b); }
    static Vector sub (Vector a, Vector b) { return _mm256_sub_ps (a, b); }
    static Vector mul (Vector a, Vector b) { return _mm256_mul_ps (a, b); }
    static Vector div (Vector a, Vector b) { return _mm256_div_ps (a, b); }
    static Vector max (Vector a, Vector b) { return _mm256_max_ps (a, b); }
    static Vector fmadd (Vector a, Vector b, Vector c) { return _mm256_fmadd_ps (a, b, c); }
    static Vector roundToNearest (Vector v)
    {
        return _mm256_round_ps (v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    }
    static Integers toIntegers (Vector v) { return _mm256_cvtps_epi32 (v); }
    static Vector fromIntegers (Integers i) { return _mm256_cvtepi32_ps (i); }
    static Integers bitsOf (Vector v) { return _mm256_castps_si256 (v); }
    static Vector fromBits (Integers i) { return _mm256_castsi256_ps (i); }
    static Integers addIntegers (Integers a, Integers b) { return _mm256_add_epi32 (a, b); }
    static Integers subIntegers (Integers a, Integers b) { return _mm256_sub_epi32 (a, b); }
    static Integers andIntegers (Integers a, Integers b) { return _mm256_and_si256 (a, b); }
    static Integers shiftRight23 (Integers i) { return _mm256_srai_epi32 (i, 23); }
    static Integers shiftLeft23 (Integers i) { return _mm256_slli_epi32 (i, 23); }
    static Mask atLeast (Vector a, Vector b) { return _mm256_cmp_ps (a, b, _CMP_GE_OQ); }
    static Mask atMost (Vector a, Vector b) { return _mm256_cmp_ps (a, b, _CMP_LE_OQ); }
    static Mask above (Vector a, Vector b) { return _mm256_cmp_ps (a, b, _CMP_GT_OQ); }
    static Vector select (Mask where, Vector otherwise, Vector there)
    {
        return _mm256_blendv_ps (otherwise, there, where);
    }
    static Vector zeroUnless (Mask where, Vector v) { return _mm256_and_ps (where, v); }

    // Consecutive samples of the eight lanes, one per vector.
    static constexpr int samplesPerVector = 1;
    static Vector join (const __m256* samples) { return samples[0]; }
    static void split (Vector v, __m256* samples) { samples[0] = v; }
};

#if defined(__AVX512F__) && defined(__AVX512DQ__)
template <> struct Floats<16>
{
    using Vector = __m512;
    using Integers = __m512i;
    using Mask = __mmask16;

    static Vector constant (float value) { return _mm512_set1_ps (value); }
    static Vector load (const float* aligned) { return _mm512_load_ps (aligned); }
    static Integers integer (int value) { return _mm512_set1_epi32 (value); }
    static Vector add (Vector a, Vector b) { return _mm512_add_ps (a, b); }
    static Vector sub (Vector a, Vector b) { return _mm512_sub_ps (a, b); }
    static Vector mul (Vector a, Vector b) { return _mm512_mul_ps (a, b); }
    static Vector div (Vector a, Vector b) { return _mm512_div_ps (a, b); }
    static Vector max (Vector a, Vector b) { return _mm512_max_ps (a, b); }
    static Vector fmadd (Vector a, Vector b, Vector c) { return _mm512_fmadd_ps (a, b, c); }
    static Vector roundToNearest (Vector v)
    {
        return _mm512_roundscale_ps (v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    }
    static Integers toIntegers (Vector v) { return _mm512_cvtps_epi32 (v); }
    static Vector fromIntegers (Integers i) { return _mm512_cvtepi32_ps (i); }
    static Integers bitsOf (Vector v) { return _mm512_castps_si512 (v); }
    static Vector fromBits (Integers i) { return _mm512_castsi512_ps (i); }
    static Integers addIntegers (Integers a, Integers b) { return _mm512_add_epi32 (a, b); }
    static Integers subIntegers (Integers a, Integers b) { return _mm512_sub_epi32 (a, b); }
    static Integers andIntegers (Integers a, Integers b) { return _mm512_and_si512 (a, b); }
    static Integers shiftRight23 (Integers i) { return _mm512_srai_epi32 (i, 23); }
    static Integers shiftLeft23 (Integers i) { return _mm512_slli_epi32 (i, 23); }
    static Mask atLeast (Vector a, Vector b) { return _mm512_cmp_ps_mask (a, b, _CMP_GE_OQ); }
    static Mask atMost (Vector a, Vector b) { return _mm512_cmp_ps_mask (a, b, _CMP_LE_OQ); }
    static Mask above (Vector a, Vector b) { return _mm512_cmp_ps_mask (a, b, _CMP_GT_OQ); }
    static Vector select (Mask where, Vector otherwise, Vector there)
    {
        return _mm512_mask_blend_ps (where, otherwise, there);
    }
    static Vector zeroUnless (Mask where, Vector v) { return _mm512_maskz_mov_ps (where, v); }

    // Consecutive samples of the eight lanes, two per vector.
    static constexpr int samplesPerVector = 2;
    static Vector join (const __m256* samples)
    {
        return _mm512_insertf32x8 (_mm512_castps256_ps512 (samples[0]), samples[1], 1);
    }
    static void split (Vector v, __m256* samples)
    {
        samples[0] = _mm512_castps512_ps256 (v);
        samples[1] = _mm512_extractf32x8_ps (v, 1);
    }
};
#endif

// log2 of positive normal floats (+inf gives 128). With x = m 2^e and m in [sqrt(1/2), sqrt(2)),
// log2(m) = 2 atanh(s) / ln 2 with s = (m - 1) / (m + 1), |s| <= 0.172: five terms of the series leave
// an error of about 1e-9, below the float rounding of the result.
template <int width>
[[gnu::always_inline]] inline typename Floats<width>::Vector log2Of (typename Floats<width>::Vector x)
{
    using F = Floats<width>;
    const auto offset = F::integer (0x3f3504f3); // sqrt(1/2)
    const auto shifted = F::subIntegers (F::bitsOf (x), offset);
    const auto exponent = F::fromIntegers (F::shiftRight23 (shifted));
    const auto m = F::fromBits (F::addIntegers (F::andIntegers (shifted, F::integer (0x007fffff)), offset));

    const auto one = F::constant (1.0f);
    const auto s = F::div (F::sub (m, one), F::add (m, one));
    const auto z = F::mul (s, s);
    const auto z2 = F::mul (z, z);

    const auto low = F::fmadd (F::constant (log2Terms[1]), z, F::constant (log2Terms[0]));
    const auto high = F::fmadd (F::constant (log2Terms[3]), z, F::constant (log2Terms[2]));
    const auto highest = F::fmadd (F::constant (log2Terms[4]), z2, high);
    const auto series = F::fmadd (highest, z2, low);
    return F::fmadd (series, s, exponent);
}

// 2 raised to y for |y| below 125: the rest (|f| <= 1/2) through the Taylor series of 2^f up to f^7
// (relative error about 3e-9), the nearest integer added to that value's exponent bits (the product
// with 2^whole exactly, without a multiply). Exactly 1 at 0.
template <int width>
[[gnu::always_inline]] inline typename Floats<width>::Vector exp2Of (typename Floats<width>::Vector y)
{
    using F = Floats<width>;
    const auto whole = F::roundToNearest (y);
    const auto f = F::sub (y, whole);
    const auto f2 = F::mul (f, f);
    const auto f4 = F::mul (f2, f2);

    const auto term = [] (int k) { return F::constant (exp2Terms[k]); };
    const auto c01 = F::fmadd (term (1), f, term (0));
    const auto c23 = F::fmadd (term (3), f, term (2));
    const auto c45 = F::fmadd (term (5), f, term (4));
    const auto c67 = F::fmadd (term (7), f, term (6));
    const auto lower = F::fmadd (c23, f2, c01);
    const auto upper = F::fmadd (c67, f2, c45);
    const auto fraction = F::fmadd (upper, f4, lower);

    return F::fromBits (F::addIntegers (F::bitsOf (fraction), F::shiftLeft23 (F::toIntegers (whole))));
}

using PerBand = double[numBands];

// A band's value in both channels' lanes.
inline __m256 byLane (const PerBand& values)
{
    const auto v = [&] (int band) { return (float) values[band]; };
    return _mm256_setr_ps (v (0), v (1), v (2), v (3), v (0), v (1), v (2), v (3));
}

// The gain curve's constants by lane, as the vectors below take them. The regions are told apart by
// comparing the linear level with the linear thresholds.
inline void makeCurveLanes (const GainCurve& c, CurveLanes& curveLanes)
{
    const auto lines = curveLines (c);
    const auto store = [] (float (&twice)[CurveLanes::width], __m256 eight)
    {
        _mm256_store_ps (twice, eight);
        _mm256_store_ps (twice + lanes, eight);
    };
    store (curveLanes.upper, exp2Of<8> (byLane (lines.upperOctaves)));
    store (curveLanes.lower, exp2Of<8> (byLane (lines.lowerOctaves)));
    store (curveLanes.floor, exp2Of<8> (byLane (lines.floorOctaves)));
    store (curveLanes.rampSlope, byLane (lines.rampSlope));
    store (curveLanes.rampOffset, byLane (lines.rampOffset));
    store (curveLanes.targetOffset, byLane (lines.targetOffset));
    store (curveLanes.floorSlope, byLane (lines.floorSlope));
    store (curveLanes.floorOffset, byLane (lines.floorOffset));
}

// The gain curve of all eight lanes, as lines in log2 terms (CurveLines), in vectors of eight lanes or of
// two samples of them. The constants are read where the curve lanes are kept: they would not stay in
// registers beside the engine's, and a copy would cost every block.
template <int width = 8> struct LaneCurves
{
    using F = Floats<width>;
    using Vector = typename F::Vector;

    explicit LaneCurves (const CurveLanes& c) : curve (c) {}

    // Linear gains for detected levels (linear, single precision); levels below -100 dBFS, zero and NaN
    // count as -100 dBFS, and a gain of -100 dB or less is silence.
    Vector gains (Vector detected) const
    {
        const auto quietest = F::constant (1.0e-5f); // -100 dBFS
        const auto level = F::max (detected, quietest);
        const auto upper = F::load (curve.upper), lower = F::load (curve.lower),
                   floor = F::load (curve.floor);
        const auto rampSlope = F::load (curve.rampSlope), floorSlope = F::load (curve.floorSlope);
        const auto rampOffset = F::load (curve.rampOffset), targetOffset = F::load (curve.targetOffset),
                   floorOffset = F::load (curve.floorOffset);

        const auto aboveUpper = F::atLeast (level, upper);
        const auto atOrBelowLower = F::atMost (level, lower);
        const auto atOrBelowFloor = F::atMost (level, floor);

        const auto slope = F::select (atOrBelowLower, rampSlope, F::zeroUnless (atOrBelowFloor, floorSlope));
        const auto offset =
            F::select (atOrBelowLower, rampOffset, F::select (atOrBelowFloor, targetOffset, floorOffset));

        const auto gainOctaves = F::fmadd (slope, log2Of<width> (level), offset);
        const auto audible = F::above (gainOctaves, F::constant ((float) (silentDb * octavesPerDecibel)));
        // From the upper threshold up the gain is 1 (as 2^(0 log2(level) + 0) comes out), set last, off the
        // chain of the logarithm and the power.
        return F::select (aboveUpper, F::zeroUnless (audible, exp2Of<width> (gainOctaves)),
                          F::constant (1.0f));
    }

private:
    const CurveLanes& curve;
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
        const auto magnitude = _mm256_andnot_ps (_mm256_set1_ps (-0.0f), input);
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

    void storeInto (BandEnvelope* envelopes, int usedLanes) const { store (envelopes, usedLanes, levels); }

    // As storeInto, but a level at NaN or infinity is stored as 0; gives the mask of the lanes in use that
    // had one.
    unsigned storeClearingNonFinite (BandEnvelope* envelopes, int usedLanes) const
    {
        __m256d finiteLevels[2];
        unsigned nonFinite = 0;
        for (int half = 0; half < 2; ++half)
        {
            const auto magnitude = _mm256_andnot_pd (_mm256_set1_pd (-0.0), levels[half]);
            const auto finite = _mm256_cmp_pd (magnitude, _mm256_set1_pd (HUGE_VAL), _CMP_LT_OQ);
            finiteLevels[half] = _mm256_and_pd (finite, levels[half]);
            nonFinite |= (~(unsigned) _mm256_movemask_pd (finite) & 0xfu) << (4 * half);
        }
        store (envelopes, usedLanes, finiteLevels);
        return nonFinite & ((1u << usedLanes) - 1u);
    }

    __m256d levels[2], attacks[2], releases[2];

private:
    static void store (BandEnvelope* envelopes, int usedLanes, const __m256d (&values)[2])
    {
        alignas (32) double level[lanes];
        _mm256_store_pd (level, values[0]);
        _mm256_store_pd (level + 4, values[1]);
        for (int lane = 0; lane < usedLanes; ++lane)
            envelopes[lane].level = level[lane];
    }
};
} // namespace
} // namespace kernels::avx2
