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
void dynamicsAvx2 (const GainCurve&, BandEnvelope*, float* const*, int, int);
void dynamicsNeon (const GainCurve&, BandEnvelope*, float* const*, int, int);

// Run-time choice: AVX2 where an x86-64 CPU has AVX2 and FMA, NEON on aarch64, else the straightforward
// kernels.
SplitKernel fastestSplit();
DynamicsKernel fastestDynamics();
} // namespace kernels
