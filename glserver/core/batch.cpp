// The batch interpreter and its decoder table. Each decoder unpacks its message, calls
// the server entry (or the render slot chosen by validation) and gives the next message.

#include <cstring>

#include "entries.h"
#include "hw/backend.h"
#include "server.h"

namespace {

template <typename T>
inline T* As(uint8_t* msg) {
    return reinterpret_cast<T*>(msg);
}

template <typename T>
inline uint8_t* Next(uint8_t* msg) {
    return msg + IcdMsgSize<T>();
}

// The client writes addresses as words of its own; the entries take pointers.
template <typename P>
inline P* Ptr(uintptr_t address) {
    return reinterpret_cast<P*>(address);
}

// Variable-size messages. A length that does not move the batch forward would loop for
// ever on the same message; such a message ends the batch (nullptr).
inline uint8_t* Advance(uint8_t* msg, int64_t step) {
    return step > 0 ? msg + step : nullptr;
}
inline uint8_t* NextV1(uint8_t* msg) {
    uint32_t len = As<MsgPrimitive>(msg)->length;
    return Advance(msg, (int64_t)((len + 27ull) & ~7ull));
}
inline uint8_t* NextV2(uint8_t* msg) {
    int32_t len = As<MsgDeleteTextures>(msg)->length;
    return Advance(msg, (len + 27) & ~7);
}
inline uint8_t* NextV3(uint8_t* msg) {
    int32_t len = As<MsgTextureNames>(msg)->length;
    return Advance(msg, (len + 19) & ~7);
}
inline uint8_t* NextV4(uint8_t* msg) {
    uint32_t len = As<MsgPixelMap>(msg)->length;
    return len >= 8 ? msg + len : nullptr;
}

inline IcdThreadRecord* Thread() { return GetThreadRecord(); }

// Query results go to the result word of the batch being run.
inline void StoreResult(uint32_t value) {
    IcdThreadRecord* t = Thread();
    if (t && t->currentBatch) t->currentBatch->result = value;
}

// ---- primitive messages ------------------------------------------------------------------
typedef DDRenderProc DDContext::*RenderSlot;

template <RenderSlot slot>
uint8_t* RenderPrimitive(uint8_t* msg) {
    DDContext* dd = DDOf(__gl);
    if (dd->dirtyFlags) dd->validateProc(dd);
    int16_t flags;
    memcpy(&flags, msg + ICD_PRIMITIVE_FLAGS_OFFSET, sizeof flags);
    (dd->*slot)(dd, As<MsgPrimitive>(msg)->groupCount, flags, msg + ICD_PRIMITIVE_GROUPS_OFFSET);
    return NextV1(msg);
}

uint8_t* glsrvPoints(uint8_t* m) { return RenderPrimitive<&DDContext::renderPoints>(m); }
uint8_t* glsrvLines(uint8_t* m) { return RenderPrimitive<&DDContext::renderLines>(m); }
uint8_t* glsrvPolyLine(uint8_t* m) { return RenderPrimitive<&DDContext::renderPolylines>(m); }
uint8_t* glsrvTriangles(uint8_t* m) { return RenderPrimitive<&DDContext::renderTriangles>(m); }
uint8_t* glsrvTriangleStrip(uint8_t* m) { return RenderPrimitive<&DDContext::renderStrip>(m); }
uint8_t* glsrvTriangleFan(uint8_t* m) { return RenderPrimitive<&DDContext::renderFan>(m); }

// ---- queries --------------------------------------------------------------------------------
uint8_t* glsrvGetError(uint8_t* m) {
    StoreResult(__glsrv_GetError());
    return Next<MsgHeaderOnly>(m);
}
uint8_t* glsrvAreTexturesResident(uint8_t* m) {
    auto* p = As<MsgAreTexturesResident>(m);
    StoreResult(__glsrv_AreTexturesResident(p->n, Ptr<const uint32_t>(p->names), Ptr<uint8_t>(p->residences)));
    return Next<MsgAreTexturesResident>(m);
}
uint8_t* glsrvIsTexture(uint8_t* m) {
    StoreResult(__glsrv_IsTexture(As<MsgOneWord>(m)->value));
    return Next<MsgOneWord>(m);
}

// ---- state and drawing messages ----------------------------------------------------------------
uint8_t* glsrvAccum(uint8_t* m) {
    auto* p = As<MsgWordFloat>(m);
    __glsrv_Accum(p->a, p->b);
    return Next<MsgWordFloat>(m);
}
uint8_t* glsrvAccumState(uint8_t* m) {
    __glsrv_AccumState(reinterpret_cast<const AccumState*>(As<MsgAccumState>(m)->block));
    return Next<MsgAccumState>(m);
}
uint8_t* glsrvAlphaFunc(uint8_t* m) {
    auto* p = As<MsgWordFloat>(m);
    __glsrv_AlphaFunc(p->a, p->b);
    return Next<MsgWordFloat>(m);
}
uint8_t* glsrvBindTexture(uint8_t* m) {
    auto* p = As<MsgBindTexture>(m);
    __glsrv_BindTexture(p->targetIndex, p->name, p->clientWord);
    return Next<MsgBindTexture>(m);
}
uint8_t* glsrvBitmap(uint8_t* m) {
    auto* p = As<MsgBitmap>(m);
    __glsrv_Bitmap(p->color, p->width, p->height, p->xorig, p->yorig, p->xmove, p->ymove,
                   Ptr<const uint8_t>(p->bitmap));
    return Next<MsgBitmap>(m);
}
uint8_t* glsrvBlendFunc(uint8_t* m) {
    auto* p = As<MsgTwoWords>(m);
    __glsrv_BlendFunc(p->a, p->b);
    return Next<MsgTwoWords>(m);
}
uint8_t* glsrvClear(uint8_t* m) {
    __glsrv_Clear(As<MsgOneWord>(m)->value);
    return Next<MsgOneWord>(m);
}
uint8_t* glsrvClearAccum(uint8_t* m) {
    auto* p = As<MsgFourFloats>(m);
    __glsrv_ClearAccum(p->v[0], p->v[1], p->v[2], p->v[3]);
    return Next<MsgFourFloats>(m);
}
uint8_t* glsrvClearColor(uint8_t* m) {
    auto* p = As<MsgFourFloats>(m);
    __glsrv_ClearColor(p->v[0], p->v[1], p->v[2], p->v[3]);
    return Next<MsgFourFloats>(m);
}
uint8_t* glsrvClearDepth(uint8_t* m) {
    __glsrv_ClearDepth(As<MsgClearDepth>(m)->depth);
    return Next<MsgClearDepth>(m);
}
uint8_t* glsrvClearIndex(uint8_t* m) {
    __glsrv_ClearIndex(As<MsgOneFloat>(m)->value);
    return Next<MsgOneFloat>(m);
}
uint8_t* glsrvClearStencil(uint8_t* m) {
    __glsrv_ClearStencil(As<MsgOneWord>(m)->value);
    return Next<MsgOneWord>(m);
}
uint8_t* glsrvColorMask(uint8_t* m) {
    auto* p = As<MsgColorMask>(m);
    __glsrv_ColorMask(p->red, p->green, p->blue, p->alpha);
    return Next<MsgColorMask>(m);
}
uint8_t* glsrvColorTableEXT(uint8_t* m) {
    auto* p = As<MsgColorTable>(m);
    __glsrv_ColorTableEXT(p->target, p->a, (int32_t)p->b, p->format, p->type, Ptr<const void>(p->data), 0);
    return Next<MsgColorTable>(m);
}
uint8_t* glsrvColorSubTableEXT(uint8_t* m) {
    auto* p = As<MsgColorTable>(m);
    __glsrv_ColorSubTableEXT(p->target, (int32_t)p->a, (int32_t)p->b, p->format, p->type, Ptr<const void>(p->data),
                             0);
    return Next<MsgColorTable>(m);
}
uint8_t* glsrvCopyPixels(uint8_t* m) {
    auto* p = As<MsgCopyPixels>(m);
    __glsrv_CopyPixels(p->x, p->y, p->width, p->height, p->type);
    return Next<MsgCopyPixels>(m);
}
uint8_t* glsrvCopyTexImage1D(uint8_t* m) {
    auto* p = As<MsgCopyTexImage1D>(m);
    __glsrv_CopyTexImage1D(p->target, (int32_t)p->level, p->internalFormat, p->x, p->y, p->width, p->border,
                           p->maxLevel, Ptr<void>(p->levelRecord));
    return Next<MsgCopyTexImage1D>(m);
}
uint8_t* glsrvCopyTexImage2D(uint8_t* m) {
    auto* p = As<MsgCopyTexImage2D>(m);
    __glsrv_CopyTexImage2D(p->target, (int32_t)p->level, p->internalFormat, p->x, p->y, p->width, p->height,
                           p->border, p->maxLevel, Ptr<void>(p->levelRecord));
    return Next<MsgCopyTexImage2D>(m);
}
uint8_t* glsrvCopyTexSubImage1D(uint8_t* m) {
    auto* p = As<MsgCopyTexSubImage1D>(m);
    __glsrv_CopyTexSubImage1D(p->target, (int32_t)p->level, p->xoffset, p->x, p->y, p->width);
    return Next<MsgCopyTexSubImage1D>(m);
}
uint8_t* glsrvCopyTexSubImage2D(uint8_t* m) {
    auto* p = As<MsgCopyTexSubImage2D>(m);
    __glsrv_CopyTexSubImage2D(p->target, (int32_t)p->level, p->xoffset, p->yoffset, p->x, p->y, p->width,
                              p->height);
    return Next<MsgCopyTexSubImage2D>(m);
}
uint8_t* glsrvDeleteTextures(uint8_t* m) {
    auto* p = As<MsgDeleteTextures>(m);
    __glsrv_DeleteTextures(p->n, p->names);
    return NextV2(m);
}
uint8_t* glsrvDepthFunc(uint8_t* m) {
    __glsrv_DepthFunc(As<MsgOneWord>(m)->value);
    return Next<MsgOneWord>(m);
}
uint8_t* glsrvDepthMask(uint8_t* m) {
    __glsrv_DepthMask(m[4]);
    return Next<MsgOneWord>(m);
}
uint8_t* glsrvDepthState(uint8_t* m) {
    __glsrv_DepthState(reinterpret_cast<const DepthState*>(As<MsgDepthState>(m)->block));
    return Next<MsgDepthState>(m);
}
uint8_t* glsrvDrawBuffer(uint8_t* m) {
    __glsrv_DrawBuffer(As<MsgOneWord>(m)->value);
    return Next<MsgOneWord>(m);
}
uint8_t* glsrvDrawPixels(uint8_t* m) {
    auto* p = As<MsgDrawPixels>(m);
    __glsrv_DrawPixels(p->width, p->height, p->format, p->type, Ptr<const void>(p->pixels));
    return Next<MsgDrawPixels>(m);
}
uint8_t* glsrvFinish(uint8_t* m) {
    __glsrv_Finish();
    return Next<MsgHeaderOnly>(m);
}
uint8_t* glsrvFlush(uint8_t* m) {
    __glsrv_Flush();
    return Next<MsgHeaderOnly>(m);
}
uint8_t* glsrvEnable(uint8_t* m) {
    __glsrv_Enable(As<MsgOneWord>(m)->value);
    return Next<MsgOneWord>(m);
}
uint8_t* glsrvFog(uint8_t* m) {
    __glsrv_Fog(reinterpret_cast<const FogState*>(As<MsgFog>(m)->block));
    return Next<MsgFog>(m);
}
uint8_t* glsrvGenTextures(uint8_t* m) {
    auto* p = As<MsgTextureNames>(m);
    __glsrv_GenTextures(p->n, p->names);
    return NextV3(m);
}
uint8_t* glsrvGetColorTableEXT(uint8_t* m) {
    auto* p = As<MsgGetColorTableEXT>(m);
    __glsrv_GetColorTableEXT(p->target, p->format, p->type, Ptr<void>(p->table));
    return Next<MsgGetColorTableEXT>(m);
}
uint8_t* glsrvGetColorTableParameterfvEXT(uint8_t* m) {
    auto* p = As<MsgGetColorTableParameter>(m);
    __glsrv_GetColorTableParameterfvEXT(p->target, p->pname, reinterpret_cast<float*>(p->result));
    return Next<MsgGetColorTableParameter>(m);
}
uint8_t* glsrvGetColorTableParameterivEXT(uint8_t* m) {
    auto* p = As<MsgGetColorTableParameter>(m);
    __glsrv_GetColorTableParameterivEXT(p->target, p->pname, reinterpret_cast<int32_t*>(p->result));
    return Next<MsgGetColorTableParameter>(m);
}
uint8_t* glsrvGetTexImage(uint8_t* m) {
    auto* p = As<MsgGetTexImage>(m);
    __glsrv_GetTexImage(p->target, (int32_t)p->level, p->format, p->type, Ptr<void>(p->pixels));
    return Next<MsgGetTexImage>(m);
}
uint8_t* glsrvHint(uint8_t* m) {
    auto* p = As<MsgTwoWords>(m);
    __glsrv_Hint(p->a, p->b);
    return Next<MsgTwoWords>(m);
}
uint8_t* glsrvIndexMask(uint8_t* m) {
    __glsrv_IndexMask(As<MsgOneWord>(m)->value);
    return Next<MsgOneWord>(m);
}
uint8_t* glsrvInitDDContext(uint8_t* m) {
    __glsrv_InitDDContext(As<MsgOneWord>(m)->value);
    return Next<MsgOneWord>(m);
}
uint8_t* glsrvLineStipple(uint8_t* m) {
    auto* p = As<MsgTwoWords>(m);
    __glsrv_LineStipple((int32_t)p->a, p->b & 0xFFFF);
    return Next<MsgTwoWords>(m);
}
uint8_t* glsrvLineWidth(uint8_t* m) {
    auto* p = As<MsgLineWidth>(m);
    __glsrv_LineWidth(p->width, p->aliasedWidth, p->smoothWidth);
    return Next<MsgLineWidth>(m);
}
uint8_t* glsrvLogicOp(uint8_t* m) {
    __glsrv_LogicOp(As<MsgOneWord>(m)->value);
    return Next<MsgOneWord>(m);
}
uint8_t* glsrvPixelStoref(uint8_t* m) {
    auto* p = As<MsgWordFloat>(m);
    __glsrv_PixelStoref(p->a, p->b);
    return Next<MsgWordFloat>(m);
}
uint8_t* glsrvPixelStorei(uint8_t* m) {
    auto* p = As<MsgTwoWords>(m);
    __glsrv_PixelStorei(p->a, (int32_t)p->b);
    return Next<MsgTwoWords>(m);
}
uint8_t* glsrvPixelStoreMode(uint8_t* m) {
    auto* p = As<MsgPixelStoreMode>(m);
    __glsrv_PixelStoreMode(reinterpret_cast<const PixelStoreState*>(p->pack),
                           reinterpret_cast<const PixelStoreState*>(p->unpack));
    return Next<MsgPixelStoreMode>(m);
}
uint8_t* glsrvPixelMapuiv(uint8_t* m) {
    auto* p = As<MsgPixelMap>(m);
    __glsrv_PixelMapuiv(p->map, p->mapSize, Ptr<const uint32_t>(p->values));
    return NextV4(m);
}
uint8_t* glsrvPixelMapusv(uint8_t* m) {
    auto* p = As<MsgPixelMap>(m);
    __glsrv_PixelMapusv(p->map, p->mapSize, Ptr<const uint16_t>(p->values));
    return NextV4(m);
}
uint8_t* glsrvPixelMapfv(uint8_t* m) {
    auto* p = As<MsgPixelMap>(m);
    __glsrv_PixelMapfv(p->map, p->mapSize, Ptr<const float>(p->values));
    return NextV4(m);
}
uint8_t* glsrvPixelTransferf(uint8_t* m) {
    auto* p = As<MsgWordFloat>(m);
    __glsrv_PixelTransferf(p->a, p->b);
    return Next<MsgWordFloat>(m);
}
uint8_t* glsrvPixelTransferi(uint8_t* m) {
    auto* p = As<MsgTwoWords>(m);
    __glsrv_PixelTransferi(p->a, (int32_t)p->b);
    return Next<MsgTwoWords>(m);
}
uint8_t* glsrvPixelTransferMode(uint8_t* m) {
    __glsrv_PixelTransferMode(reinterpret_cast<const PixelTransferState*>(As<MsgPixelTransferMode>(m)->block));
    return Next<MsgPixelTransferMode>(m);
}
uint8_t* glsrvPixelZoom(uint8_t* m) {
    auto* p = As<MsgTwoFloats>(m);
    __glsrv_PixelZoom(p->a, p->b);
    return Next<MsgTwoFloats>(m);
}
uint8_t* glsrvPointSize(uint8_t* m) {
    auto* p = As<MsgPointSize>(m);
    __glsrv_PointSize(p->size, p->aliasedSize, p->smoothSize);
    return Next<MsgPointSize>(m);
}
uint8_t* glsrvPolygonStipple(uint8_t* m) {
    __glsrv_PolygonStipple(As<MsgPolygonStipple>(m)->rows);
    return Next<MsgPolygonStipple>(m);
}
uint8_t* glsrvPrioritizeTextures(uint8_t* m) {
    auto* p = As<MsgTextureNames>(m);
    int32_t n = p->n;
    __glsrv_PrioritizeTextures(n, p->names, reinterpret_cast<const float*>(p->names + (n > 0 ? n : 0)));
    return NextV3(m);
}
uint8_t* glsrvRasterPos(uint8_t* m) {
    __glsrv_RasterPos(As<MsgRasterPos>(m)->block);
    return Next<MsgRasterPos>(m);
}
uint8_t* glsrvRasterState(uint8_t* m) {
    __glsrv_RasterState(reinterpret_cast<const RasterState*>(As<MsgRasterState>(m)->block));
    return Next<MsgRasterState>(m);
}
uint8_t* glsrvReadBuffer(uint8_t* m) {
    __glsrv_ReadBuffer(As<MsgOneWord>(m)->value);
    return Next<MsgOneWord>(m);
}
uint8_t* glsrvReadPixels(uint8_t* m) {
    auto* p = As<MsgReadPixels>(m);
    __glsrv_ReadPixels(p->x, p->y, p->width, p->height, p->format, p->type, Ptr<void>(p->pixels));
    return Next<MsgReadPixels>(m);
}
uint8_t* glsrvReleaseDDContext(uint8_t* m) {
    __glsrv_ReleaseDDContext(As<MsgOneWord>(m)->value);
    return Next<MsgOneWord>(m);
}
uint8_t* glsrvScissor(uint8_t* m) {
    auto* p = As<MsgScissor>(m);
    __glsrv_Scissor(p->x, p->y, p->width, p->height);
    return Next<MsgScissor>(m);
}
uint8_t* glsrvShadingModel(uint8_t* m) {
    __glsrv_ShadingModel(As<MsgOneWord>(m)->value);
    return Next<MsgOneWord>(m);
}
uint8_t* glsrvStencilMask(uint8_t* m) {
    __glsrv_StencilMask(As<MsgOneWord>(m)->value);
    return Next<MsgOneWord>(m);
}
uint8_t* glsrvStencilFunc(uint8_t* m) {
    auto* p = As<MsgThreeWords>(m);
    __glsrv_StencilFunc(p->a, (int32_t)p->b, p->c);
    return Next<MsgThreeWords>(m);
}
uint8_t* glsrvStencilOp(uint8_t* m) {
    auto* p = As<MsgThreeWords>(m);
    __glsrv_StencilOp(p->a, p->b, p->c);
    return Next<MsgThreeWords>(m);
}
uint8_t* glsrvStencilState(uint8_t* m) {
    __glsrv_StencilState(reinterpret_cast<const StencilState*>(As<MsgStencilState>(m)->block));
    return Next<MsgStencilState>(m);
}
uint8_t* glsrvTexEnvf(uint8_t* m) {
    auto* p = As<MsgTexParameterf>(m);
    __glsrv_TexEnvf(p->target, p->pname, p->value);
    return Next<MsgTexParameterf>(m);
}
uint8_t* glsrvTexEnvfv(uint8_t* m) {
    auto* p = As<MsgTexEnvfv>(m);
    __glsrv_TexEnvfv(p->target, p->pname, p->values);
    return Next<MsgTexEnvfv>(m);
}
uint8_t* glsrvTexImage1D(uint8_t* m) {
    auto* p = As<MsgTexImage1D>(m);
    __glsrv_TexImage1D(p->target, (int32_t)p->level, (int32_t)p->components, p->width, p->border, p->format, p->type,
                       p->maxLevel, Ptr<void>(p->levelRecord));
    return Next<MsgTexImage1D>(m);
}
uint8_t* glsrvTexImage2D(uint8_t* m) {
    auto* p = As<MsgTexImage2D>(m);
    __glsrv_TexImage2D(p->target, (int32_t)p->level, (int32_t)p->components, p->width, p->height, p->border,
                       p->format, p->type, p->maxLevel, Ptr<void>(p->levelRecord));
    return Next<MsgTexImage2D>(m);
}
uint8_t* glsrvTexParameter(uint8_t* m) {
    auto* p = As<MsgTexParameter>(m);
    __glsrv_TexParameter(p->targetIndex, p->block);
    return Next<MsgTexParameter>(m);
}
uint8_t* glsrvTexParameterf(uint8_t* m) {
    auto* p = As<MsgTexParameterf>(m);
    __glsrv_TexParameterf(p->target, p->pname, p->value);
    return Next<MsgTexParameterf>(m);
}
uint8_t* glsrvTexParameterfv(uint8_t* m) {
    auto* p = As<MsgTexParameterfv>(m);
    __glsrv_TexParameterfv(p->target, p->pname, p->values);
    return Next<MsgTexParameterfv>(m);
}
uint8_t* glsrvTexSubImage1D(uint8_t* m) {
    auto* p = As<MsgTexSubImage1D>(m);
    __glsrv_TexSubImage1D(p->target, (int32_t)p->level, p->xoffset, p->width, p->format, p->type,
                          Ptr<const void>(p->pixels));
    return Next<MsgTexSubImage1D>(m);
}
uint8_t* glsrvTexSubImage2D(uint8_t* m) {
    auto* p = As<MsgTexSubImage2D>(m);
    __glsrv_TexSubImage2D(p->target, (int32_t)p->level, p->xoffset, p->yoffset, p->width, p->height, p->format,
                          p->type, Ptr<const void>(p->pixels));
    return Next<MsgTexSubImage2D>(m);
}
uint8_t* glsrvProjectionType(uint8_t* m) {
    __glsrv_ProjectionType(As<MsgOneWord>(m)->value);
    return Next<MsgOneWord>(m);
}

} // namespace

// Slot = code / 4; slots 0 and 85 are empty.
const GlsrvDecoder glSrvSbProcTable[ICD_PROC_TABLE_SLOTS] = {
    nullptr,
    glsrvAccum,                       // 0x04
    glsrvAccumState,                  // 0x08
    glsrvAlphaFunc,                   // 0x0C
    glsrvAreTexturesResident,         // 0x10
    glsrvBindTexture,                 // 0x14
    glsrvBitmap,                      // 0x18
    glsrvBlendFunc,                   // 0x1C
    glsrvClear,                       // 0x20
    glsrvClearAccum,                  // 0x24
    glsrvClearColor,                  // 0x28
    glsrvClearDepth,                  // 0x2C
    glsrvClearIndex,                  // 0x30
    glsrvClearStencil,                // 0x34
    glsrvColorMask,                   // 0x38
    glsrvColorTableEXT,               // 0x3C
    glsrvColorSubTableEXT,            // 0x40
    glsrvCopyPixels,                  // 0x44
    glsrvCopyTexImage1D,              // 0x48
    glsrvCopyTexImage2D,              // 0x4C
    glsrvCopyTexSubImage1D,           // 0x50
    glsrvCopyTexSubImage2D,           // 0x54
    glsrvDeleteTextures,              // 0x58
    glsrvDepthFunc,                   // 0x5C
    glsrvDepthMask,                   // 0x60
    glsrvDepthState,                  // 0x64
    glsrvDrawBuffer,                  // 0x68
    glsrvDrawPixels,                  // 0x6C
    glsrvFinish,                      // 0x70
    glsrvFlush,                       // 0x74
    glsrvEnable,                      // 0x78
    glsrvFog,                         // 0x7C
    glsrvGenTextures,                 // 0x80
    glsrvGetColorTableEXT,            // 0x84
    glsrvGetColorTableParameterfvEXT, // 0x88
    glsrvGetColorTableParameterivEXT, // 0x8C
    glsrvGetError,                    // 0x90
    glsrvGetTexImage,                 // 0x94
    glsrvHint,                        // 0x98
    glsrvIndexMask,                   // 0x9C
    glsrvInitDDContext,               // 0xA0
    glsrvIsTexture,                   // 0xA4
    glsrvLines,                       // 0xA8
    glsrvLineStipple,                 // 0xAC
    glsrvLineWidth,                   // 0xB0
    glsrvLogicOp,                     // 0xB4
    glsrvPixelStoref,                 // 0xB8
    glsrvPixelStorei,                 // 0xBC
    glsrvPixelStoreMode,              // 0xC0
    glsrvPixelMapuiv,                 // 0xC4
    glsrvPixelMapusv,                 // 0xC8
    glsrvPixelMapfv,                  // 0xCC
    glsrvPixelTransferf,              // 0xD0
    glsrvPixelTransferi,              // 0xD4
    glsrvPixelTransferMode,           // 0xD8
    glsrvPixelZoom,                   // 0xDC
    glsrvPoints,                      // 0xE0
    glsrvPointSize,                   // 0xE4
    glsrvPolyLine,                    // 0xE8
    glsrvPolygonStipple,              // 0xEC
    glsrvPrioritizeTextures,          // 0xF0
    glsrvRasterPos,                   // 0xF4
    glsrvRasterState,                 // 0xF8
    glsrvReadBuffer,                  // 0xFC
    glsrvReadPixels,                  // 0x100
    glsrvReleaseDDContext,            // 0x104
    glsrvScissor,                     // 0x108
    glsrvShadingModel,                // 0x10C
    glsrvStencilMask,                 // 0x110
    glsrvStencilFunc,                 // 0x114
    glsrvStencilOp,                   // 0x118
    glsrvStencilState,                // 0x11C
    glsrvTexEnvf,                     // 0x120
    glsrvTexEnvfv,                    // 0x124
    glsrvTexImage1D,                  // 0x128
    glsrvTexImage2D,                  // 0x12C
    glsrvTexParameter,                // 0x130
    glsrvTexParameterf,               // 0x134
    glsrvTexParameterfv,              // 0x138
    glsrvTexSubImage1D,               // 0x13C
    glsrvTexSubImage2D,               // 0x140
    glsrvTriangleFan,                 // 0x144
    glsrvTriangles,                   // 0x148
    glsrvTriangleStrip,               // 0x14C
    glsrvProjectionType,              // 0x150
    nullptr,
};

uint32_t glsrvsbAttention(const IcdCommandBlock* block) {
    IcdContext* gc = __gl;
    DDContext* dd = DDOf(gc);
    IcdThreadRecord* thread = GetThreadRecord();
    // Without a context bound to a drawable there is nothing to run the batch against.
    if (!dd || !thread) return 1;
    const uint32_t hwAccel = DrawableHWAccel(dd->drawable);

    auto* header = reinterpret_cast<IcdBatchHeader*>(block->operand1);
    thread->currentBatch = header;
    uint8_t* msg = reinterpret_cast<uint8_t*>(header) + header->firstMessage;

    if (hwAccel) gHwBackend.beginBatch(dd);
    __glDDUpdateDrawableInfo(dd, header);

    const GlsrvDecoder* table = glSrvSbProcTable;
    for (;;) {
        uint32_t code = *reinterpret_cast<const uint32_t*>(msg);
        // The code is the byte offset of the decoder; the client writes only multiples
        // of 4, and anything else ends the batch like an end code.
        if (code == 0 || code > ICD_MSG_LAST_CODE || (code & 3)) break;
        msg = table[code >> 2](msg);
        if (!msg) break;
    }

    if (hwAccel) gHwBackend.endBatch(dd);
    return 1;
}
