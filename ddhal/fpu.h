// The processor's floating-point unit as the driver uses it. The stretch's destination ends
// round toward +infinity and its texture origins truncate; both are computed in extended
// precision, as the x87 unit does, with explicit rounding instead of switching its control
// word, so both builds give the same results. The fog tables are computed by the x87 unit
// itself under the control word a Direct3D context sets (53-bit precision): long double
// arithmetic is the x87 unit's on both builds (float and double run on SSE).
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

inline constexpr uint16_t FPU_PRECISION_MASK = 0x0300; // bits 8-9: 00 single, 10 double, 11 extended

// The x87 unit runs under `word` for the life of the scope. The compiler does not know
// that the control word changes how long double arithmetic rounds: computations that
// depend on it read their inputs from, and leave their results in, volatile storage
// inside the scope, so that none moves across its edges.
class X87ControlScope {
public:
    explicit X87ControlScope(uint16_t word) {
#if defined(__i386__) || defined(__x86_64__)
        __asm__ volatile("fnstcw %0" : "=m"(saved_));
        __asm__ volatile("fldcw %0" : : "m"(word) : "memory");
#endif
    }
    ~X87ControlScope() {
#if defined(__i386__) || defined(__x86_64__)
        __asm__ volatile("fldcw %0" : : "m"(saved_) : "memory");
#endif
    }
    X87ControlScope(const X87ControlScope&) = delete;
    X87ControlScope& operator=(const X87ControlScope&) = delete;

private:
    uint16_t saved_ = 0;
};

// e^x as the x87 unit forms it: 2^(x · log2 e), the product rounded to the unit's current
// precision, split into an integer n and a fraction f, 2^f − 1 (F2XM1), plus 1, scaled by
// 2^n (FSCALE).
inline long double X87Exp(long double x) {
#if defined(__i386__) || defined(__x86_64__)
    long double log2e, n, twoF, r;
    __asm__("fldl2e" : "=t"(log2e));
    const long double t = x * log2e;
    __asm__("frndint" : "=t"(n) : "0"(t));
    const long double f = t - n;
    __asm__("f2xm1" : "=t"(twoF) : "0"(f));
    const long double p = twoF + 1.0L;
    __asm__("fscale" : "=t"(r) : "0"(p), "u"(n));
    return r;
#else
    return std::exp(x);
#endif
}
