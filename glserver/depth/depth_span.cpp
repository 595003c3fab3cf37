// The depth-test span stage: the span's pixels are tested 32 at a time by the compare
// procedure of the current function and write mode, the stencil depth-pass and
// depth-fail operations follow, and the passing pixels go on to the store slot.
//
// No polygon offset is applied here: the drivers only ever reach slots 0–15.

#include "backend.h"
#include "span_chain.h"
#include "depth_internal.h"

namespace {

template <typename T>
struct Width;
template <>
struct Width<uint32_t> {
    static DepthCompare32Proc Plain(uint32_t slot) { return compare32Procs[slot]; }
    static StippleDepthCompare32Proc Stippled(uint32_t slot) { return stippleCompare32Procs[slot]; }
};
template <>
struct Width<uint16_t> {
    static DepthCompare16Proc Plain(uint32_t slot) { return compare16Procs[slot]; }
    static StippleDepthCompare16Proc Stippled(uint32_t slot) { return stippleCompare16Procs[slot]; }
};

// Compare tables: the members that test without writing first, the writing ones second.
inline uint32_t CompareSlot(const DDContext* dd, const IcdDepthBuffer* db) {
    return depth::FunctionIndex(dd, db) + (depth::WritesOn(dd) ? 8u : 0u);
}

// The stencil operations run only when the test is on and there is a stencil buffer.
inline bool StencilOn(const DDContext* dd) {
    return (dd->enableFlags & ENABLE_STENCIL_TEST) && dd->hasStencilBuffer;
}

// Without a depth buffer the depth test counts as disabled.
inline bool HasDepth(const DDContext* dd) { return dd->hasDepthBuffer && dd->depthBuffer.base; }

// The store slot, where the passing pixels go.
inline void Store(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t count) {
    dd->spanStages[SPAN_STORE](dd, cb, span, shade, count);
}
inline void StippledStore(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t count,
                          uint32_t* mask) {
    StippledSpanStage(dd, SPAN_STORE)(dd, cb, span, shade, count, mask);
}

// Where a span's test starts: the engine is done with the buffer, the first element (and
// the row above asked for), the running z and the compare procedure's other arguments.
template <typename T>
struct DepthWalk {
    T* element;
    T z;
    float offset;
    uint32_t maximum;
    int32_t dz;
    uint32_t slot;

    DepthWalk(DDContext* dd, const IcdSpan* span, const IcdShade* shade, int32_t count) {
        WaitForEngineIfBusy(dd->drawable);
        IcdDepthBuffer* db = &dd->depthBuffer;
        element = DepthElement<T>(dd, db, span->x, span->y);
        PrefetchRowAbove(element, (ptrdiff_t)db->outerWidth * (ptrdiff_t)sizeof(T), count * (int32_t)sizeof(T));
        z = (T)span->z;
        offset = shade->zOffset;
        maximum = db->maxValue;
        dz = shade->dzdx;
        slot = CompareSlot(dd, db);
    }
};

template <typename T>
void TestSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t count) {
    if (count > ICD_SPAN_MAX_PIXELS)
        return ForEachSpanPiece(dd, span, shade, count,
                                [&](IcdSpan* piece, int32_t n, int32_t) { TestSpan<T>(dd, cb, piece, shade, n); });
    IcdStencilBuffer* sb = &dd->stencilBuffer;
    const bool stencil = StencilOn(dd);
    if (!HasDepth(dd)) {
        if (stencil) sb->depthPassSpan(dd, cb, span, shade, count);
        Store(dd, cb, span, shade, count);
        return;
    }

    DepthWalk<T> k(dd, span, shade, count);
    const auto compare = Width<T>::Plain(k.slot);
    uint32_t passed = 0;
    uint32_t mask[ICD_SPAN_MASK_WORDS];
    if (count < 32) {
        mask[0] = compare(k.element, &k.z, k.offset, k.maximum, k.dz, &passed, count);
    } else {
        const int32_t full = count >> 5;
        int32_t g = 0;
        for (; g < full; ++g, k.element += 32)
            mask[g] = compare(k.element, &k.z, k.offset, k.maximum, k.dz, &passed, 32);
        if (count & 31) mask[g] = compare(k.element, &k.z, k.offset, k.maximum, k.dz, &passed, count & 31);
    }

    if ((int32_t)passed >= count) {  // all passed (an empty span too)
        if (stencil) sb->depthPassSpan(dd, cb, span, shade, count);
        Store(dd, cb, span, shade, count);
    } else if (passed) {
        if (stencil) {
            sb->stippledDepthPassSpan(dd, cb, span, shade, count, mask);
            sb->stippledPassDepthFailSpan(dd, cb, span, shade, count, mask);
        }
        StippledStore(dd, cb, span, shade, count, mask);
    } else if (stencil) {
        sb->passDepthFailSpan(dd, cb, span, shade, count);
    }
}

template <typename T>
void StippleTestSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t count,
                     uint32_t* in) {
    if (count > ICD_SPAN_MAX_PIXELS)
        return ForEachSpanPiece(dd, span, shade, count, [&](IcdSpan* piece, int32_t n, int32_t word) {
            StippleTestSpan<T>(dd, cb, piece, shade, n, in + word);
        });
    IcdStencilBuffer* sb = &dd->stencilBuffer;
    const bool stencil = StencilOn(dd);
    if (!HasDepth(dd)) {
        if (stencil) sb->stippledDepthPassSpan(dd, cb, span, shade, count, in);
        StippledStore(dd, cb, span, shade, count, in);
        return;
    }

    DepthWalk<T> k(dd, span, shade, count);
    const auto compare = Width<T>::Stippled(k.slot);

    // Pass words, and fail words whose clear bits are the pixels that were alive and failed.
    uint32_t pass[ICD_SPAN_MASK_WORDS];
    uint32_t fail[ICD_SPAN_MASK_WORDS];
    uint32_t any = 0;
    for (int32_t remaining = count, g = 0; remaining > 0; ++g) {
        const int32_t n = remaining < 32 ? remaining : 32;
        const uint32_t s = in[g];
        const uint32_t m = compare(dd, k.element, &k.z, k.offset, k.maximum, k.dz, n, s);
        pass[g] = m;
        fail[g] = ~s | m;
        any |= m;
        k.element += n;
        remaining -= n;
    }

    if (stencil) {
        sb->stippledPassDepthFailSpan(dd, cb, span, shade, count, fail);
        if (any) sb->stippledDepthPassSpan(dd, cb, span, shade, count, pass);
    }
    if (any) StippledStore(dd, cb, span, shade, count, pass);
}

}  // namespace

void DepthTestSpan32(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n) {
    TestSpan<uint32_t>(dd, cb, span, shade, n);
}
void StippleDepthTestSpan32(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n,
                            uint32_t* mask) {
    StippleTestSpan<uint32_t>(dd, cb, span, shade, n, mask);
}
void DepthTestSpan16(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n) {
    TestSpan<uint16_t>(dd, cb, span, shade, n);
}
void StippleDepthTestSpan16(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n,
                            uint32_t* mask) {
    StippleTestSpan<uint16_t>(dd, cb, span, shade, n, mask);
}
