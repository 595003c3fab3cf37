// The context-wide procedures of DDContext and the entries that set up, release and
// scissor the current context.

#include "icd/gl_enums.h"
#include "ddcontext.h"

#include "buffers.h"
#include "entries.h"
#include "drawing.h"
#include "server.h"
#include "win32/kernel.h"

namespace {

// Signed 32-bit sum as the box arithmetic wants it (wrapping, never undefined).
inline int32_t Add32(int32_t a, int32_t b) { return (int32_t)((uint32_t)a + (uint32_t)b); }

} // namespace

// Sets up the device-dependent part of a context: the procedure slots at creation, GL's default
// state, and the release of its buffers at destruction. Errors keep only the first code but pass
// every code to `errorProc`. `clipBox` combines the window size, the scissor box (only while the
// scissor test is on) and the window bias. The `__glsrv_` entries work on the current context
// `__gl` and do nothing when it has no device-dependent part.
void __glDDError(IcdContext*, uint32_t) {}

// ---- errors and the clip box -----------------------------------------------------------------

void __glDDSetError(DDContext* dd, uint32_t code) {
    // A nonzero `errorCode` stays until something else clears it, so later errors do not overwrite
    // the first.
    if (!dd->errorCode) dd->errorCode = code;
    dd->errorProc(dd, code);
}

void __glDDComputeClipBox(DDContext* dd) {
    int32_t x0, y0, x1, y1;
    if (dd->enableFlags & ENABLE_SCISSOR_TEST) {
        const int32_t x = dd->scissorBox[0], y = dd->scissorBox[1];
        x1 = Add32(x, dd->scissorBox[2]);
        y1 = Add32(y, dd->scissorBox[3]);
        // A box that ends at or before its start, ends left of or below 0, or starts past the
        // window is empty. With a 100-wide window, x = 90 and width 20 give x1 = 110, which is
        // clamped to 100. A width that wraps the sum negative is caught by `x1 < 0` or `x1 <= x`.
        if (x1 < 0 || y1 < 0 || x1 <= x || y1 <= y || x >= dd->windowWidth || y >= dd->windowHeight) {
            x0 = y0 = x1 = y1 = 0;
        } else {
            x0 = x > 0 ? x : 0;
            y0 = y > 0 ? y : 0;
            if (x1 > dd->windowWidth) x1 = dd->windowWidth;
            if (y1 > dd->windowHeight) y1 = dd->windowHeight;
        }
    } else {
        x0 = y0 = 0;
        x1 = dd->windowWidth;
        y1 = dd->windowHeight;
    }
    // The box is worked out in window coordinates and then shifted by the bias. An empty box
    // becomes four equal corners at the bias, which is still empty.
    dd->clipBox[0] = Add32(x0, dd->windowBiasX);
    dd->clipBox[1] = Add32(y0, dd->windowBiasY);
    dd->clipBox[2] = Add32(x1, dd->windowBiasX);
    dd->clipBox[3] = Add32(y1, dd->windowBiasY);
}

// ---- life of the device-dependent part -------------------------------------------------------

void __glDDResetContext(IcdContext*, DDContext* dd) {
    dd->applyScissorProc = DDapplyScissorNOP;
    // These slots are stored as `DDGenericProc`, so a caller must cast each back to its real
    // signature before calling it.
    dd->clearProc = reinterpret_cast<DDGenericProc>(&__glDDClearBuffers);
    dd->bitmapProc = reinterpret_cast<DDGenericProc>(&__glDDDrawBitmap);
    dd->errorProc = DDerrorNOP;
    dd->copyPixelsProc = reinterpret_cast<DDGenericProc>(&__glDDDoCopyPixels);
    dd->drawPixelsProc = reinterpret_cast<DDGenericProc>(&__glDDDoDrawPixels);
    dd->readPixelsProc = reinterpret_cast<DDGenericProc>(&__glDDDoReadPixels);
    dd->flushProc = __glDDFlush;
    dd->finishProc = __glDDFinish;
    __glDDInitPickProcs(dd);
    __glDDInitShadeModel(dd);
    // The reciprocals are taken from the current channel scales, so they must be set up before
    // this runs. A zero scale gives infinity.
    IcdColorBuffer& front = dd->frontColorBuffer;
    front.oneOverColorMax[0] = 1.0f / front.redScale;
    front.oneOverColorMax[1] = 1.0f / front.greenScale;
    front.oneOverColorMax[2] = 1.0f / front.blueScale;
    front.oneOverColorMax[3] = 1.0f / front.alphaScale;
}

void __glDDDestroyContext(DDContext* dd) {
    // Frees the pixel map tables, then the texture state, then the buffers.
    __glDDFreePixelState(dd);
    __glDDFreeTextureState(dd);
    __glDDFreeBuffers(dd);
}

// ---- defaults ------------------------------------------------------------------------------------

void __glDDInitHintState(DDContext* dd) {
    dd->hints = DDHints{GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE};
}

void __glDDInitFogState(DDContext* dd) {
    dd->fogState.mode = GL_EXP;
    dd->fogState.density = 1.0f;
    dd->fogState.end = 1.0f;
}

void __glDDInitPointState(DDContext* dd) {
    dd->pointSize = 1.0f;
    dd->smoothPointSize = 1.0f;
    dd->aliasedPointSize = 1;
}

void __glDDInitLineState(DDContext* dd) {
    dd->lineWidth = 1.0f;
    dd->smoothLineWidth = 1.0f;
    dd->aliasedLineWidth = 1;
    dd->lineStipplePattern = 0xFFFF;
    dd->lineStippleRepeat = 1;
}

void __glDDInitPolygonState(DDContext* dd) {
    dd->frontPolygonMode = GL_FILL;
    dd->backPolygonMode = GL_FILL;
    dd->cullFaceMode = GL_BACK;
    dd->frontFace = GL_CCW;
    dd->polygonOffsetFactor = 0.0f;
    dd->polygonOffsetUnits = 0.0f;
    // With a 2-byte depth element, bits = 16 and depthUnit = 2/65535. A 4-byte element is capped
    // at 23 bits, giving 2/(2^23 − 1), which keeps the shift in range and the divisor exact in a
    // float.
    uint32_t bits = 8u * (uint32_t)dd->depthBuffer.elementSize;
    if (bits > 23) bits = 23;
    dd->depthUnit = 2.0f / (float)((1u << bits) - 1u);
    for (uint32_t& w : dd->polygonDefaults) w = 0xFFFFFFFFu;
    for (uint32_t& w : dd->polygonStipple) w = 0xFFFFFFFFu;
}

void __glDDInitAccumState(DDContext* dd) {
    for (float& c : dd->accumState.clear) c = 0.0f;
}

void __glDDInitStencilState(DDContext* dd) {
    StencilState& s = dd->stencilState;
    s.stencilFunc = GL_ALWAYS;
    s.stencilClear = 0;
    s.stencilRef = 0;
    s.stencilValueMask = 0xFF;
    s.stencilFail = GL_KEEP;
    s.stencilDepthFail = GL_KEEP;
    s.stencilDepthPass = GL_KEEP;
    s.stencilWriteMask = 0xFF;
}

void __glDDInitDepthState(DDContext* dd) {
    dd->depthState.depthFunc = GL_LESS;
    dd->depthState.depthClear = 1.0;
    dd->depthState.depthWriteEnable = 1;
}

void __glDDInitRasterState(DDContext* dd) {
    RasterState& r = dd->rasterState;
    r.alphaFunc = GL_ALWAYS;
    r.alphaRef = 0.0f;
    r.blendSrc = GL_ONE;
    r.blendDst = GL_ZERO;
    r.blendEquation = GL_FUNC_ADD;
    for (float& c : r.blendColor) c = 0.0f;
    r.logicOp = GL_COPY;
    for (float& c : r.clearColor) c = 0.0f;
    r.clearIndex = 0.0f;
    // In colour-index mode all index bits start writable (the front buffer's `redMax`). In RGBA
    // mode the mask is 0.
    r.indexWriteMask = dd->colorIndexMode ? (uint32_t)dd->frontColorBuffer.redMax : 0;
    for (uint8_t& m : r.colorMask) m = 1;
    // Both draw-buffer fields get BACK for double-buffered contexts and FRONT otherwise.
    r.drawBufferMode = r.drawBufferMode2 = DefaultBufferMode(dd);
}

// ---- empty procedures --------------------------------------------------------------------------

void __glDDNop() {}
void DDapplyScissorNOP(DDContext*) {}
void DDerrorNOP(DDContext*, uint32_t) {}

// ---- entries -------------------------------------------------------------------------------------

void __glsrv_InitDDContext(uint32_t) {
    DDContext* dd = DDOf(__gl);
    if (!dd) return;
    __glDDInitPickProcs(dd);
    __glDDInitHintState(dd);
    __glDDInitFogState(dd);
    __glDDInitTextureState(dd);
    __glDDInitPointState(dd);
    __glDDInitLineState(dd);
    // The polygon and raster defaults read the depth element size, `redMax` and `doubleBuffered`,
    // so the buffers must already be described when this entry runs.
    __glDDInitPolygonState(dd);
    __glDDInitPixelState(dd);
    __glDDInitAccumState(dd);
    __glDDInitStencilState(dd);
    __glDDInitDepthState(dd);
    __glDDInitRasterState(dd);
    __glDDInitShadeModel(dd);
    // Marking everything dirty before `validateProc` makes it pick procedures for the defaults
    // just written.
    dd->dirtyFlags = DIRTY_ALL;
    dd->validateProc(dd);
}

void __glsrv_ReleaseDDContext(uint32_t) {
    DDContext* dd = DDOf(__gl);
    if (!dd) return;
    __glDDFreeBuffers(dd);
    // The procedures validation chose read the tables just freed: the next primitive
    // validates again and builds them anew.
    dd->dirtyFlags = DIRTY_ALL;
}

void __glsrv_Scissor(int32_t x, int32_t y, int32_t width, int32_t height) {
    DDContext* dd = DDOf(__gl);
    if (!dd) return;
    // The box is stored as given. While the scissor test is off, the clip box stays the whole
    // window, and the stored box only takes effect once the test is enabled and the box is
    // recomputed.
    dd->scissorBox[0] = x;
    dd->scissorBox[1] = y;
    dd->scissorBox[2] = width;
    dd->scissorBox[3] = height;
    __glDDComputeClipBox(dd);
    dd->dirtyFlags |= DIRTY_SCISSOR;
}
