#pragma once

// For the NEON kernels only: turns four vectors of four (sample by sample, four lanes) into four vectors
// of four (lane by lane, four samples), and back; the operation is its own inverse.
#include <arm_neon.h>

namespace kernels
{
inline void transpose (float32x4_t (&rows)[4])
{
    const auto t0 = vtrn1q_f32 (rows[0], rows[1]), t1 = vtrn2q_f32 (rows[0], rows[1]);
    const auto t2 = vtrn1q_f32 (rows[2], rows[3]), t3 = vtrn2q_f32 (rows[2], rows[3]);

    const auto pairs = [] (float32x4_t v) { return vreinterpretq_f64_f32 (v); };
    const auto floats = [] (float64x2_t v) { return vreinterpretq_f32_f64 (v); };
    rows[0] = floats (vtrn1q_f64 (pairs (t0), pairs (t2)));
    rows[1] = floats (vtrn1q_f64 (pairs (t1), pairs (t3)));
    rows[2] = floats (vtrn2q_f64 (pairs (t0), pairs (t2)));
    rows[3] = floats (vtrn2q_f64 (pairs (t1), pairs (t3)));
}
} // namespace kernels
