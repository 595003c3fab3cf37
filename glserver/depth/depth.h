// The depth family: the depth buffer record's procedures, the one-fragment store
// procedures, the 32-pixel compare procedures and the depth-test span drivers.
#pragma once

#include "icd/gl_enums.h"
#include <cstddef>
#include <cstdint>

#include "icd/icd_context.h"
#include "icd/icd_span.h"
#include "drawing.h"

// The depth values the three formats store for window depth 1.0.
#define DEPTH_MAX_16 0xFFFEu
#define DEPTH_MAX_24 0xFFFFFCu
#define DEPTH_MAX_32 0xFFFFF708u

// Only these eight functions ever index a depth table; the state entries keep the
// previous function when given anything else.
inline bool IsDepthFunc(uint32_t func) { return func - (uint32_t)GL_NEVER < 8u; }

// ---- the depth buffer record ----------------------------------------------------------------

void Pick32(DDContext* dd, IcdDepthBuffer* db);
void Pick16(DDContext* dd, IcdDepthBuffer* db);
uint32_t Fetch32(DDContext* dd, IcdDepthBuffer* db, int32_t x, int32_t y);
uint32_t Fetch16(DDContext* dd, IcdDepthBuffer* db, int32_t x, int32_t y);
void Clear32(DDContext* dd, IcdDepthBuffer* db);
void Clear16(DDContext* dd, IcdDepthBuffer* db);
void Resize(DDContext* dd, IcdDepthBuffer* db, int32_t width, int32_t height);
void Move(DDContext* dd, IcdDepthBuffer* db, int32_t x, int32_t y);

// The element of window pixel (x, y); rows run top-down in memory.
template <typename T>
inline T* DepthElement(const DDContext* dd, const IcdDepthBuffer* db, int32_t x, int32_t y) {
    const ptrdiff_t column = (ptrdiff_t)x - dd->windowBiasX + db->xBias;
    const ptrdiff_t row = (ptrdiff_t)dd->windowHeight - 1 - ((ptrdiff_t)y - dd->windowBiasY) + db->yBias;
    return reinterpret_cast<T*>(db->base) + row * db->outerWidth + column;
}

// The element value a clear writes: the clear depth, clamped to [0, 1], in buffer units.
uint32_t DepthClearValue(const DDContext* dd, const IcdDepthBuffer* db);

// ---- depth state entries -------------------------------------------------------------------------
// (__glsrv_ClearDepth, __glsrv_DepthFunc and __glsrv_DepthMask are declared in entries.h.)

// ---- one-fragment store procedures ---------------------------------------------------------------
// Each (context, record, x, y, z) → 1 pass, 0 fail. Slots 0–7: writing members by function,
// slot 8: NEVER again, slots 9–15: the members that test without writing.
#define DEPTH_FUNCTIONS(X) X(NEVER) X(LESS) X(EQUAL) X(LEQUAL) X(GREATER) X(NOTEQUAL) X(GEQUAL) X(ALWAYS)
#define DEPTH_TESTING_FUNCTIONS(X) X(LESS) X(EQUAL) X(LEQUAL) X(GREATER) X(NOTEQUAL) X(GEQUAL) X(ALWAYS)

#define DEPTH_DECLARE_STORE(F)                                                    \
    uint8_t Store##F(DDContext* dd, IcdDepthBuffer* db, int32_t x, int32_t y, uint32_t z); \
    uint8_t Store16##F(DDContext* dd, IcdDepthBuffer* db, int32_t x, int32_t y, uint32_t z);
#define DEPTH_DECLARE_STORE_W(F)                                                     \
    uint8_t Store##F##_W(DDContext* dd, IcdDepthBuffer* db, int32_t x, int32_t y, uint32_t z); \
    uint8_t Store16##F##_W(DDContext* dd, IcdDepthBuffer* db, int32_t x, int32_t y, uint32_t z);
DEPTH_FUNCTIONS(DEPTH_DECLARE_STORE)
DEPTH_TESTING_FUNCTIONS(DEPTH_DECLARE_STORE_W)

extern const DBStoreProc Store32Procs[16];
extern const DBStoreProc Store16Procs[16];

// ---- 32-pixel compare procedures -----------------------------------------------------------------
// Plain: (first element, running z, polygon offset, maximum, dz, pass counter, n 1..32) → pass mask,
// first pixel in bit 31. Stippled: (context, first element, running z, offset, maximum, dz, n,
// stipple word) → pass mask within the stipple word. z advances by n × dz (mod 2^16 for 16-bit).
typedef uint32_t (*DepthCompare32Proc)(uint32_t* depth, uint32_t* z, float offset, uint32_t maximum, int32_t dz,
                                       uint32_t* passCount, int32_t n);
typedef uint32_t (*StippleDepthCompare32Proc)(DDContext* dd, uint32_t* depth, uint32_t* z, float offset,
                                              uint32_t maximum, int32_t dz, int32_t n, uint32_t stipple);
typedef uint32_t (*DepthCompare16Proc)(uint16_t* depth, uint16_t* z, float offset, uint32_t maximum, int32_t dz,
                                       uint32_t* passCount, int32_t n);
typedef uint32_t (*StippleDepthCompare16Proc)(DDContext* dd, uint16_t* depth, uint16_t* z, float offset,
                                              uint32_t maximum, int32_t dz, int32_t n, uint32_t stipple);

#define DEPTH_DECLARE_COMPARE(F, S)                                                                                 \
    uint32_t Compare##F##S(uint32_t*, uint32_t*, float, uint32_t, int32_t, uint32_t*, int32_t);                     \
    uint32_t CompareOffset##F##S(uint32_t*, uint32_t*, float, uint32_t, int32_t, uint32_t*, int32_t);               \
    uint32_t StippleCompare##F##S(DDContext*, uint32_t*, uint32_t*, float, uint32_t, int32_t, int32_t, uint32_t);   \
    uint32_t StippleCompareOffset##F##S(DDContext*, uint32_t*, uint32_t*, float, uint32_t, int32_t, int32_t,        \
                                        uint32_t);                                                                  \
    uint32_t Compare16##F##S(uint16_t*, uint16_t*, float, uint32_t, int32_t, uint32_t*, int32_t);                   \
    uint32_t Compare16Offset##F##S(uint16_t*, uint16_t*, float, uint32_t, int32_t, uint32_t*, int32_t);             \
    uint32_t StippleCompare16##F##S(DDContext*, uint16_t*, uint16_t*, float, uint32_t, int32_t, int32_t, uint32_t); \
    uint32_t StippleCompare16Offset##F##S(DDContext*, uint16_t*, uint16_t*, float, uint32_t, int32_t, int32_t,      \
                                          uint32_t);
#define DEPTH_DECLARE_COMPARE_BOTH(F) DEPTH_DECLARE_COMPARE(F, ) DEPTH_DECLARE_COMPARE(F, _W)
DEPTH_FUNCTIONS(DEPTH_DECLARE_COMPARE_BOTH)

// Slots 0–7: members that test without writing (_W), 8–15: writing members, 16–23 and 24–31:
// the same with the polygon offset applied. The drivers reach only slots 0–15.
extern const DepthCompare32Proc compare32Procs[32];
extern const StippleDepthCompare32Proc stippleCompare32Procs[32];
extern const DepthCompare16Proc compare16Procs[32];
extern const StippleDepthCompare16Proc stippleCompare16Procs[32];

// ---- depth-test span drivers (span stages; their successor is stage 4) ----------------------------
void DepthTestSpan32(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n);
void StippleDepthTestSpan32(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n,
                            uint32_t* mask);
void DepthTestSpan16(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n);
void StippleDepthTestSpan16(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n,
                            uint32_t* mask);
