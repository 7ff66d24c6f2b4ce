#pragma once

// For the AVX2 kernels only: turns eight vectors of eight (sample by sample, every lane) into eight
// vectors of eight (lane by lane, every sample), and back; the operation is its own inverse.
#include <immintrin.h>

namespace kernels
{
// Internal to each file that includes this: those are compiled for different instruction sets, and the
// linker must not pick one file's copy of a function for another.
namespace
{
inline void transpose (__m256 (&rows)[8])
{
    const auto t0 = _mm256_unpacklo_ps (rows[0], rows[1]), t1 = _mm256_unpackhi_ps (rows[0], rows[1]);
    const auto t2 = _mm256_unpacklo_ps (rows[2], rows[3]), t3 = _mm256_unpackhi_ps (rows[2], rows[3]);
    const auto t4 = _mm256_unpacklo_ps (rows[4], rows[5]), t5 = _mm256_unpackhi_ps (rows[4], rows[5]);
    const auto t6 = _mm256_unpacklo_ps (rows[6], rows[7]), t7 = _mm256_unpackhi_ps (rows[6], rows[7]);

    const auto s0 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (1, 0, 1, 0));
    const auto s1 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (3, 2, 3, 2));
    const auto s2 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (1, 0, 1, 0));
    const auto s3 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (3, 2, 3, 2));
    const auto s4 = _mm256_shuffle_ps (t4, t6, _MM_SHUFFLE (1, 0, 1, 0));
    const auto s5 = _mm256_shuffle_ps (t4, t6, _MM_SHUFFLE (3, 2, 3, 2));
    const auto s6 = _mm256_shuffle_ps (t5, t7, _MM_SHUFFLE (1, 0, 1, 0));
    const auto s7 = _mm256_shuffle_ps (t5, t7, _MM_SHUFFLE (3, 2, 3, 2));

    rows[0] = _mm256_permute2f128_ps (s0, s4, 0x20);
    rows[1] = _mm256_permute2f128_ps (s1, s5, 0x20);
    rows[2] = _mm256_permute2f128_ps (s2, s6, 0x20);
    rows[3] = _mm256_permute2f128_ps (s3, s7, 0x20);
    rows[4] = _mm256_permute2f128_ps (s0, s4, 0x31);
    rows[5] = _mm256_permute2f128_ps (s1, s5, 0x31);
    rows[6] = _mm256_permute2f128_ps (s2, s6, 0x31);
    rows[7] = _mm256_permute2f128_ps (s3, s7, 0x31);
}
} // namespace
} // namespace kernels
