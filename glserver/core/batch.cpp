// The batch interpreter and its decoder table. Each decoder unpacks its message, calls
// the server entry (or the render slot chosen by validation) and gives the next message.

#include <cstring>

#include "ddcontext.h"
#include "entries.h"
#include "icd/gl_enums.h"
#include "backend.h"
#include "icd/icd_vertex.h"
#include "message_access.h"
#include "server.h"
#include "drawing.h"

namespace {

using namespace icdmsg;

// The end of the batch being run: no message, and no part of one, may lie past it.
const uint8_t* gBatchEnd = nullptr;

// Bytes of the batch from `msg` on (0 at or past its end).
inline uint64_t Left(const uint8_t* msg) { return msg < gBatchEnd ? (uint64_t)(gBatchEnd - msg) : 0; }

// Variable-size messages. A length that does not move the batch forward would loop for
// ever on the same message, and one that leaves the batch would run whatever memory
// follows it; either ends the batch (nullptr).
inline uint8_t* Advance(uint8_t* msg, int64_t step) {
    // The step is tested positive before the unsigned cast, so a negative length word cannot wrap
    // into a huge forward step. A step that lands exactly on the batch end is accepted. Example:
    // with 16 bytes left, a step of 16 gives the end itself, while a step of 20 or of 0 gives
    // nullptr.
    return step > 0 && (uint64_t)step <= Left(msg) ? msg + step : nullptr;
}
// Variable-size messages step by their own length word.
inline uint8_t* NextV(uint8_t* msg) { return Advance(msg, IcdMessageStep(msg)); }

// The names a texture-name message holds within its own length (n of them at most).
inline int32_t NamesWithin(int32_t n, int32_t bytes, int32_t bytesPerName) {
    // A count or byte length of zero or less yields no names. This is the case when the length
    // word is under 8 for the messages that subtract 8. The entry is then still called, but with n
    // = 0.
    if (n <= 0 || bytes <= 0) return 0;
    // The result is the smaller of the claimed count and the whole entries the bytes hold.
    // Example: n = 10 with 24 bytes at 4 bytes a name gives 6; n = 3 with the same bytes gives 3.
    return n < bytes / bytesPerName ? n : bytes / bytesPerName;
}

inline IcdThreadRecord* Thread() { return GetThreadRecord(); }

// Query results go to the result word of the batch being run.
inline void StoreResult(uint32_t value) {
    IcdThreadRecord* t = Thread();
    // With no thread record or no batch being run, the answer is dropped. The query entry has
    // already run by then, so only its answer is lost.
    if (t && t->currentBatch) t->currentBatch->result = value;
}

// ---- primitive messages ------------------------------------------------------------------
typedef DDRenderProc DDContext::*RenderSlot;

// The groups of a primitive message that lie whole within its length: the walk stops at
// the first group that would run past it, whatever the group count says.
uint32_t WholeGroups(IcdPrimitiveKind kind, const uint8_t* groups, uint32_t bytes, uint32_t count) {
    // Groups are counted from the front and each must fit whole, so the returned count never
    // exceeds the message's own group count.
    uint32_t n = 0;
    uint32_t at = 0;
    // `at` never passes `bytes`, because a group is only taken when its size fits what is left, so
    // `bytes - at` cannot wrap below zero. A group that reports size 0 does not stall the walk: n
    // still rises until it reaches count.
    while (n < count && bytes - at >= sizeof(IcdVertexGroup)) {
        IcdVertexGroup head;
        // The header is copied out rather than read in place, so a group at any byte alignment can
        // be read.
        memcpy(&head, groups + at, sizeof head);
        const uint32_t size = IcdGroupBytes(kind, &head);
        // Example: 100 bytes of groups, each group 40 bytes, count 3. The first two bring `at` to
        // 80; the third needs 40 with only 20 left, so the walk stops and 2 groups are drawn.
        if (size > bytes - at) break;
        at += size;
        ++n;
    }
    return n;
}

// One body serves all six primitive decoders. The member pointer picks the DDContext render slot,
// and the kind tells IcdGroupBytes how to size each group.
template <RenderSlot slot, IcdPrimitiveKind kind>
uint8_t* RenderPrimitive(uint8_t* msg) {
    // The length is checked before anything is validated or drawn, so a message with a bad length
    // ends the batch with no side effects.
    uint8_t* next = NextV(msg);
    if (!next) return nullptr;
    DDContext* dd = DDOf(__gl);
    // Validation runs first because it may install a different procedure in the render slot read
    // below. Reading the slot before it would draw with the procedure chosen for the old state.
    if (dd->dirtyFlags) dd->validateProc(dd);
    int16_t flags;
    // The flags are copied out from a fixed offset for the same alignment reason as the group
    // header.
    memcpy(&flags, msg + ICD_PRIMITIVE_FLAGS_OFFSET, sizeof flags);
    const auto* p = As<MsgPrimitive>(msg);
    uint8_t* groups = msg + ICD_PRIMITIVE_GROUPS_OFFSET;
    // The render procedure is given only the count of groups that lie whole inside the message,
    // never the raw count.
    const uint32_t count = WholeGroups(kind, groups, p->length, p->groupCount);
    // An empty render slot skips the primitive, while the batch goes on to the next message.
    if (DDRenderProc render = dd->*slot) render(dd, count, flags, groups);
    return next;
}

// Each primitive decoder pairs the slot that validation fills with the kind that sizes its groups.
uint8_t* glsrvPoints(uint8_t* m) { return RenderPrimitive<&DDContext::renderPoints, ICD_PRIM_POINTS>(m); }
uint8_t* glsrvLines(uint8_t* m) { return RenderPrimitive<&DDContext::renderLines, ICD_PRIM_LINES>(m); }
uint8_t* glsrvPolyLine(uint8_t* m) { return RenderPrimitive<&DDContext::renderPolylines, ICD_PRIM_POLYLINES>(m); }
uint8_t* glsrvTriangles(uint8_t* m) { return RenderPrimitive<&DDContext::renderTriangles, ICD_PRIM_TRIANGLES>(m); }
uint8_t* glsrvTriangleStrip(uint8_t* m) { return RenderPrimitive<&DDContext::renderStrip, ICD_PRIM_STRIP>(m); }
uint8_t* glsrvTriangleFan(uint8_t* m) { return RenderPrimitive<&DDContext::renderFan, ICD_PRIM_FAN>(m); }

// ---- queries --------------------------------------------------------------------------------
uint8_t* glsrvGetError(uint8_t* m) {
    // Queries answer through the batch's result word, not through the message. This message's
    // fixed record size was already checked against what is left by glsrvRunMessages before this
    // decoder was called.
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
    uint8_t* next = NextV(m);
    if (!next) return nullptr;
    auto* p = As<MsgDeleteTextures>(m);
    // The name count passed on is clamped by NamesWithin to the 4-byte names the whole length word
    // covers, so a larger n in the message is not passed through.
    __glsrv_DeleteTextures(NamesWithin(p->n, p->length, 4), p->names);
    return next;
}
uint8_t* glsrvDepthFunc(uint8_t* m) {
    __glsrv_DepthFunc(As<MsgOneWord>(m)->value);
    return Next<MsgOneWord>(m);
}
uint8_t* glsrvDepthMask(uint8_t* m) {
    // Only byte 4, the first byte after the 4-byte code, is passed, so the mask comes from that
    // byte alone whatever the rest of the word holds.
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
// The length of GenTextures and PrioritizeTextures counts from 0x0C: the names (and
// priorities) fill its last L − 8 bytes.
uint8_t* glsrvGenTextures(uint8_t* m) {
    uint8_t* next = NextV(m);
    if (!next) return nullptr;
    auto* p = As<MsgTextureNames>(m);
    // Example: a length of 20 leaves 12 bytes, room for 3 names, so n = 5 is cut to 3. A length
    // under 8 leaves a negative byte count and no names.
    __glsrv_GenTextures(NamesWithin(p->n, p->length - 8, 4), p->names);
    return next;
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
    // Only the low 16 bits of the second word are passed on; the first word goes through as a
    // signed value.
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
// The client's array is as long as the message's size word says: a map whose entries
// would pass it, or that names no array, is refused before a value is read.
template <class T>
uint8_t* PixelMap(uint8_t* m, void (*entry)(uint32_t, int32_t, const T*)) {
    uint8_t* next = NextV(m);
    if (!next) return nullptr;
    auto* p = As<MsgPixelMap>(m);
    // The entry count is widened to 64 bits before it is multiplied by the element size, so a huge
    // count cannot wrap to a small byte total. Example: 256 float entries need 1024 bytes.
    const uint64_t bytes = (uint64_t)__glPixelMapEntries(p->map, p->mapSize) * sizeof(T);
    // With a size word of 1000, those 1024 bytes are refused. A non-zero total with no array is
    // refused too, while zero entries pass even with no array.
    if (bytes > p->size || (bytes && !p->values)) {
        __glDDSetError(DDOf(__gl), GL_INVALID_VALUE);
        // A refused map sets GL_INVALID_VALUE on the context, and the batch goes on; only a bad
        // length word ends it here.
        return next;
    }
    entry(p->map, p->mapSize, Ptr<const T>(p->values));
    return next;
}
uint8_t* glsrvPixelMapuiv(uint8_t* m) { return PixelMap<uint32_t>(m, __glsrv_PixelMapuiv); }
uint8_t* glsrvPixelMapusv(uint8_t* m) { return PixelMap<uint16_t>(m, __glsrv_PixelMapusv); }
uint8_t* glsrvPixelMapfv(uint8_t* m) { return PixelMap<float>(m, __glsrv_PixelMapfv); }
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
    uint8_t* next = NextV(m);
    if (!next) return nullptr;
    auto* p = As<MsgTextureNames>(m);
    // Each name is counted together with its priority, hence 8 bytes a name. Example: a length of
    // 40 leaves 32 bytes, room for 4 names and their priorities.
    const int32_t n = NamesWithin(p->n, p->length - 8, 8);
    // The priority array is taken to begin right after the n clamped names, so both arrays are
    // read within the bytes NamesWithin allowed for.
    __glsrv_PrioritizeTextures(n, p->names, reinterpret_cast<const float*>(p->names + n));
    return next;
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

// The decoders by code (slot = code / 4).
#define GLSRV_DECODERS(X)                      \
    X(0x04, glsrvAccum)                        \
    X(0x08, glsrvAccumState)                   \
    X(0x0C, glsrvAlphaFunc)                    \
    X(0x10, glsrvAreTexturesResident)          \
    X(0x14, glsrvBindTexture)                  \
    X(0x18, glsrvBitmap)                       \
    X(0x1C, glsrvBlendFunc)                    \
    X(0x20, glsrvClear)                        \
    X(0x24, glsrvClearAccum)                   \
    X(0x28, glsrvClearColor)                   \
    X(0x2C, glsrvClearDepth)                   \
    X(0x30, glsrvClearIndex)                   \
    X(0x34, glsrvClearStencil)                 \
    X(0x38, glsrvColorMask)                    \
    X(0x3C, glsrvColorTableEXT)                \
    X(0x40, glsrvColorSubTableEXT)             \
    X(0x44, glsrvCopyPixels)                   \
    X(0x48, glsrvCopyTexImage1D)               \
    X(0x4C, glsrvCopyTexImage2D)               \
    X(0x50, glsrvCopyTexSubImage1D)            \
    X(0x54, glsrvCopyTexSubImage2D)            \
    X(0x58, glsrvDeleteTextures)               \
    X(0x5C, glsrvDepthFunc)                    \
    X(0x60, glsrvDepthMask)                    \
    X(0x64, glsrvDepthState)                   \
    X(0x68, glsrvDrawBuffer)                   \
    X(0x6C, glsrvDrawPixels)                   \
    X(0x70, glsrvFinish)                       \
    X(0x74, glsrvFlush)                        \
    X(0x78, glsrvEnable)                       \
    X(0x7C, glsrvFog)                          \
    X(0x80, glsrvGenTextures)                  \
    X(0x84, glsrvGetColorTableEXT)             \
    X(0x88, glsrvGetColorTableParameterfvEXT)  \
    X(0x8C, glsrvGetColorTableParameterivEXT)  \
    X(0x90, glsrvGetError)                     \
    X(0x94, glsrvGetTexImage)                  \
    X(0x98, glsrvHint)                         \
    X(0x9C, glsrvIndexMask)                    \
    X(0xA0, glsrvInitDDContext)                \
    X(0xA4, glsrvIsTexture)                    \
    X(0xA8, glsrvLines)                        \
    X(0xAC, glsrvLineStipple)                  \
    X(0xB0, glsrvLineWidth)                    \
    X(0xB4, glsrvLogicOp)                      \
    X(0xB8, glsrvPixelStoref)                  \
    X(0xBC, glsrvPixelStorei)                  \
    X(0xC0, glsrvPixelStoreMode)               \
    X(0xC4, glsrvPixelMapuiv)                  \
    X(0xC8, glsrvPixelMapusv)                  \
    X(0xCC, glsrvPixelMapfv)                   \
    X(0xD0, glsrvPixelTransferf)               \
    X(0xD4, glsrvPixelTransferi)               \
    X(0xD8, glsrvPixelTransferMode)            \
    X(0xDC, glsrvPixelZoom)                    \
    X(0xE0, glsrvPoints)                       \
    X(0xE4, glsrvPointSize)                    \
    X(0xE8, glsrvPolyLine)                     \
    X(0xEC, glsrvPolygonStipple)               \
    X(0xF0, glsrvPrioritizeTextures)           \
    X(0xF4, glsrvRasterPos)                    \
    X(0xF8, glsrvRasterState)                  \
    X(0xFC, glsrvReadBuffer)                   \
    X(0x100, glsrvReadPixels)                  \
    X(0x104, glsrvReleaseDDContext)            \
    X(0x108, glsrvScissor)                     \
    X(0x10C, glsrvShadingModel)                \
    X(0x110, glsrvStencilMask)                 \
    X(0x114, glsrvStencilFunc)                 \
    X(0x118, glsrvStencilOp)                   \
    X(0x11C, glsrvStencilState)                \
    X(0x120, glsrvTexEnvf)                     \
    X(0x124, glsrvTexEnvfv)                    \
    X(0x128, glsrvTexImage1D)                  \
    X(0x12C, glsrvTexImage2D)                  \
    X(0x130, glsrvTexParameter)                \
    X(0x134, glsrvTexParameterf)               \
    X(0x138, glsrvTexParameterfv)              \
    X(0x13C, glsrvTexSubImage1D)               \
    X(0x140, glsrvTexSubImage2D)               \
    X(0x144, glsrvTriangleFan)                 \
    X(0x148, glsrvTriangles)                   \
    X(0x14C, glsrvTriangleStrip)               \
    X(0x150, glsrvProjectionType)

#define GLSRV_CODE(code, decoder) code,
// The codes alone are pulled out of the list so that their order can be checked at build time.
constexpr uint32_t kCodes[] = {GLSRV_DECODERS(GLSRV_CODE)};
#undef GLSRV_CODE
// The table below is indexed by position, so its order must match the codes. This check turns a
// list out of step into a build error rather than a decoder answering the wrong code. Example:
// with the list in order, code 0xA8 lands in slot 42, glsrvLines.
static_assert(IcdEveryCodeInOrder(kCodes), "one decoder per code from 0x04 to 0x150");

} // namespace

// Slot = code / 4; slots 0 and 85 are empty.
#define GLSRV_DECODER(code, decoder) decoder,
// The leading null takes slot 0. 0x150 / 4 = 84 is the last decoder's slot, so the trailing null
// falls in the slot after it.
const GlsrvDecoder glSrvSbProcTable[ICD_PROC_TABLE_SLOTS] = {nullptr, GLSRV_DECODERS(GLSRV_DECODER) nullptr};
#undef GLSRV_DECODER
#undef GLSRV_DECODERS

// Runs messages from msg towards end and returns where it stopped. *cut ends false only when the
// run stops exactly on end, or at a code that IcdIsMessageCode refuses. It ends true after a short
// tail, a record larger than what is left, or a decoder returning nullptr.
uint8_t* glsrvRunMessages(const GlsrvDecoder* table, uint8_t* msg, uint8_t* end, bool* cut) {
    // gBatchEnd is shared with Left and Advance, so every decoder called below measures lengths
    // against this batch's end. It is set before the first message and holds until the next run.
    gBatchEnd = end;
    *cut = false;
    // Fewer bytes than a header-only message ends the loop; such a tail leaves Left non-zero, so
    // the run is reported cut.
    while (Left(msg) >= sizeof(MsgHeaderOnly)) {
        // The code is read in place from the message's first word. Only codes that
        // IcdIsMessageCode accepts go on to index kIcdRecordBytes and the table.
        uint32_t code = *reinterpret_cast<const uint32_t*>(msg);
        // The code is the byte offset of the decoder; anything else ends the batch like
        // an end code.
        if (!IcdIsMessageCode(code)) return msg;
        // A message that would run past the end of the batch ends it.
        if (kIcdRecordBytes[code >> 2] > Left(msg)) break;
        // code >> 2 is the slot. Example: 0x14 >> 2 = 5, the slot of glsrvBindTexture in
        // glSrvSbProcTable.
        uint8_t* next = table[code >> 2](msg);
        // On nullptr, msg still points at the message that failed, so Left(msg) is non-zero and
        // the run is reported cut.
        if (!next) break;
        msg = next;
    }
    *cut = Left(msg) != 0 || msg != end;
    // After a full run this is end itself; otherwise it is the first message that was not run.
    return msg;
}
