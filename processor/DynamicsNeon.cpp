// The band dynamics on aarch64 with NEON. Four samples of a channel at a time are turned from
// lane-by-sample into sample-by-lane, so that one vector holds one sample of the channel's four bands:
// the followers advance together in double precision with the straightforward kernel's arithmetic, and
// the gain curve gives the four gains of that sample in one branch-free evaluation. It stays within 1e-5
// of the straightforward kernel.
#include "Kernels.h"
#include "NeonTranspose.h"

namespace kernels
{
namespace
{
constexpr double silentDb = -100.0;

float32x4_t constant (float value)
{
    return vdupq_n_f32 (value);
}

// a + b * c, fused.
[[gnu::always_inline]] inline float32x4_t multiplyAdd (float32x4_t b, float32x4_t c, float32x4_t a)
{
    return vfmaq_f32 (a, b, c);
}

// log2 of positive normal floats (+inf gives 128). With x = m 2^e and m in [sqrt(1/2), sqrt(2)),
// log2(m) = 2 atanh(s) / ln 2 with s = (m - 1) / (m + 1), |s| <= 0.172: five terms of the series leave
// an error of about 1e-9, below the float rounding of the result.
[[gnu::always_inline]] inline float32x4_t log2Of (float32x4_t x)
{
    const auto offset = vdupq_n_s32 (0x3f3504f3); // sqrt(1/2)
    const auto shifted = vsubq_s32 (vreinterpretq_s32_f32 (x), offset);
    const auto exponent = vcvtq_f32_s32 (vshrq_n_s32 (shifted, 23));
    const auto m = vreinterpretq_f32_s32 (vaddq_s32 (vandq_s32 (shifted, vdupq_n_s32 (0x007fffff)), offset));

    const auto s = vdivq_f32 (vsubq_f32 (m, constant (1.0f)), vaddq_f32 (m, constant (1.0f)));
    const auto z = vmulq_f32 (s, s);
    const auto z2 = vmulq_f32 (z, z);

    const auto low = multiplyAdd (constant (log2Terms[1]), z, constant (log2Terms[0]));
    const auto high = multiplyAdd (constant (log2Terms[3]), z, constant (log2Terms[2]));
    const auto highest = multiplyAdd (constant (log2Terms[4]), z2, high);
    const auto series = multiplyAdd (highest, z2, low);
    return multiplyAdd (series, s, exponent);
}

// 2 raised to y for |y| below 125: the rest (|f| <= 1/2) through the Taylor series of 2^f up to f^7
// (relative error about 3e-9), the nearest integer added to that value's exponent bits. Exactly 1 at 0.
[[gnu::always_inline]] inline float32x4_t exp2Of (float32x4_t y)
{
    const auto whole = vrndnq_f32 (y);
    const auto f = vsubq_f32 (y, whole);
    const auto f2 = vmulq_f32 (f, f);
    const auto f4 = vmulq_f32 (f2, f2);

    const auto c01 = multiplyAdd (constant (exp2Terms[1]), f, constant (exp2Terms[0]));
    const auto c23 = multiplyAdd (constant (exp2Terms[3]), f, constant (exp2Terms[2]));
    const auto c45 = multiplyAdd (constant (exp2Terms[5]), f, constant (exp2Terms[4]));
    const auto c67 = multiplyAdd (constant (exp2Terms[7]), f, constant (exp2Terms[6]));
    const auto lower = multiplyAdd (c23, f2, c01);
    const auto upper = multiplyAdd (c67, f2, c45);
    const auto fraction = multiplyAdd (upper, f4, lower);

    // The product with 2^whole, exactly, without a multiply.
    return vreinterpretq_f32_s32 (
        vaddq_s32 (vreinterpretq_s32_f32 (fraction), vshlq_n_s32 (vcvtq_s32_f32 (whole), 23)));
}

using PerBand = double[numBands];

float32x4_t byBand (const PerBand& values)
{
    const float v[numBands] = {(float) values[0], (float) values[1], (float) values[2], (float) values[3]};
    return vld1q_f32 (v);
}

// Where the mask is set, b, else a.
float32x4_t select (uint32x4_t mask, float32x4_t b, float32x4_t a)
{
    return vbslq_f32 (mask, b, a);
}

float32x4_t onlyWhere (uint32x4_t mask, float32x4_t value)
{
    return vreinterpretq_f32_u32 (vandq_u32 (vreinterpretq_u32_f32 (value), mask));
}

// The gain curve of a channel's four bands, as lines in log2 terms (CurveLines). The regions are told apart
// by comparing the linear level with the linear thresholds.
struct BandCurves
{
    explicit BandCurves (const GainCurve& c)
    {
        const auto lines = curveLines (c);
        upper = exp2Of (byBand (lines.upperOctaves));
        lower = exp2Of (byBand (lines.lowerOctaves));
        floor = exp2Of (byBand (lines.floorOctaves));
        rampSlope = byBand (lines.rampSlope);
        rampOffset = byBand (lines.rampOffset);
        targetOffset = byBand (lines.targetOffset);
        floorSlope = byBand (lines.floorSlope);
        floorOffset = byBand (lines.floorOffset);
    }

    // Linear gains for four detected levels (linear, single precision); levels below -100 dBFS, zero and
    // NaN count as -100 dBFS, and a gain of -100 dB or less is silence.
    float32x4_t gains (float32x4_t detected) const
    {
        const auto level = vmaxnmq_f32 (detected, constant (1.0e-5f)); // -100 dBFS; NaN gives the other

        const auto aboveUpper = vcgeq_f32 (level, upper);
        const auto atOrBelowLower = vcleq_f32 (level, lower);
        const auto atOrBelowFloor = vcleq_f32 (level, floor);

        const auto slope = select (atOrBelowLower, onlyWhere (atOrBelowFloor, floorSlope), rampSlope);
        const auto offset =
            select (atOrBelowLower, select (atOrBelowFloor, floorOffset, targetOffset), rampOffset);

        const auto gainOctaves = multiplyAdd (slope, log2Of (level), offset);
        const auto audible = vcgtq_f32 (gainOctaves, constant ((float) (silentDb * octavesPerDecibel)));
        // From the upper threshold up the gain is 1 (as 2^(0 log2(level) + 0) comes out), set last.
        return select (aboveUpper, constant (1.0f), onlyWhere (audible, exp2Of (gainOctaves)));
    }

    float32x4_t upper, lower, floor, rampSlope, rampOffset, targetOffset, floorSlope, floorOffset;
};

// A channel's four peak followers in double precision, two vectors of two lanes, advanced with the
// straightforward kernel's unfused arithmetic.
struct Followers
{
    Followers() = default;
    explicit Followers (const BandEnvelope* envelopes)
    {
        for (int half = 0; half < 2; ++half)
        {
            const auto& a = envelopes[2 * half];
            const auto& b = envelopes[2 * half + 1];
            levels[half] = float64x2_t{a.level, b.level};
            attacks[half] = float64x2_t{a.attackCoefficient, b.attackCoefficient};
            releases[half] = float64x2_t{a.releaseCoefficient, b.releaseCoefficient};
        }
    }

    // Advances every band by one sample and gives the detected levels in single precision.
    float32x4_t follow (float32x4_t input)
    {
        const auto magnitude = vabsq_f32 (input);
        const float64x2_t magnitudes[2] = {vcvt_f64_f32 (vget_low_f32 (magnitude)),
                                           vcvt_high_f64_f32 (magnitude)};

        // Toward a higher peak at the attack speed, otherwise at the release speed.
        for (int half = 0; half < 2; ++half)
        {
            const auto rising = vcgtq_f64 (magnitudes[half], levels[half]);
            const auto coefficient = vbslq_f64 (rising, attacks[half], releases[half]);
            levels[half] =
                vaddq_f64 (levels[half], vmulq_f64 (vsubq_f64 (magnitudes[half], levels[half]), coefficient));
        }

        return vcvt_high_f32_f64 (vcvt_f32_f64 (levels[0]), levels[1]);
    }

    void storeInto (BandEnvelope* envelopes) const
    {
        for (int half = 0; half < 2; ++half)
        {
            envelopes[2 * half].level = vgetq_lane_f64 (levels[half], 0);
            envelopes[2 * half + 1].level = vgetq_lane_f64 (levels[half], 1);
        }
    }

    float64x2_t levels[2]{}, attacks[2]{}, releases[2]{};
};

// Both channels advance in the same loop, so that their followers' chains of dependent operations overlap.
template <int numChannels>
void process (const BandCurves& curves, BandEnvelope* envelopes, float* const* bands, int numSamples)
{
    constexpr auto channels = static_cast<unsigned> (numChannels);
    Followers followers[channels];
    for (int channel = 0; channel < numChannels; ++channel)
        followers[channel] = Followers (envelopes + channel * numBands);

    int i = 0;
    for (; i + 4 <= numSamples; i += 4)
    {
        float32x4_t rows[channels][4];
        for (int channel = 0; channel < numChannels; ++channel)
        {
            for (int b = 0; b < numBands; ++b)
                rows[channel][b] = vld1q_f32 (bands[channel * numBands + b] + i);
            transpose (rows[channel]);
        }

        // The followers first, one sample after the other; then the gains, which wait on nothing but
        // their own level, so the processor can run them side by side.
        float32x4_t detected[channels][4];
        for (int k = 0; k < 4; ++k)
            for (int channel = 0; channel < numChannels; ++channel)
                detected[channel][k] = followers[channel].follow (rows[channel][k]);

        for (int channel = 0; channel < numChannels; ++channel)
        {
            for (int k = 0; k < 4; ++k)
                rows[channel][k] = vmulq_f32 (rows[channel][k], curves.gains (detected[channel][k]));
            transpose (rows[channel]);
            for (int b = 0; b < numBands; ++b)
                vst1q_f32 (bands[channel * numBands + b] + i, rows[channel][b]);
        }
    }

    for (; i < numSamples; ++i)
        for (int channel = 0; channel < numChannels; ++channel)
        {
            float samples[numBands];
            for (int b = 0; b < numBands; ++b)
                samples[b] = bands[channel * numBands + b][i];

            const auto input = vld1q_f32 (samples);
            vst1q_f32 (samples, vmulq_f32 (input, curves.gains (followers[channel].follow (input))));
            for (int b = 0; b < numBands; ++b)
                bands[channel * numBands + b][i] = samples[b];
        }

    for (int channel = 0; channel < numChannels; ++channel)
        followers[channel].storeInto (envelopes + channel * numBands);
}
} // namespace

void dynamicsNeon (const GainCurve& curve, BandEnvelope* envelopes, float* const* bands, int numChannels,
                   int numSamples)
{
    const BandCurves curves (curve);
    if (numChannels > 1)
        process<2> (curves, envelopes, bands, numSamples);
    else
        process<1> (curves, envelopes, bands, numSamples);
}
} // namespace kernels
