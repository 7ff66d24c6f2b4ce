#pragma once

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

// The processor's floating-point control register (MXCSR on x86, FPCR on aarch64) and its bits that
// flush denormals to zero; elsewhere nothing.
namespace floatingPointControl
{
#if defined(__x86_64__) || defined(__i386__)
inline constexpr std::uintptr_t flushBits = 0x8040; // flush to zero, denormals are zero
inline std::uintptr_t read() noexcept
{
    return _mm_getcsr();
}
inline void write (std::uintptr_t value) noexcept
{
    _mm_setcsr ((unsigned int) value);
}
#elif defined(__aarch64__)
inline constexpr std::uintptr_t flushBits = std::uintptr_t{1} << 24; // flush to zero
inline std::uintptr_t read() noexcept
{
    std::uintptr_t value;
    asm volatile("mrs %0, fpcr" : "=r"(value));
    return value;
}
inline void write (std::uintptr_t value) noexcept
{
    asm volatile("msr fpcr, %0" : : "r"(value));
}
#else
inline constexpr std::uintptr_t flushBits = 0;
inline std::uintptr_t read() noexcept
{
    return 0;
}
inline void write (std::uintptr_t) noexcept {}
#endif
} // namespace floatingPointControl

// Flushes denormals to zero for a block, as the framework's ScopedNoDenormals does, but writes the
// control register only when the host has not set those bits already (most audio threads run with them
// set): each write stalls the processor for about as long as filtering a few samples takes.
class ScopedFlushToZero
{
public:
    ScopedFlushToZero() noexcept
    {
        if (!flushingAlready)
            floatingPointControl::write (saved | floatingPointControl::flushBits);
    }

    ~ScopedFlushToZero()
    {
        if (!flushingAlready)
            floatingPointControl::write (saved);
    }

    ScopedFlushToZero (const ScopedFlushToZero&) = delete;
    ScopedFlushToZero& operator= (const ScopedFlushToZero&) = delete;

private:
    const std::uintptr_t saved = floatingPointControl::read();
    const bool flushingAlready = (saved & floatingPointControl::flushBits) == floatingPointControl::flushBits;
};
