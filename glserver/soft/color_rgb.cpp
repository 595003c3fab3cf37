// The RGBA colour buffer records: initialisation, pick, fetch, store and clear, for the
// back buffer in memory (DIB) and the front buffer on the screen (Display), in the
// packed formats and the 8-bit 3-3-2 format that goes through the palette vectors.

#include "soft/color_rgb_impl.h"
#include "soft/span.h"

using namespace rgb;

namespace {

// ---- fetch ----------------------------------------------------------------------------------------------------
template <bool Screen, bool Bits8>
void FetchRGB(DDContext* dd, IcdColorBuffer* cb, int32_t x, int32_t y, float* rgba) {
    if (!CanDraw<Screen>(dd, cb)) return;
    WaitForEngineIfBusy(dd->drawable);
    Access<Screen> px(dd, cb, x, y);
    const uint32_t value = Bits8 ? dd->inverseTranslateVector[px.Read8()] : px.Read();
    PixelToColor(dd, cb, value, rgba);
}

// ---- store ----------------------------------------------------------------------------------------------------
template <bool Screen, bool Bits8, unsigned Flags>
void StoreRGB(DDContext* dd, IcdColorBuffer* cb, IcdFragment* frag) {
    if (!CanDraw<Screen>(dd, cb)) return;
    const int32_t x = frag->x, y = frag->y;
    if (!InClipBox(dd, x, y)) return;
    WaitForEngineIfBusy(dd->drawable);
    const IcdFragment* color = frag;
    IcdFragment blended;
    if (Flags & kBlend) {
        blended.x = x;
        blended.y = y;
        color = dd->blendProc(dd, cb, frag, &blended);
    }
    uint32_t pixel = PackColor<(Flags & kDither) != 0>(Packer(dd, cb), LoadChannels(color->color), x, y);
    Access<Screen> px(dd, cb, x, y);
    // The colour mask changes without the enables, so it is looked at here rather than
    // chosen by pick: the fragment store slot may hold this procedure across a mask change.
    if ((Flags & kLogic) || dd->colorMasking) {
        uint32_t old = Bits8 ? dd->inverseTranslateVector[px.Read8()] : px.Read();
        if (Flags & kLogic) {
            const uint32_t channels = ChannelBits(dd, cb) & (Bits8 ? 0xFFu : 0xFFFFFFFFu);
            pixel = __glDoLogicOp(dd->rasterState.logicOp, Bits8 ? pixel & 0xFF : pixel, old) & channels;
        }
        if (dd->colorMasking) pixel = (pixel & dd->colorWriteMask) | (old & dd->colorKeepMask);
    }
    if (Bits8)
        px.Write8(dd->translateVector[pixel & 0xFF]);
    else
        px.Write(pixel);
}

// ---- clear ----------------------------------------------------------------------------------------------------
template <bool Screen, bool Bits8>
void ClearRGB(DDContext* dd, IcdColorBuffer* cb) {
    if (!CanDraw<Screen>(dd, cb)) return;
    IcdDrawable* drawable = dd->drawable;
    if (Bits8) WaitForEngineIfBusy(drawable);
    const ClearBox box = ClearBoxOf(dd);
    if (box.Empty()) return;
    float c[4];
    ClearColor(cb, c);
    if (!Bits8 && drawable->HWAccel) {
        const int32_t w = box.x1 - box.x0, h = box.y1 - box.y0;
        const uint32_t done = Screen ? gHwBackend.clearFrontBuffer(dd, drawable, w, h, c)
                                     : gHwBackend.clearBackBuffer(dd, drawable, w, h, c);
        if (done) return;
    }
    WaitForEngineIfBusy(drawable);
    ClearWriter<Screen, Bits8> out(dd, cb);
    const bool masking = dd->colorMasking != 0;

    const bool dither = (dd->enableFlags & ENABLE_DITHER) &&
                        (std::trunc(c[0]) != c[0] || std::trunc(c[1]) != c[1] || std::trunc(c[2]) != c[2]);
    if (dither) {
        // The clear colour is kept as it was set; beyond the buffer's range the sums with
        // the dither values below would overflow.
        const float scale[4] = {cb->redScale, cb->greenScale, cb->blueScale, cb->alphaScale};
        int32_t c16[4];
        for (int i = 0; i < 4; ++i) {
            const float v = c[i] > 0.0f ? (c[i] < scale[i] ? c[i] : scale[i]) : 0.0f;
            c16[i] = ColorTrunc(v * 16.0f + 0.5f);
        }
        const int32_t r16 = c16[0], g16 = c16[1], b16 = c16[2], a16 = c16[3];
        // The pattern repeats every four rows and columns: pack its sixteen pixels once.
        uint32_t pattern[16];
        for (int32_t i = 0; i < 16; ++i) {
            const int32_t d = __glDitherTable[i];
            pattern[i] = colorToPixel(dd, cb, (r16 + d) >> 4, (g16 + d) >> 4, (b16 + d) >> 4, (a16 + d) >> 4);
        }
        for (int32_t y = box.y0; y < box.y1; ++y)
            for (int32_t x = box.x0; x < box.x1; ++x) out.Put(x, y, pattern[((y & 3) << 2) | (x & 3)], masking);
        return;
    }

    const uint32_t pixel = colorToPixel(dd, cb, ColorTrunc(c[0]), ColorTrunc(c[1]), ColorTrunc(c[2]), ColorTrunc(c[3]));
    if (Screen && !masking && (Bits8 || pixel != 0xFFFFFFFFu)) {
        const int32_t left = out.left, top = out.top, h = dd->windowHeight;
        __glDrvDisplayFillRect(dd, drawable, Bits8 ? dd->translateVector[pixel & 0xFF] : pixel, left + box.x0,
                               top + h - box.y1, left + box.x1, top + h - box.y0);
        return;
    }
    if (!Screen && !Bits8 && !masking && (out.bytes == 2 || out.bytes == 4)) {
        // One value everywhere: the box's top row on, rows running down in memory.
        __glDDFillRows(out.MemoryPixel(box.x0, box.y1 - 1), cb->head.outerWidth, box.x1 - box.x0, box.y1 - box.y0,
                       out.bytes, pixel & dd->colorWriteMask);
        return;
    }
    for (int32_t y = box.y0; y < box.y1; ++y)
        for (int32_t x = box.x0; x < box.x1; ++x) out.Put(x, y, pixel, masking);
}

} // namespace

// ---- the members pick chooses from -----------------------------------------------------------------------------
namespace rgb {
#define RGB_STORE_ROW(S, B)                                                                              \
    {StoreRGB<S, B, 0>, StoreRGB<S, B, 1>, StoreRGB<S, B, 2>, StoreRGB<S, B, 3>, StoreRGB<S, B, 4>,      \
     StoreRGB<S, B, 5>, StoreRGB<S, B, 6>, StoreRGB<S, B, 7>}
const CBStoreProc kStoreRGB[2][kStoreFlagCount] = {RGB_STORE_ROW(false, false), RGB_STORE_ROW(true, false)};
const CBStoreProc kStoreRGB8[2][kStoreFlagCount] = {RGB_STORE_ROW(false, true), RGB_STORE_ROW(true, true)};
#undef RGB_STORE_ROW
} // namespace rgb

// ---- the procedures __glDrvInitRGB installs ----------------------------------------------------------------------
// Each serves every state; pick replaces `store` by the member made for the enables.
void FetchRGBDIB(DDContext* dd, IcdColorBuffer* cb, int32_t x, int32_t y, float* rgba) {
    FetchRGB<false, false>(dd, cb, x, y, rgba);
}
void FetchRGBDisplay(DDContext* dd, IcdColorBuffer* cb, int32_t x, int32_t y, float* rgba) {
    FetchRGB<true, false>(dd, cb, x, y, rgba);
}
void FetchRGB8DIB(DDContext* dd, IcdColorBuffer* cb, int32_t x, int32_t y, float* rgba) {
    FetchRGB<false, true>(dd, cb, x, y, rgba);
}
void FetchRGB8Display(DDContext* dd, IcdColorBuffer* cb, int32_t x, int32_t y, float* rgba) {
    FetchRGB<true, true>(dd, cb, x, y, rgba);
}
void StoreRGBDIB(DDContext* dd, IcdColorBuffer* cb, IcdFragment* frag) {
    kStoreRGB[0][StoreFlagsOf(dd)](dd, cb, frag);
}
void StoreRGBDisplay(DDContext* dd, IcdColorBuffer* cb, IcdFragment* frag) {
    kStoreRGB[1][StoreFlagsOf(dd)](dd, cb, frag);
}
void StoreRGB8DIB(DDContext* dd, IcdColorBuffer* cb, IcdFragment* frag) {
    kStoreRGB8[0][StoreFlagsOf(dd)](dd, cb, frag);
}
void StoreRGB8Display(DDContext* dd, IcdColorBuffer* cb, IcdFragment* frag) {
    kStoreRGB8[1][StoreFlagsOf(dd)](dd, cb, frag);
}
void ClearRGBDIB(DDContext* dd, IcdColorBuffer* cb) { ClearRGB<false, false>(dd, cb); }
void ClearRGBDisplay(DDContext* dd, IcdColorBuffer* cb) { ClearRGB<true, false>(dd, cb); }
void ClearRGB8DIB(DDContext* dd, IcdColorBuffer* cb) { ClearRGB<false, true>(dd, cb); }
void ClearRGB8Display(DDContext* dd, IcdColorBuffer* cb) { ClearRGB<true, true>(dd, cb); }

// ---- record set-up and pick ---------------------------------------------------------------------------------------
namespace {
// Screen or memory, and the 8-bit format, as the record's fetch says (set once at creation).
bool IsScreen(const IcdColorBuffer* cb) { return cb->fetch == FetchRGBDisplay || cb->fetch == FetchRGB8Display; }
bool Is8Bit(const IcdColorBuffer* cb) { return cb->fetch == FetchRGB8DIB || cb->fetch == FetchRGB8Display; }
} // namespace

void __glDrvInitRGB(DDContext* dd, IcdColorBuffer* cb, const PIXELFORMATDESCRIPTOR* pfd) {
    __glDDInitGenericCB(dd, cb);
    cb->head.kind = ICD_BUFFER_RGBA;
    const int32_t red = (1 << pfd->cRedBits) - 1, green = (1 << pfd->cGreenBits) - 1, blue = (1 << pfd->cBlueBits) - 1;
    const int32_t alpha = pfd->cAlphaBits ? (1 << pfd->cAlphaBits) - 1 : 255;
    cb->redMax = red;
    cb->greenMax = green;
    cb->blueMax = blue;
    cb->alphaMax = alpha;
    cb->redScale = (float)red;
    cb->greenScale = (float)green;
    cb->blueScale = (float)blue;
    cb->alphaScale = (float)alpha;
    cb->colorMaxInt[0] = red;
    cb->colorMaxInt[1] = green;
    cb->colorMaxInt[2] = blue;
    cb->colorMaxInt[3] = alpha;
    cb->indexWriteMask = 255;
    cb->pick = PickRGB;
    cb->resize = ResizeRGB;
    cb->move = MoveRGB;
    const bool back = cb == dd->backBuffer;
    const bool bits8 = pfd->cColorBits == 8;
    if (back) {
        cb->fetch = cb->readColor = bits8 ? FetchRGB8DIB : FetchRGBDIB;
        cb->store = bits8 ? StoreRGB8DIB : StoreRGBDIB;
        cb->clear = bits8 ? ClearRGB8DIB : ClearRGBDIB;
    } else {
        cb->fetch = cb->readColor = bits8 ? FetchRGB8Display : FetchRGBDisplay;
        cb->store = bits8 ? StoreRGB8Display : StoreRGBDisplay;
        cb->clear = bits8 ? ClearRGB8Display : ClearRGBDisplay;
    }
}

void ResizeRGB(DDContext*, IcdColorBuffer* cb, int32_t width, int32_t height) {
    cb->head.width = width;
    cb->head.height = height;
    cb->head.outerWidth = width;
}

void MoveRGB(DDContext*, IcdColorBuffer*, int32_t, int32_t) {}

void PickRGB(DDContext* dd, IcdColorBuffer* cb) {
    // Write and keep masks.
    const uint8_t* mask = dd->rasterState.colorMask;
    uint32_t write = 0;
    if (mask[0]) write |= (uint32_t)cb->redMax << dd->pixelShift[0];
    if (mask[1]) write |= (uint32_t)cb->greenMax << dd->pixelShift[1];
    if (mask[2]) write |= (uint32_t)cb->blueMax << dd->pixelShift[2];
    if (mask[3] && dd->hasAlpha) write |= (uint32_t)cb->alphaMax << dd->pixelShift[3];
    dd->colorWriteMask = write;
    uint32_t keep = 0;
    if (!(mask[0] && mask[1] && mask[2] && mask[3])) {
        keep = ~write;
        if (dd->colorBits < 32) keep &= (1u << dd->colorBits) - 1;
    }
    dd->colorKeepMask = keep;
    dd->colorMasking = keep != 0;

    // Colour store spans; the back buffer's are written straight into memory where the
    // state allows (after the masks, which choose among those members).
    if (dd->texturing || (dd->enableFlags & ENABLE_FOG)) {
        const bool alphaTest = dd->enableFlags & ENABLE_ALPHA_TEST;
        cb->storeSpan = alphaTest ? __glSlowTextureAlphaSpan : __glSlowSpan;
        cb->storeStippledSpan = alphaTest ? __glStippleSlowTextureAlphaSpan : __glStippleSlowSpan;
        if (!IsScreen(cb)) PickTexturedSpans(dd, cb);
    } else {
        const bool smooth = dd->shadeModel != GL_FLAT;
        cb->storeSpan = smooth ? __glShadeRGBSpan : __glFlatRGBSpan;
        cb->storeStippledSpan = smooth ? __glStippleShadeRGBSpan : __glStippleFlatRGBSpan;
        if (!IsScreen(cb)) PickMemorySpans(dd, cb, smooth);
    }

    if (!cb->pixelProcs && dd->drawable) cb->pixelProcs = &dd->drawable->pixelProcs;

    // The store member for the enables (blend, dither, logic operation).
    cb->store = (Is8Bit(cb) ? kStoreRGB8 : kStoreRGB)[IsScreen(cb)][StoreFlagsOf(dd)];
}
