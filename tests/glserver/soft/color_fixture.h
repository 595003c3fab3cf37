// A context with real colour and stencil records for the per-fragment tests: the front
// record draws into a window on a screen in memory (or on the simulated board), the
// back record into back memory, both through the procedures the records install.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "buffers.h"
#include "ddcontext.h"
#include "drawable.h"
#include "glgenwin.h"
#include "server.h"
#include "soft/alpha_test.h"
#include "soft/blend_procs.h"
#include "soft/color_rgb.h"
#include "soft/stencil_buffer.h"
#include "soft/store_procs.h"
#include "surface.h"

namespace colortest {

struct Format {
    uint8_t colorBits;
    uint8_t red, green, blue, alpha;                         // bits
    uint8_t redShift, greenShift, blueShift, alphaShift;
    const char* name;
    bool colorIndex = false;
};
constexpr Format k565 = {16, 5, 6, 5, 0, 11, 5, 0, 0, "565"};
constexpr Format kRGB32 = {32, 8, 8, 8, 0, 16, 8, 0, 0, "RGB32"};
constexpr Format kARGB32 = {32, 8, 8, 8, 8, 16, 8, 0, 24, "ARGB32"};
constexpr Format kRGB24 = {24, 8, 8, 8, 0, 16, 8, 0, 0, "RGB24"};
constexpr Format k332 = {8, 3, 3, 2, 0, 0, 3, 6, 0, "332"};
constexpr Format kCI8 = {8, 0, 0, 0, 0, 0, 0, 0, 0, "CI8", true};

// Where the screen lives: memory of the fixture's own, or given (board memory).
struct ScreenPlace {
    uint8_t* base = nullptr; // null: the fixture's own memory
    int32_t pitch = 0;       // bytes per row
    uintptr_t registerBase = 0;
};

class Buffers {
public:
    static constexpr int32_t kScreenWidth = 48, kScreenHeight = 32;
    static constexpr int32_t kLeft = 7, kTop = 3; // the window's client area on the screen

    // Builds the whole context in a fixed order: screen and window first, then the drawable, then
    // the context fields and both colour records. `__glDDResetContext` and the state inits follow.
    // The back and stencil heads come next, and `Validate` runs last so the picks see the finished
    // heads.
    explicit Buffers(const Format& f, int32_t width = 16, int32_t height = 8, ScreenPlace place = {})
        : format_(f), width_(width), height_(height) {
        gc_ = std::make_unique<IcdContext>();
        dd = &gc_->dd;
        drawable_ = std::make_unique<IcdDrawable>();
        window_ = std::make_unique<IcdWindow>();
        const uint32_t bytes = f.colorBits / 8;

        // The screen and the window on it (fully visible until SetClip).
        screenPitch_ = place.base ? place.pitch : kScreenWidth * (int32_t)bytes;
        if (!place.base) {
            screenMemory_.assign((size_t)screenPitch_ * kScreenHeight, 0);
            screenBase_ = screenMemory_.data();
        } else {
            screenBase_ = place.base;
        }
        screen_ = EngCreateBitmap(kScreenWidth, kScreenHeight, screenPitch_, BMFFromBitCount(f.colorBits),
                                  BMF_TOPDOWN, screenBase_);
        // With the default 16 × 8 window, the client rectangle on the screen is {7, 3, 23, 11}.
        window_->clientRect = {kLeft, kTop, kLeft + width, kTop + height};
        window_->clip.bounds = window_->clientRect;
        window_->clip.clipComplexity = DC_TRIVIAL;
        window_->drawable = drawable_.get();

        IcdDrawable* d = drawable_.get();
        d->window = window_.get();
        d->screenSurface = screen_;
        d->registerBase = place.registerBase;
        d->windowWidth = d->bufferWidth = width;
        d->windowHeight = d->bufferHeight = height;
        // Rounds width + 64 down to a multiple of 64, so the pitch always exceeds the width: width
        // 16 gives 64, width 64 gives 128. It is counted in pixels and becomes `outerWidth` of the
        // back, stencil and accumulation heads.
        d->bufferPitch = (width + 64) & ~63;
        d->pfd.cColorBits = f.colorBits;
        d->stencilMemory.elementSize = 1;
        // Any colour depth other than 8, 16 or 24 falls to the 32-bit read and write procedures.
        switch (f.colorBits) {
        case 8: d->pixelProcs = {__glDrvDIBReadPixel8, __glDrvDIBWritePixel8}; break;
        case 16: d->pixelProcs = {__glDrvDIBReadPixel16, __glDrvDIBWritePixel16}; break;
        case 24: d->pixelProcs = {__glDrvDIBReadPixel24, __glDrvDIBWritePixel24}; break;
        default: d->pixelProcs = {__glDrvDIBReadPixel32, __glDrvDIBWritePixel32}; break;
        }

        // The context as creation leaves it.
        dd->ownerContext = gc_.get();
        dd->drawable = d;
        dd->windowWidth = width;
        dd->windowHeight = height;
        dd->rgbaMode = f.colorIndex ? 0 : 1;
        dd->colorIndexMode = f.colorIndex ? 1 : 0;
        dd->doubleBuffered = 1;
        dd->hasStencilBuffer = 1;
        dd->hasAlpha = f.alpha != 0;
        dd->colorBits = f.colorBits;
        dd->redBits = f.red;
        dd->greenBits = f.green;
        dd->blueBits = f.blue;
        dd->alphaBits = f.alpha;
        dd->pixelShift[0] = f.redShift;
        dd->pixelShift[1] = f.greenShift;
        dd->pixelShift[2] = f.blueShift;
        dd->pixelShift[3] = f.alphaShift;
        dd->shadeModel = 0x1D01;
        dd->bitmapSurface = EngCreateBitmap(1, 1, 4, BMFFromBitCount(f.colorBits), BMF_TOPDOWN, &dd->bitmapBits);
        // Both translate tables map each index to itself.
        for (int i = 0; i < 256; ++i) dd->translateVector[i] = dd->inverseTranslateVector[i] = (uint8_t)i;
        dd->frontBuffer = &dd->frontColorBuffer;
        dd->backBuffer = &dd->backColorBuffer;
        PIXELFORMATDESCRIPTOR pfd{};
        pfd.cColorBits = f.colorBits;
        pfd.cRedBits = f.red;
        pfd.cGreenBits = f.green;
        pfd.cBlueBits = f.blue;
        pfd.cAlphaBits = f.alpha;
        // Both records are set up from the same descriptor, with the colour-index or RGB init
        // chosen by the format.
        auto init = f.colorIndex ? __glDrvInitCI : __glDrvInitRGB;
        init(dd, dd->frontBuffer, &pfd);
        init(dd, dd->backBuffer, &pfd);
        __glDDInitStencil8(dd, &dd->stencilBuffer);
        __glDDResetContext(gc_.get(), dd);
        __glDDInitStencilState(dd);
        __glDDInitRasterState(dd);
        dd->rasterState.drawBufferMode = 0x405;
        __glDDComputeClipBox(dd);
        dd->drawBuffer = dd->readBuffer = dd->backBuffer;

        // The back buffer and the stencil record bound to the drawable's memory.
        const int32_t pitch = d->bufferPitch;
        // The back memory holds bufferPitch × height pixels plus 16 spare bytes; for 565 at 16 × 8
        // that is 64 × 8 × 2 + 16 = 1040 bytes.
        backMemory_.assign((size_t)pitch * height * bytes + 16, 0);
        IcdBufferHead& back = dd->backColorBuffer.head;
        back.base = backMemory_.data();
        back.rawBase = backMemory_.data();
        back.width = width;
        back.height = height;
        // The back and stencil heads share the drawable's pitch, so (x, y) maps to the same
        // element index in both.
        back.outerWidth = pitch;
        back.elementSize = bytes;
        IcdBufferHead& st = dd->stencilBuffer.head;
        st.width = width;
        st.height = height;
        st.outerWidth = pitch;
        Validate();
    }

    // An accumulation buffer bound to the drawable's memory, obtained on first use.
    void EnableAccum() {
        dd->hasAccumBuffer = 1;
        // The accumulation head gets its sizes only after `__glDDInitAccum64`, so those values are
        // the ones that remain.
        __glDDInitAccum64(dd, &dd->accumBuffer);
        IcdBufferHead& h = dd->accumBuffer.head;
        h.width = width_;
        h.height = height_;
        h.outerWidth = drawable_->bufferPitch;
        // Each accumulation element is 8 bytes: four 16-bit values, as `Accum` reads them.
        drawable_->accumMemory.elementSize = 8;
    }
    // The four accumulation values of window pixel (x, y) (rows bottom-up).
    const int16_t* Accum(int32_t x, int32_t y) const {
        const IcdBufferHead& h = dd->accumBuffer.head;
        // The element index is (y × outerWidth + x), and four int16 values each; at pitch 64,
        // pixel (2, 1) starts at int16 offset (64 + 2) × 4 = 264.
        return reinterpret_cast<const int16_t*>(h.base) + ((ptrdiff_t)y * h.outerWidth + x) * 4;
    }

    ~Buffers() {
        // Clears the current-context pointer only when it points at this context, so a context
        // from another fixture stays current.
        if (__gl == gc_.get()) __gl = nullptr;
        __glDDFreeBuffers(dd);
        __glDDFree(nullptr, drawable_->stencilMemory.allocation);
        __glDDFree(nullptr, drawable_->accumMemory.allocation);
        EngDeleteSurface(static_cast<IcdSurface*>(dd->bitmapSurface));
        // The screen surface is deleted in the body, before `screenMemory_` is released with the
        // members.
        EngDeleteSurface(screen_);
    }
    Buffers(const Buffers&) = delete;
    Buffers& operator=(const Buffers&) = delete;

    // What validation runs of these Parts, in its order.
    void Validate() {
        // After the picks `dirtyFlags` is cleared. A test that changes state on `dd` calls this
        // again for the store, blend and alpha procedures to match it.
        dd->frontBuffer->pick(dd, dd->frontBuffer);
        dd->backBuffer->pick(dd, dd->backBuffer);
        __glDDValidateStencil(dd);
        __glDDGenericPickStoreProcs(dd);
        __glDDGenericPickBlendProcs(dd);
        __glDDValidateAlphaTest(dd);
        dd->dirtyFlags = 0;
    }

    // The window's clip: a list of rectangles in window pixels (top-down rows, as on the
    // screen), or one rectangle with complexity 1.
    void SetClip(uint8_t complexity, const std::vector<RECT>& windowRects) {
        // Each rectangle is moved from window to screen coordinates by (kLeft, kTop): {0, 0, 4, 2}
        // becomes {7, 3, 11, 5}. The bounds grow to hold each one.
        std::vector<RECT> rects;
        RECT bounds = {0, 0, 0, 0};
        for (const RECT& r : windowRects) {
            const RECT s = {r.left + kLeft, r.top + kTop, r.right + kLeft, r.bottom + kTop};
            if (rects.empty()) {
                bounds = s;
            } else {
                bounds = {std::min(bounds.left, s.left), std::min(bounds.top, s.top), std::max(bounds.right, s.right),
                          std::max(bounds.bottom, s.bottom)};
            }
            rects.push_back(s);
        }
        // The region lives in `clipBytes_`, which the window's clip list points into. A later call
        // reallocates it and repoints the list. An empty list gives a count of 0 and bounds {0, 0,
        // 0, 0}.
        clipBytes_.assign(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT), 0);
        auto* rgn = reinterpret_cast<RGNDATA*>(clipBytes_.data());
        rgn->rdh.dwSize = sizeof(RGNDATAHEADER);
        rgn->rdh.iType = RDH_RECTANGLES;
        rgn->rdh.nCount = (DWORD)rects.size();
        rgn->rdh.rcBound = bounds;
        if (!rects.empty()) memcpy(clipBytes_.data() + sizeof(RGNDATAHEADER), rects.data(), rects.size() * sizeof(RECT));
        window_->clipList = rgn;
        window_->clip.bounds = bounds;
        window_->clip.clipComplexity = complexity;
    }

    // Pixel values at window position (x, y), y growing upwards.
    uint32_t Screen(int32_t x, int32_t y) const { return ScreenAt(kLeft + x, kTop + height_ - 1 - y); }
    uint32_t ScreenAt(int32_t sx, int32_t sy) const {
        uint32_t v = 0;
        // Copies only `Bytes()` bytes into a zeroed word, so the upper bytes stay zero for 8, 16
        // and 24 bits.
        memcpy(&v, screenBase_ + (ptrdiff_t)sy * screenPitch_ + (ptrdiff_t)sx * Bytes(), Bytes());
        return v;
    }
    void SetScreen(int32_t x, int32_t y, uint32_t v) {
        // Uses the same bottom-up row mapping as `Screen`.
        memcpy(screenBase_ + (ptrdiff_t)(kTop + height_ - 1 - y) * screenPitch_ + (ptrdiff_t)(kLeft + x) * Bytes(), &v,
               Bytes());
    }
    uint32_t Back(int32_t x, int32_t y) const {
        uint32_t v = 0;
        memcpy(&v, BackAddress(x, y), Bytes());
        return v;
    }
    void SetBack(int32_t x, int32_t y, uint32_t v) { memcpy(BackAddress(x, y), &v, Bytes()); }
    void FillBack(uint32_t v) {
        for (int32_t y = 0; y < height_; ++y)
            for (int32_t x = 0; x < width_; ++x) SetBack(x, y, v);
    }
    void FillScreen(uint32_t v) {
        // Covers the whole screen, not just the window, so the pixels around the window can be
        // checked afterwards.
        for (int32_t y = 0; y < kScreenHeight; ++y)
            for (int32_t x = 0; x < kScreenWidth; ++x)
                memcpy(screenBase_ + (ptrdiff_t)y * screenPitch_ + (ptrdiff_t)x * Bytes(), &v, Bytes());
    }
    // The stencil byte of window pixel (x, y) (rows bottom-up).
    uint8_t& Stencil(int32_t x, int32_t y) { return *StencilByte(dd, &dd->stencilBuffer, x, y); }

    // Stores one fragment through a record's store.
    void Store(IcdColorBuffer* cb, int32_t x, int32_t y, float r, float g, float b, float a) {
        // The fragment goes through whatever `store` the record's last pick installed, so the
        // result depends on state as of the last `Validate`.
        IcdFragment f = Fragment(x, y, r, g, b, a);
        cb->store(dd, cb, &f);
    }
    static IcdFragment Fragment(int32_t x, int32_t y, float r, float g, float b, float a, uint32_t z = 0) {
        // Depth defaults to 0, and the fifth colour slot is always 0.
        return IcdFragment{x, y, z, {r, g, b, a, 0.0f}};
    }
    // Sets the clear colour in both records, in buffer units.
    void SetClearColor(float r, float g, float b, float a) {
        const float c[4] = {r, g, b, a};
        // The four floats are copied unconverted into each record's clear value.
        memcpy(dd->frontColorBuffer.clearValue, c, sizeof c);
        memcpy(dd->backColorBuffer.clearValue, c, sizeof c);
    }

    // Bytes per pixel: 16 bits gives 2, 24 bits gives 3.
    uint32_t Bytes() const { return format_.colorBits / 8; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    IcdContext* GC() { return gc_.get(); }
    IcdDrawable* Drawable() { return drawable_.get(); }
    IcdWindow* Window() { return window_.get(); }

    // Points into the context owned by `gc_` and stays valid for the fixture's lifetime.
    DDContext* dd;

private:
    const uint8_t* BackAddress(int32_t x, int32_t y) const {
        const IcdBufferHead& h = dd->backColorBuffer.head;
        // Rows are flipped the same way as on the screen: y = 0 is the last row of back memory,
        // and each row is `outerWidth` pixels long.
        return h.base + ((ptrdiff_t)(height_ - 1 - y) * h.outerWidth + x) * Bytes();
    }
    uint8_t* BackAddress(int32_t x, int32_t y) {
        // The writable form reuses the const address arithmetic; the memory is the fixture's own
        // non-const vector.
        return const_cast<uint8_t*>(static_cast<const Buffers*>(this)->BackAddress(x, y));
    }

    Format format_;
    int32_t width_, height_;
    std::unique_ptr<IcdContext> gc_;
    std::unique_ptr<IcdDrawable> drawable_;
    std::unique_ptr<IcdWindow> window_;
    std::vector<uint8_t> screenMemory_;
    // Either `screenMemory_.data()` or the given base; `screen_` wraps this same memory.
    uint8_t* screenBase_ = nullptr;
    int32_t screenPitch_ = 0;
    IcdSurface* screen_ = nullptr;
    std::vector<uint8_t> backMemory_;
    std::vector<uint8_t> clipBytes_;
};

} // namespace colortest
