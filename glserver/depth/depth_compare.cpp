// The 32-pixel compare procedures of both element widths, generated from one pattern
// and named by what varies: element width (Compare / Compare16), stippled or not,
// polygon offset or not, the compare function, and _W for the members that test
// without writing.
//
// Each member is a straight chain of 32 steps entered at step 32 − n, so n pixels run
// with no loop counter and no per-pixel choice of function; step k handles pixel
// k − (32 − n) and sets bit 31 − k, and the final shift by 32 − n puts the first pixel
// in bit 31.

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

// One step of the chain, for pixel k − (32 − n). A stippled member lets only the pixels
// whose stipple bit is set pass (and be written); z advances for every pixel.
#define DEPTH_STEP(k)                                                                                 \
    case k: {                                                                                         \
        T* const p = base + (k);                                                                      \
        uint32_t pass;                                                                                \
        if constexpr (F == Fn::ALWAYS) {                                                              \
            pass = Stipple ? (s >> (31 - (k))) & 1u : 1u;                                             \
            if constexpr (Write)                                                                      \
                if (pass) *p = Tested<T, Offset>(z, offset, maximum);                                 \
        } else {                                                                                      \
            const T w = Tested<T, Offset>(z, offset, maximum);                                        \
            pass = (uint32_t)Passes<F, T>(w, *p);                                                     \
            if constexpr (Stipple) pass &= (s >> (31 - (k)));                                         \
            if constexpr (Write)                                                                      \
                if (pass) *p = w;                                                                     \
        }                                                                                             \
        m |= pass << (31 - (k));                                                                      \
        count += pass;                                                                                \
        z = (T)(z + step);                                                                            \
    }                                                                                                 \
        [[fallthrough]];

template <typename T, Fn F, bool Write, bool Offset, bool Stipple>
inline uint32_t CompareRun(T* depth, T* zp, float offset, uint32_t maximum, int32_t dz, uint32_t* passCount,
                           int32_t n, uint32_t s) {
    if ((uint32_t)(n - 1) > 31u) return 0;
    if constexpr (F == Fn::NEVER) {
        *zp = (T)(*zp + (uint32_t)dz * (uint32_t)n);
        return 0;
    } else {
        const int32_t off = 32 - n;
        // Biased back by 32 − n elements so that step k addresses its element at a constant
        // displacement; only elements k ≥ 32 − n, that is the run's own, are touched.
        T* const base = reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(depth) - (uintptr_t)off * sizeof(T));
        const T step = (T)dz;
        T z = *zp;
        uint32_t m = 0;
        uint32_t count = 0;
        if constexpr (Stipple) s >>= off;
        switch (off) {
            DEPTH_STEP(0) DEPTH_STEP(1) DEPTH_STEP(2) DEPTH_STEP(3) DEPTH_STEP(4) DEPTH_STEP(5) DEPTH_STEP(6)
            DEPTH_STEP(7) DEPTH_STEP(8) DEPTH_STEP(9) DEPTH_STEP(10) DEPTH_STEP(11) DEPTH_STEP(12)
            DEPTH_STEP(13) DEPTH_STEP(14) DEPTH_STEP(15) DEPTH_STEP(16) DEPTH_STEP(17) DEPTH_STEP(18)
            DEPTH_STEP(19) DEPTH_STEP(20) DEPTH_STEP(21) DEPTH_STEP(22) DEPTH_STEP(23) DEPTH_STEP(24)
            DEPTH_STEP(25) DEPTH_STEP(26) DEPTH_STEP(27) DEPTH_STEP(28) DEPTH_STEP(29) DEPTH_STEP(30)
            DEPTH_STEP(31)
            default:
                break;
        }
        *zp = z;
        if constexpr (!Stipple) *passCount += count;
        return m << off;
    }
}

#undef DEPTH_STEP

}  // namespace

// ---- the named members ------------------------------------------------------------------------
#define DEPTH_PLAIN(NAME, T, F, W, O)                                                                   \
    uint32_t NAME(T* depth, T* z, float offset, uint32_t maximum, int32_t dz, uint32_t* passCount,      \
                  int32_t n) {                                                                          \
        return CompareRun<T, Fn::F, W, O, false>(depth, z, offset, maximum, dz, passCount, n, 0);       \
    }
#define DEPTH_STIPPLE(NAME, T, F, W, O)                                                                 \
    uint32_t NAME(DDContext*, T* depth, T* z, float offset, uint32_t maximum, int32_t dz, int32_t n,    \
                  uint32_t stipple) {                                                                   \
        return CompareRun<T, Fn::F, W, O, true>(depth, z, offset, maximum, dz, nullptr, n, stipple);    \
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
