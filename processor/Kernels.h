#pragma once

// The engine's per-sample work as kernels over lanes of independent streams, with the state they run
// on. The AVX2 kernels live in files compiled for AVX2 alone (x86-64), the NEON kernels in files built
// for aarch64 alone; this header stays free of anything else so that no shared inline code is compiled
// for AVX2 and then picked by the linker for every CPU.

// Second-order sections in transposed direct form II, coefficients normalised as the framework's
// IIRFilter holds them (b0, b1, b2, a1, a2) and its two memories, by section and lane.
template <int numSections, int numLanes> struct FilterStage
{
    static constexpr int sections = numSections;
    static constexpr int lanes = numLanes;
    static constexpr auto rows = static_cast<unsigned> (numSections),
                          columns = static_cast<unsigned> (numLanes);

    alignas (32) float b0[rows][columns]{};
    alignas (32) float b1[rows][columns]{};
    alignas (32) float b2[rows][columns]{};
    alignas (32) float a1[rows][columns]{};
    alignas (32) float a2[rows][columns]{};
    alignas (32) float v1[rows][columns]{};
    alignas (32) float v2[rows][columns]{};
};

namespace kernels
{
inline constexpr int maxChannels = 2;
inline constexpr int numBands = 4;

// Branch stage: lane = channel * 2 + branch (0 below the middle split, 1 above), three sections each.
// Band stage: lane = channel * 4 + band, two sections each.
using BranchStage = FilterStage<3, maxChannels * 2>;
using BandStage = FilterStage<2, maxChannels * numBands>;

// Splits one or two channels into bands[channel * 4 + band], numSamples each.
using SplitKernel = void (*) (BranchStage&, BandStage&, const float* const* inputs, int numChannels,
                              float* const* bands, int numSamples);

void splitStraightforward (BranchStage&, BandStage&, const float* const*, int, float* const*, int);

// Stores a section's memories for the lanes in use as the framework's IIRFilter keeps them: 1e-8 or less
// (or not a number) becomes 0. For the NEON kernels, from their registers.
void storeMemories (float* v1, float* v2, const float* m1, const float* m2, int usedLanes);
void splitAvx2 (BranchStage&, BandStage&, const float* const*, int, float* const*, int);
void splitNeon (BranchStage&, BandStage&, const float* const*, int, float* const*, int);
} // namespace kernels

struct BandEnvelope
{
    double level = 0.0; // detected peak magnitude, 1.0 = full scale
    double attackCoefficient = 0.0;
    double releaseCoefficient = 0.0;
};

namespace kernels
{
// The band gain curve's constants by band (dB, and the floor's expansion ratio).
struct GainCurve
{
    const double* upperThresholdDb;
    const double* lowerThresholdDb;
    const double* floorThresholdDb;
    const double* floorRatio;
    const double* bandGainDb;
};

// Follows and applies the gains in place on bands[channel * 4 + band], with envelopes by the same lane.
using DynamicsKernel = void (*) (const GainCurve&, BandEnvelope* envelopes, float* const* bands,
                                 int numChannels, int numSamples);

void dynamicsStraightforward (const GainCurve&, BandEnvelope*, float* const*, int, int);

// For the vectorised dynamics: within each region of the gain curve the gain in dB is a straight line in
// the level in dB, so the linear gain is 2^(slope log2(level) + offset), with the offset in octaves. By band:
// the thresholds in octaves, and each region's slope and offset.
struct CurveLines
{
    double upperOctaves[numBands], lowerOctaves[numBands], floorOctaves[numBands];
    double rampSlope[numBands], rampOffset[numBands], targetOffset[numBands];
    double floorSlope[numBands], floorOffset[numBands];
};
CurveLines curveLines (const GainCurve&);

// The gain curve's constants by lane (channel * 4 + band) as the vector kernels compare and scale with
// them: the linear thresholds, each region's slope and offset in octaves. Each holds the eight lanes twice,
// so that vectors of two samples' lanes (AVX-512) read them as they are.
struct CurveLanes
{
    static constexpr int width = 16;
    alignas (64) float upper[width]{}, lower[width]{}, floor[width]{};
    alignas (64) float rampSlope[width]{}, rampOffset[width]{}, targetOffset[width]{}, floorSlope[width]{},
        floorOffset[width]{};
};

// The one-pass engines' copy of the curve: worked out again by the engine only after its owner has marked
// it stale (on a change of parameters), not every block.
struct EngineCurve
{
    CurveLanes lanes;
    bool stale = true;
};

// Units of log2 per dB: log2(10) / 20.
inline constexpr double octavesPerDecibel = 0.16609640474436813;

// log2(m) = 2 atanh(s) / ln 2: the series' terms, 2 / ln 2 times 1, 1/3, 1/5, 1/7, 1/9.
inline constexpr float log2Terms[5]{2.885390081777927f, 0.961796693925976f, 0.577078016355585f,
                                    0.412198583111132f, 0.320598897975325f};
// 2^f: the Taylor series' terms, (ln 2)^k / k! for k = 0..7.
inline constexpr float exp2Terms[8]{1.0f,
                                    0.693147180559945f,
                                    0.240226506959101f,
                                    0.0555041086648216f,
                                    0.00961812910762848f,
                                    0.00133335581464284f,
                                    0.000154035303933816f,
                                    1.52527338040598e-5f};
void dynamicsAvx2 (const GainCurve&, BandEnvelope*, float* const*, int, int);
void dynamicsNeon (const GainCurve&, BandEnvelope*, float* const*, int, int);

// The whole engine on a block in place, in one pass: the split, the dynamics and each channel's bands
// summed in order into it, bit for bit as the split and dynamics kernels of the same CPU followed by
// that sum. Followers left at NaN or infinity by non-finite input are stored as 0 (as
// BandDynamics::clearNonFiniteLevels does it, found while the levels are still in registers): gives the
// channels that had one (bit c for channel c), whose filters the caller resets.
using EngineKernel = unsigned (*) (BranchStage&, BandStage&, const GainCurve&, EngineCurve&,
                                   BandEnvelope* envelopes, float* const* channels, int numChannels,
                                   int numSamples);
unsigned engineAvx2 (BranchStage&, BandStage&, const GainCurve&, EngineCurve&, BandEnvelope*, float* const*,
                     int, int);
unsigned engineAvx512 (BranchStage&, BandStage&, const GainCurve&, EngineCurve&, BandEnvelope*, float* const*,
                       int, int);

// Run-time choice: AVX2 where an x86-64 CPU has AVX2 and FMA, NEON on aarch64, else the straightforward
// kernels. The one-pass engine exists on x86-64 alone, for AVX-512 (F, DQ and VL) and for AVX2; elsewhere
// fastestEngine() is null and the kernels run one after the other.
SplitKernel fastestSplit();
DynamicsKernel fastestDynamics();
EngineKernel fastestEngine();

// A way of running the engine, by name: a one-pass engine, or (engine null) the split and dynamics kernels
// one after the other.
struct KernelSet
{
    const char* name;
    EngineKernel engine;
    SplitKernel split;
    DynamicsKernel dynamics;
};

// Every way this CPU can run the engine, fastest first (the product's choice) and the straightforward
// kernels last, so that benchmarks and tests can run each one.
struct KernelSets
{
    static constexpr int capacity = 4;
    KernelSet sets[capacity]{};
    int count = 0;

    const KernelSet* begin() const { return sets; }
    const KernelSet* end() const { return sets + count; }
};
KernelSets kernelSetsOfThisCpu();
} // namespace kernels
