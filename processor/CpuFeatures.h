#pragma once

// Whether this CPU runs the AVX2 kernels, which also use fused multiply-adds (every AVX2 processor from
// Intel and AMD has them); the baseline x86-64 kernels run everywhere else.
inline bool cpuHasAvx2AndFma() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0 && __builtin_cpu_supports ("fma") != 0;
#else
    return false;
#endif
}

// Whether this CPU (and its system, which must save the wider registers) runs the AVX-512 engine:
// foundation, double- and quadword, and vector-length instructions, with AVX2 and FMA.
inline bool cpuHasAvx512() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return cpuHasAvx2AndFma() && __builtin_cpu_supports ("avx512f") != 0 &&
           __builtin_cpu_supports ("avx512dq") != 0 && __builtin_cpu_supports ("avx512vl") != 0;
#else
    return false;
#endif
}
