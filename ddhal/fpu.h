// The processor's floating-point unit as the blits use it. The stretch's destination ends
// round toward +infinity and its texture origins truncate; both are computed in extended
// precision, as the x87 unit does, with explicit rounding instead of switching its control
// word, so both builds give the same results.
#pragma once

#include <cmath>
#include <cstdint>

// Re-initialises the x87 unit (round to nearest, extended precision) and returns its
// control word.
inline uint16_t ResetFpu() {
    uint16_t word = 0;
#if defined(__i386__) || defined(__x86_64__)
    __asm__ volatile("fninit\n\tfnstcw %0" : "=m"(word));
#endif
    return word;
}

inline constexpr uint16_t FPU_ROUND_UP = 0x0800;  // bits 10-11 = 10b: toward +infinity
inline constexpr uint16_t FPU_TRUNCATE = 0x0C00;  // bits 10-11 = 11b: toward zero

// The one conversion of a float value to a 32-bit integer: clamped into range.
inline int32_t ClampToInt(long double v) {
    if (!(v > -2147483648.0L)) return INT32_MIN; // NaN too
    if (v >= 2147483647.0L) return INT32_MAX;
    return (int32_t)v;
}
inline int32_t RoundUpToInt(long double v) { return ClampToInt(std::ceil(v)); }
inline int32_t TruncateToInt(long double v) { return ClampToInt(std::trunc(v)); }
