// State entry points: each copies its message's values into the current context and
// marks in `dirtyFlags` which procedure choices they make stale, so that the next
// validation picks them again. A few act at once (clear, flush, finish, the clear
// value, the raster position).

#include <cstring>
#include <initializer_list>
#include <iterator>

#include "buffers.h"
#include "ddcontext.h"
#include "depth/depth.h"
#include "entries.h"
#include "server.h"
#include "soft/state.h"
#include "soft/texture.h"
#include "icd/gl_enums.h"

namespace {

// What a raster state message can change: alpha test (table and span chain), blending,
// logic operation and colour masks (the colour records' picks), and the draw buffer
// (buffer, fragment store and span pickers).
constexpr uint32_t kRasterStateDirty = DIRTY_DRAW_BUFFER | DIRTY_BUFFERS | DIRTY_STORE | DIRTY_SPANS | DIRTY_BLEND |
                                       DIRTY_ALPHA_TEST | DIRTY_COLOR_WRITE;
// A new draw buffer: the colour record picks, the buffer, fragment store and span pickers.
constexpr uint32_t kDrawBufferDirty = DIRTY_DRAW_BUFFER | DIRTY_BUFFERS | DIRTY_STORE | DIRTY_SPANS;

inline void StoreFloat(uint32_t* word, float value) { memcpy(word, &value, sizeof value); }

} // namespace

uint32_t __glDDFlush(DDContext*) { return 1; }
uint32_t __glDDFinish(DDContext*) { return 1; }

// The server keeps no error queue for the client: every query answers "no error".
uint32_t __glsrv_GetError() { return 0; }

void ConvertClearColor(DDContext* dd) {
    const IcdColorBuffer& front = dd->frontColorBuffer;
    const float* c = dd->rasterState.clearColor;
    const float value[4] = {c[0] * front.redScale, c[1] * front.greenScale, c[2] * front.blueScale,
                            c[3] * front.alphaScale};
    for (IcdColorBuffer* cb : {&dd->frontColorBuffer, &dd->backColorBuffer})
        for (int i = 0; i < 4; ++i) StoreFloat(&cb->clearValue[i], value[i]);
}

void ConvertClearIndex(DDContext* dd) {
    for (IcdColorBuffer* cb : {&dd->frontColorBuffer, &dd->backColorBuffer})
        StoreFloat(&cb->clearValue[0], dd->rasterState.clearIndex);
}

void __glsrv_ProjectionType(uint32_t type) {
    DDContext* dd = Current();
    dd->projectionType = type;
    dd->dirtyFlags |= DIRTY_TEXTURE_PARAMS;
}

void __glsrv_ShadingModel(uint32_t mode) {
    DDContext* dd = Current();
    dd->shadeModel = mode;
    // The colour records choose flat or smooth store spans by the shade model.
    dd->dirtyFlags |= DIRTY_POINTS | DIRTY_LINES | DIRTY_TRIANGLES | DIRTY_COLOR_WRITE;
}

void __glsrv_RasterPos(const uint32_t* block) {
    DDContext* dd = Current();
    memcpy(dd->rasterPos, block, sizeof dd->rasterPos);
    // Window x and y (block bytes 0x50 and 0x54) are mapped once, on receipt.
    float x, y;
    memcpy(&x, &dd->rasterPos[0x50 / 4], sizeof x);
    memcpy(&y, &dd->rasterPos[0x54 / 4], sizeof y);
    x = x * dd->windowMapping[0] + dd->windowMapping[1];
    y = y * dd->windowMapping[2] + dd->windowMapping[3];
    StoreFloat(&dd->rasterPos[0x50 / 4], x);
    StoreFloat(&dd->rasterPos[0x54 / 4], y);
}

void __glsrv_PointSize(float size, int32_t aliasedSize, float smoothSize) {
    DDContext* dd = Current();
    dd->pointSize = size;
    dd->aliasedPointSize = aliasedSize;
    dd->smoothPointSize = smoothSize;
    dd->dirtyFlags |= DIRTY_POINTS;
}

void __glsrv_LineWidth(float width, int32_t aliasedWidth, float smoothWidth) {
    DDContext* dd = Current();
    dd->lineWidth = width;
    dd->aliasedLineWidth = aliasedWidth;
    dd->smoothLineWidth = smoothWidth;
    dd->dirtyFlags |= DIRTY_LINES;
}

void __glsrv_LineStipple(int32_t repeat, uint32_t pattern) {
    DDContext* dd = Current();
    dd->lineStippleRepeat = repeat;
    dd->lineStipplePattern = pattern;
    dd->dirtyFlags |= DIRTY_LINES;
}

void __glsrv_PolygonStipple(const uint32_t* rows) {
    DDContext* dd = Current();
    memcpy(dd->polygonStipple, rows, sizeof dd->polygonStipple);
    dd->dirtyFlags |= DIRTY_TRIANGLES;
}

void __glsrv_DepthState(const DepthState* block) {
    DDContext* dd = Current();
    const uint32_t func = dd->depthState.depthFunc;
    memcpy(&dd->depthState, block, sizeof dd->depthState);
    // Only the eight compare functions ever index a depth table.
    if (!IsDepthFunc(dd->depthState.depthFunc)) dd->depthState.depthFunc = func;
    dd->dirtyFlags = DIRTY_ALL;
}

void __glsrv_AccumState(const AccumState* block) {
    DDContext* dd = Current();
    memcpy(&dd->accumState, block, sizeof dd->accumState);
    dd->dirtyFlags = DIRTY_ALL;
}

void __glsrv_Enable(uint32_t flags) {
    DDContext* dd = Current();
    dd->enableFlags = flags;
    dd->dirtyFlags = DIRTY_ALL;
}

void __glsrv_RasterState(const RasterState* block) {
    DDContext* dd = Current();
    memcpy(&dd->rasterState, block, sizeof dd->rasterState);
    if (dd->rgbaMode)
        ConvertClearColor(dd);
    else
        ConvertClearIndex(dd);
    dd->dirtyFlags |= kRasterStateDirty;
}

void __glsrv_Hint(uint32_t target, uint32_t mode) {
    // The hint words, by target from GL_PERSPECTIVE_CORRECTION_HINT to GL_FOG_HINT.
    static constexpr uint32_t DDHints::*kHintOfTarget[] = {&DDHints::perspectiveCorrectionHint, &DDHints::pointSmoothHint,
                                                           &DDHints::lineSmoothHint, &DDHints::polygonSmoothHint,
                                                           &DDHints::fogHint};
    static_assert(std::size(kHintOfTarget) == GL_FOG_HINT - GL_PERSPECTIVE_CORRECTION_HINT + 1);
    DDContext* dd = Current();
    const uint32_t index = target - GL_PERSPECTIVE_CORRECTION_HINT;
    if (index < std::size(kHintOfTarget)) dd->hints.*kHintOfTarget[index] = mode;
    dd->dirtyFlags = DIRTY_ALL;
}

void __glsrv_AlphaFunc(uint32_t func, float ref) {
    DDContext* dd = Current();
    dd->rasterState.alphaFunc = func;
    dd->rasterState.alphaRef = ref;
    // The function also decides whether the span chain has an alpha stage at all.
    dd->dirtyFlags |= DIRTY_ALPHA_TEST | DIRTY_SPANS;
}

void __glsrv_BlendFunc(uint32_t sfactor, uint32_t dfactor) {
    DDContext* dd = Current();
    dd->rasterState.blendSrc = sfactor;
    dd->rasterState.blendDst = dfactor;
    dd->dirtyFlags |= DIRTY_BLEND;
}

void __glsrv_Clear(uint32_t mask) {
    DDContext* dd = Current();
    reinterpret_cast<DDClearBuffersProc>(dd->clearProc)(dd, mask);
}

void __glsrv_ClearColor(float red, float green, float blue, float alpha) {
    DDContext* dd = Current();
    float* c = dd->rasterState.clearColor;
    c[0] = red;
    c[1] = green;
    c[2] = blue;
    c[3] = alpha;
    if (dd->rgbaMode) ConvertClearColor(dd);
}

void __glsrv_ClearIndex(float index) {
    DDContext* dd = Current();
    dd->rasterState.clearIndex = index;
    if (dd->colorIndexMode) ConvertClearIndex(dd);
}

void __glsrv_ColorMask(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
    DDContext* dd = Current();
    uint8_t* m = dd->rasterState.colorMask;
    m[0] = red;
    m[1] = green;
    m[2] = blue;
    m[3] = alpha;
    dd->dirtyFlags |= DIRTY_COLOR_WRITE;
}

void __glsrv_DrawBuffer(uint32_t mode) {
    DDContext* dd = Current();
    dd->rasterState.drawBufferMode = mode;
    dd->rasterState.drawBufferMode2 = mode;
    dd->dirtyFlags |= kDrawBufferDirty;
}

void __glsrv_ReadBuffer(uint32_t mode) {
    DDContext* dd = Current();
    dd->readBufferMode[0] = mode;
    dd->readBufferMode[1] = mode;
    // The buffer picker turns the mode into readBuffer.
    dd->dirtyFlags |= DIRTY_PIXEL | DIRTY_BUFFERS;
}

void __glsrv_IndexMask(uint32_t mask) {
    DDContext* dd = Current();
    dd->rasterState.indexWriteMask = mask;
    dd->dirtyFlags |= DIRTY_COLOR_WRITE;
}

void __glsrv_LogicOp(uint32_t opcode) {
    DDContext* dd = Current();
    dd->rasterState.logicOp = opcode;
    dd->dirtyFlags |= DIRTY_COLOR_WRITE;
}

void __glsrv_Flush() {
    DDContext* dd = Current();
    dd->flushProc(dd);
}

void __glsrv_Finish() {
    DDContext* dd = Current();
    dd->finishProc(dd);
}

void __glsrv_GetTexImage(uint32_t target, int32_t level, uint32_t format, uint32_t type, void* pixels) {
    DDContext* dd = Current();
    PerTextureMachine* texture = __glDDLookUpTexture(dd, target);
    if (!texture) {
        __glDDSetError(dd, GL_INVALID_ENUM);
        return;
    }
    __glDDCopyFromTexture(dd, texture, level, format, type, pixels);
}
