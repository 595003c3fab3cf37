// Colour-index buffer records: the same two records as an RGBA context, filled with
// colour-index procedures. Pixels are 8-bit device indices; drawing works on logical
// indices, which translateVector maps to device pixels and inverseTranslateVector back.
// The back buffer lives in memory (DIB), the front buffer is the window on the screen
// (Display); the store members are chosen by pick for the enables (dither, index logic
// operation), the index mask is looked at per fragment as the RGBA stores do.

#include <cmath>

#include "soft/color_rgb_impl.h"
#include "soft/span.h"

using namespace rgb;

namespace {

enum CIFlags : unsigned { kCIDither = 1, kCILogic = 2, kCIFlagCount = 4 };

inline unsigned CIFlagsOf(const DDContext* dd) {
    unsigned f = 0;
    if (dd->enableFlags & ENABLE_DITHER) f |= kCIDither;
    if (dd->enableFlags & ENABLE_INDEX_LOGIC_OP) f |= kCILogic;
    return f;
}

// The largest index as an unsigned number (formats of 32 bits have all bits set).
inline uint32_t LargestIndex(const IcdColorBuffer* cb) { return (uint32_t)cb->redMax; }

// The logical index of a fragment's red word: rounded, or dithered by position, then held
// to the largest index by an unsigned comparison, so that a negative index becomes the
// largest. The rounding goes down (floor), not toward zero: −1 must not round to 0.
template <bool Dithered>
inline uint32_t FragmentIndex(const IcdColorBuffer* cb, float c, int32_t x, int32_t y) {
    uint32_t v;
    if (Dithered)
        v = ((uint32_t)DitherEntry(x, y) + (uint32_t)ColorTrunc(std::floor(c * 16.0f + 0.5f))) >> 4;
    else
        v = (uint32_t)ColorTrunc(std::floor(c + 0.5f));
    return v > LargestIndex(cb) ? LargestIndex(cb) : v;
}

template <bool Screen>
void FetchCI8(DDContext* dd, IcdColorBuffer* cb, int32_t x, int32_t y, float* color) {
    if (!CanDraw<Screen>(dd, cb)) return;
    WaitForEngineIfBusy(dd->drawable);
    Access<Screen> px(dd, cb, x, y);
    color[0] = (float)dd->inverseTranslateVector[px.Read8()];
    color[1] = color[2] = color[3] = 0.0f;
}

template <bool Screen, unsigned Flags>
void StoreCI8(DDContext* dd, IcdColorBuffer* cb, IcdFragment* frag) {
    if (!CanDraw<Screen>(dd, cb)) return;
    const int32_t x = frag->x, y = frag->y;
    if (!InClipBox(dd, x, y)) return;
    WaitForEngineIfBusy(dd->drawable);
    uint32_t index = FragmentIndex<(Flags & kCIDither) != 0>(cb, frag->color[0], x, y);
    Access<Screen> px(dd, cb, x, y);
    // The index mask changes without the enables, so it is looked at here rather than
    // chosen by pick: the fragment store slot may hold this procedure across a change.
    if ((Flags & kCILogic) || dd->colorMasking) {
        const uint32_t old = dd->inverseTranslateVector[px.Read8()];
        if (Flags & kCILogic) index = __glDoLogicOp(dd->rasterState.logicOp, index, old);
        if (dd->colorMasking) index = (index & dd->colorWriteMask) | (old & dd->colorKeepMask);
    }
    px.Write8(dd->translateVector[index & 0xFF]);
}

template <bool Screen>
void ClearCI8(DDContext* dd, IcdColorBuffer* cb) {
    if (!CanDraw<Screen>(dd, cb)) return;
    const ClearBox box = ClearBoxOf(dd);
    if (box.Empty()) return;
    IcdDrawable* drawable = dd->drawable;
    // There is no hardware clear of colour-index records.
    WaitForEngineIfBusy(drawable);
    ClearWriter<Screen, true> out(dd, cb);
    const bool masking = dd->colorMasking != 0;
    float x;
    memcpy(&x, &cb->clearValue[0], sizeof x);
    if (std::trunc(x) != x) {
        // A fractional index is dithered whether or not dithering is enabled.
        const uint32_t x16 = (uint32_t)ColorTrunc(x * 16.0f + 0.5f);
        for (int32_t py = box.y0; py < box.y1; ++py)
            for (int32_t px = box.x0; px < box.x1; ++px) {
                uint32_t v = (uint8_t)((int32_t)(x16 + (uint32_t)DitherEntry(px, py)) >> 4);
                if (v > LargestIndex(cb)) v = LargestIndex(cb);
                out.Put(px, py, v, masking);
            }
        return;
    }
    const uint32_t v = x > (double)LargestIndex(cb) ? LargestIndex(cb) & 0xFF : (uint8_t)ColorTrunc(x);
    if (Screen && !masking) {
        const int32_t h = dd->windowHeight;
        __glDrvDisplayFillRect(dd, drawable, dd->translateVector[v], out.left + box.x0, out.top + h - box.y1,
                               out.left + box.x1, out.top + h - box.y0);
        return;
    }
    for (int32_t py = box.y0; py < box.y1; ++py)
        for (int32_t px = box.x0; px < box.x1; ++px) out.Put(px, py, v, masking);
}

#define CI_STORE_ROW(S) {StoreCI8<S, 0>, StoreCI8<S, 1>, StoreCI8<S, 2>, StoreCI8<S, 3>}
// [screen][flags]
const CBStoreProc kStoreCI8[2][kCIFlagCount] = {CI_STORE_ROW(false), CI_STORE_ROW(true)};
#undef CI_STORE_ROW

} // namespace

// ---- the procedures __glDrvInitCI installs -------------------------------------------------------------
// Each serves every state; pick replaces `store` by the member made for the enables.
void FetchCI8DIB(DDContext* dd, IcdColorBuffer* cb, int32_t x, int32_t y, float* color) {
    FetchCI8<false>(dd, cb, x, y, color);
}
void FetchCI8Display(DDContext* dd, IcdColorBuffer* cb, int32_t x, int32_t y, float* color) {
    FetchCI8<true>(dd, cb, x, y, color);
}
void StoreCI8DIB(DDContext* dd, IcdColorBuffer* cb, IcdFragment* frag) { kStoreCI8[0][CIFlagsOf(dd)](dd, cb, frag); }
void StoreCI8Display(DDContext* dd, IcdColorBuffer* cb, IcdFragment* frag) {
    kStoreCI8[1][CIFlagsOf(dd)](dd, cb, frag);
}
void ClearCI8DIB(DDContext* dd, IcdColorBuffer* cb) { ClearCI8<false>(dd, cb); }
void ClearCI8Display(DDContext* dd, IcdColorBuffer* cb) { ClearCI8<true>(dd, cb); }

// ---- record set-up and pick ---------------------------------------------------------------------------------
void __glDrvInitCI(DDContext* dd, IcdColorBuffer* cb, const PIXELFORMATDESCRIPTOR* pfd) {
    __glDDInitGenericCB(dd, cb);
    cb->head.kind = ICD_BUFFER_CI;
    cb->redMax = pfd->cColorBits < 32 ? (int32_t)((1u << pfd->cColorBits) - 1) : (int32_t)0xFFFFFFFFu;
    cb->redScale = cb->greenScale = cb->blueScale = cb->alphaScale = 1.0f;
    cb->indexWriteMask = (uint32_t)cb->redMax;
    cb->pick = PickCI;
    cb->resize = ResizeRGB; // a colour record follows the drawable's size, whatever its kind
    cb->move = MoveRGB;
    const bool back = cb == dd->backBuffer;
    cb->fetch = cb->readColor = back ? FetchCI8DIB : FetchCI8Display;
    cb->store = back ? StoreCI8DIB : StoreCI8Display;
    cb->clear = back ? ClearCI8DIB : ClearCI8Display;
}

void PickCI(DDContext* dd, IcdColorBuffer* cb) {
    if (dd->texturing || (dd->enableFlags & ENABLE_FOG)) {
        cb->storeSpan = __glSlowSpan;
        cb->storeStippledSpan = __glStippleSlowSpan;
    } else if (dd->shadeModel == GL_FLAT) {
        cb->storeSpan = __glFlatCISpan;
        cb->storeStippledSpan = __glStippleFlatCISpan;
    } else {
        cb->storeSpan = __glShadeCISpan;
        cb->storeStippledSpan = __glStippleShadeCISpan;
    }
    const uint32_t largest = LargestIndex(cb);
    cb->indexWriteMask = largest & dd->rasterState.indexWriteMask;
    dd->colorMasking = cb->indexWriteMask != largest ? 1 : 0;
    dd->colorWriteMask = cb->indexWriteMask;
    dd->colorKeepMask = ~cb->indexWriteMask & largest;
    cb->store = kStoreCI8[cb->fetch == FetchCI8Display][CIFlagsOf(dd)];
}
