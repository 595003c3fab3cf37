// The 32-pixel compare procedures of both element widths, generated from one pattern
// and named by what varies: element width (Compare / Compare16), stippled or not,
// polygon offset or not, the compare function, and _W for the members that test
// without writing.
//
// A run is tested a register of elements at a time (eight 16-bit or four 32-bit
// elements): the running z of every lane is z + lane × dz, formed in the element's own
// wrapping arithmetic, so each lane holds exactly the value the pixel-by-pixel walk gives
// it. The elements are loaded once, compared in the register, merged with the passing
// values and stored once, and the register's pass bits go into the mask in pixel order;
// the pixels of a run past its last whole register, and the offset members (which form
// v(z) per pixel in floating point), go one by one.

#include <emmintrin.h>

#include <array>
#include <utility>

#include "depth_convert.h"
#include "depth_internal.h"

using depth::Fn;
using depth::Passes;

namespace {

// The value tested (and written) for a pixel: z itself, or z moved by the polygon offset,
// rounded to single precision and held within [0, maximum].
template <typename T, bool Offset>
inline T Tested(T z, float offset, uint32_t maximum) {
    if constexpr (!Offset) {
        return z;
    } else {
        const double s = (double)z + (double)offset;
        if (!(s >= 0.0)) return 0;
        float f = (float)s;
        const float fmax = (float)maximum;
        if (f > fmax) f = fmax;
        return (T)DepthFromDouble(f, maximum);
    }
}

// The eight bits of a byte in the opposite order.
constexpr uint8_t ReversedByte(uint32_t b) {
    uint32_t r = 0;
    for (int i = 0; i < 8; ++i) r |= ((b >> i) & 1u) << (7 - i);
    return (uint8_t)r;
}
template <size_t... B>
constexpr std::array<uint8_t, sizeof...(B)> MakeReversedBytes(std::index_sequence<B...>) {
    return {ReversedByte(B)...};
}
constexpr auto kReversedBytes = MakeReversedBytes(std::make_index_sequence<256>{});

inline uint32_t CountBits(uint32_t v) {
    v = v - ((v >> 1) & 0x55555555u);
    v = (v & 0x33333333u) + ((v >> 2) & 0x33333333u);
    v = (v + (v >> 4)) & 0x0F0F0F0Fu;
    return (v * 0x01010101u) >> 24;
}

// One register of elements of type T, with the operations a run needs: unsigned compares
// (signed compares of values moved by the sign bit) and the lane masks of pass bits.
template <typename T>
struct Lanes;
template <>
struct Lanes<uint16_t> {
    static constexpr int32_t kCount = 8;
    // The bits of lanes 0 to 7 as bits 7 to 0 (the order of pixels in a pass mask).
    static uint32_t Reversed(uint32_t bits) { return kReversedBytes[bits]; }
    static __m128i Splat(uint32_t v) { return _mm_set1_epi16((short)v); }
    // 0, v, 2v, … 7v, wrapping as the elements do.
    static __m128i Steps(uint32_t v) {
        return _mm_mullo_epi16(_mm_set1_epi16((short)v), _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7));
    }
    static __m128i Add(__m128i a, __m128i b) { return _mm_add_epi16(a, b); }
    static __m128i Equal(__m128i a, __m128i b) { return _mm_cmpeq_epi16(a, b); }
    static __m128i Greater(__m128i a, __m128i b) {
        const __m128i bias = _mm_set1_epi16((short)0x8000);
        return _mm_cmpgt_epi16(_mm_xor_si128(a, bias), _mm_xor_si128(b, bias));
    }
    // Lane i set → bit i.
    static uint32_t Bits(__m128i lanes) { return (uint32_t)_mm_movemask_epi8(_mm_packs_epi16(lanes, lanes)) & 0xFFu; }
    // Bit i of `bits` → lane i set.
    static __m128i FromBits(uint32_t bits) {
        const __m128i lane = _mm_setr_epi16(1, 2, 4, 8, 16, 32, 64, 128);
        return _mm_cmpeq_epi16(_mm_and_si128(_mm_set1_epi16((short)bits), lane), lane);
    }
};
template <>
struct Lanes<uint32_t> {
    static constexpr int32_t kCount = 4;
    static uint32_t Reversed(uint32_t bits) { return (uint32_t)kReversedBytes[bits] >> 4; }
    static __m128i Splat(uint32_t v) { return _mm_set1_epi32((int)v); }
    static __m128i Steps(uint32_t v) { return _mm_setr_epi32(0, (int)v, (int)(2 * v), (int)(3 * v)); }
    static __m128i Add(__m128i a, __m128i b) { return _mm_add_epi32(a, b); }
    static __m128i Equal(__m128i a, __m128i b) { return _mm_cmpeq_epi32(a, b); }
    static __m128i Greater(__m128i a, __m128i b) {
        const __m128i bias = _mm_set1_epi32((int)0x80000000u);
        return _mm_cmpgt_epi32(_mm_xor_si128(a, bias), _mm_xor_si128(b, bias));
    }
    static uint32_t Bits(__m128i lanes) { return (uint32_t)_mm_movemask_ps(_mm_castsi128_ps(lanes)); }
    static __m128i FromBits(uint32_t bits) {
        const __m128i lane = _mm_setr_epi32(1, 2, 4, 8);
        return _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32((int)bits), lane), lane);
    }
};

// The lanes whose incoming value w passes against the stored e; every lane for ALWAYS.
template <typename T, Fn F>
inline __m128i PassLanes(__m128i w, __m128i e) {
    using L = Lanes<T>;
    const __m128i all = _mm_set1_epi32(-1);
    if constexpr (F == Fn::LESS) return L::Greater(e, w);
    else if constexpr (F == Fn::EQUAL) return L::Equal(w, e);
    else if constexpr (F == Fn::LEQUAL) return _mm_xor_si128(L::Greater(w, e), all);
    else if constexpr (F == Fn::GREATER) return L::Greater(w, e);
    else if constexpr (F == Fn::NOTEQUAL) return _mm_xor_si128(L::Equal(w, e), all);
    else if constexpr (F == Fn::GEQUAL) return _mm_xor_si128(L::Greater(e, w), all);
    else return all;
}

// Pixel i of the run (0-based): tests it when it is live, writes on a pass, and gives
// its pass bit. ALWAYS reads no element.
template <typename T, Fn F, bool Write, bool Offset>
inline uint32_t TestPixel(T* p, T z, float offset, uint32_t maximum, bool live) {
    if (!live) return 0;
    const T w = Tested<T, Offset>(z, offset, maximum);
    if constexpr (F != Fn::ALWAYS) {
        const T e = *p;
        if (!Passes<F, T>(w, e)) return 0;
    }
    if constexpr (Write) *p = w;
    return 1;
}

// A run of n pixels (1..32); pixel i's pass bit is bit 31 − i of the mask, as is its bit in
// the stipple word `s`.
template <typename T, Fn F, bool Write, bool Offset, bool Stipple>
inline uint32_t CompareRun(T* depth, T* zp, float offset, uint32_t maximum, int32_t dz, uint32_t* passCount,
                           int32_t n, uint32_t s) {
    using L = Lanes<T>;
    const T z0 = *zp;
    const T step = (T)dz;
    *zp = (T)(z0 + (uint32_t)n * (uint32_t)dz);
    if constexpr (F == Fn::NEVER) return 0;

    uint32_t mask = 0, count = 0;
    int32_t i = 0;
    if (!Offset && n >= L::kCount) {
        constexpr int32_t kTop = 32 - L::kCount; // where the bits of a register's first pixel go
        const __m128i stride = L::Splat((uint32_t)step * L::kCount);
        __m128i w = L::Add(L::Splat(z0), L::Steps(step));
        for (; i + L::kCount <= n; i += L::kCount, w = L::Add(w, stride)) {
            __m128i* const at = reinterpret_cast<__m128i*>(depth + i);
            const bool reads = F != Fn::ALWAYS || (Write && Stipple);
            const __m128i e = reads ? _mm_loadu_si128(at) : _mm_setzero_si128();
            __m128i pass = PassLanes<T, F>(w, e);
            if constexpr (Stipple) pass = _mm_and_si128(pass, L::FromBits(L::Reversed((s << i) >> kTop)));
            if constexpr (Write) {
                if constexpr (F == Fn::ALWAYS && !Stipple)
                    _mm_storeu_si128(at, w);
                else
                    _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(pass, w), _mm_andnot_si128(pass, e)));
            }
            mask |= L::Reversed(L::Bits(pass)) << (kTop - i);
        }
        count = CountBits(mask);
    }
    for (T z = (T)(z0 + (uint32_t)i * (uint32_t)dz); i < n; ++i, z = (T)(z + step)) {
        const uint32_t pass =
            TestPixel<T, F, Write, Offset>(depth + i, z, offset, maximum, !Stipple || ((s >> (31 - i)) & 1u));
        mask |= pass << (31 - i);
        count += pass;
    }
    if constexpr (!Stipple) *passCount += count;
    return mask;
}

template <typename T, Fn F, bool Write, bool Offset, bool Stipple>
inline uint32_t Compare(T* depth, T* zp, float offset, uint32_t maximum, int32_t dz, uint32_t* passCount, int32_t n,
                        uint32_t stipple) {
    if ((uint32_t)(n - 1) > 31u) return 0;
    return CompareRun<T, F, Write, Offset, Stipple>(depth, zp, offset, maximum, dz, passCount, n, stipple);
}

}  // namespace

// ---- the named members ------------------------------------------------------------------------
#define DEPTH_PLAIN(NAME, T, F, W, O)                                                                   \
    uint32_t NAME(T* depth, T* z, float offset, uint32_t maximum, int32_t dz, uint32_t* passCount,      \
                  int32_t n) {                                                                          \
        return Compare<T, Fn::F, W, O, false>(depth, z, offset, maximum, dz, passCount, n, 0);       \
    }
#define DEPTH_STIPPLE(NAME, T, F, W, O)                                                                 \
    uint32_t NAME(DDContext*, T* depth, T* z, float offset, uint32_t maximum, int32_t dz, int32_t n,    \
                  uint32_t stipple) {                                                                   \
        return Compare<T, Fn::F, W, O, true>(depth, z, offset, maximum, dz, nullptr, n, stipple);    \
    }
#define DEPTH_MEMBERS(F)                                                              \
    DEPTH_PLAIN(Compare##F, uint32_t, F, true, false)                                 \
    DEPTH_PLAIN(Compare##F##_W, uint32_t, F, false, false)                            \
    DEPTH_PLAIN(CompareOffset##F, uint32_t, F, true, true)                            \
    DEPTH_PLAIN(CompareOffset##F##_W, uint32_t, F, false, true)                       \
    DEPTH_STIPPLE(StippleCompare##F, uint32_t, F, true, false)                        \
    DEPTH_STIPPLE(StippleCompare##F##_W, uint32_t, F, false, false)                   \
    DEPTH_STIPPLE(StippleCompareOffset##F, uint32_t, F, true, true)                   \
    DEPTH_STIPPLE(StippleCompareOffset##F##_W, uint32_t, F, false, true)              \
    DEPTH_PLAIN(Compare16##F, uint16_t, F, true, false)                               \
    DEPTH_PLAIN(Compare16##F##_W, uint16_t, F, false, false)                          \
    DEPTH_PLAIN(Compare16Offset##F, uint16_t, F, true, true)                          \
    DEPTH_PLAIN(Compare16Offset##F##_W, uint16_t, F, false, true)                     \
    DEPTH_STIPPLE(StippleCompare16##F, uint16_t, F, true, false)                      \
    DEPTH_STIPPLE(StippleCompare16##F##_W, uint16_t, F, false, false)                 \
    DEPTH_STIPPLE(StippleCompare16Offset##F, uint16_t, F, true, true)                 \
    DEPTH_STIPPLE(StippleCompare16Offset##F##_W, uint16_t, F, false, true)
DEPTH_FUNCTIONS(DEPTH_MEMBERS)
#undef DEPTH_MEMBERS
#undef DEPTH_STIPPLE
#undef DEPTH_PLAIN

// ---- the tables: tests without writing, writing, and the same two with the offset ----------------
#define DEPTH_SLOTS(PREFIX)                                                         \
    PREFIX##NEVER_W, PREFIX##LESS_W, PREFIX##EQUAL_W, PREFIX##LEQUAL_W, PREFIX##GREATER_W,     \
        PREFIX##NOTEQUAL_W, PREFIX##GEQUAL_W, PREFIX##ALWAYS_W, PREFIX##NEVER, PREFIX##LESS, \
        PREFIX##EQUAL, PREFIX##LEQUAL, PREFIX##GREATER, PREFIX##NOTEQUAL, PREFIX##GEQUAL, PREFIX##ALWAYS

const DepthCompare32Proc compare32Procs[32] = {DEPTH_SLOTS(Compare), DEPTH_SLOTS(CompareOffset)};
const StippleDepthCompare32Proc stippleCompare32Procs[32] = {DEPTH_SLOTS(StippleCompare),
                                                             DEPTH_SLOTS(StippleCompareOffset)};
const DepthCompare16Proc compare16Procs[32] = {DEPTH_SLOTS(Compare16), DEPTH_SLOTS(Compare16Offset)};
const StippleDepthCompare16Proc stippleCompare16Procs[32] = {DEPTH_SLOTS(StippleCompare16),
                                                             DEPTH_SLOTS(StippleCompare16Offset)};
#undef DEPTH_SLOTS
