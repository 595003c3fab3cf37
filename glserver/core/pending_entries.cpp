// Placeholders for the server entries not built yet: each records its call.
// Real entries replace their placeholder here one by one.

#include "entries.h"
#include "pending.h"

void __glsrv_Accum(uint32_t op, float value) {
    RecordPending("__glsrv_Accum", {PendingArg(op), PendingArg(value)});
}
void __glsrv_AccumState(const AccumState* block) {
    RecordPending("__glsrv_AccumState", {PendingArg(block)});
}
void __glsrv_AlphaFunc(uint32_t func, float ref) {
    RecordPending("__glsrv_AlphaFunc", {PendingArg(func), PendingArg(ref)});
}
uint8_t __glsrv_AreTexturesResident(int32_t n, const uint32_t* names, uint8_t* residences) {
    RecordPending("__glsrv_AreTexturesResident", {PendingArg(n), PendingArg(names), PendingArg(residences)});
    return 1;
}
void __glsrv_BindTexture(uint32_t targetIndex, uint32_t name, uint32_t clientWord) {
    RecordPending("__glsrv_BindTexture", {PendingArg(targetIndex), PendingArg(name), PendingArg(clientWord)});
}
void __glsrv_Bitmap(const uint32_t* color, int32_t width, int32_t height, float xorig, float yorig, float xmove, float ymove, const uint8_t* bitmap) {
    RecordPending("__glsrv_Bitmap", {PendingArg(color), PendingArg(width), PendingArg(height), PendingArg(xorig), PendingArg(yorig), PendingArg(xmove), PendingArg(ymove), PendingArg(bitmap)});
}
void __glsrv_BlendFunc(uint32_t sfactor, uint32_t dfactor) {
    RecordPending("__glsrv_BlendFunc", {PendingArg(sfactor), PendingArg(dfactor)});
}
void __glsrv_Clear(uint32_t mask) {
    RecordPending("__glsrv_Clear", {PendingArg(mask)});
}
void __glsrv_ClearAccum(float red, float green, float blue, float alpha) {
    RecordPending("__glsrv_ClearAccum", {PendingArg(red), PendingArg(green), PendingArg(blue), PendingArg(alpha)});
}
void __glsrv_ClearColor(float red, float green, float blue, float alpha) {
    RecordPending("__glsrv_ClearColor", {PendingArg(red), PendingArg(green), PendingArg(blue), PendingArg(alpha)});
}
void __glsrv_ClearDepth(double depth) {
    RecordPending("__glsrv_ClearDepth", {PendingArg(depth)});
}
void __glsrv_ClearIndex(float index) {
    RecordPending("__glsrv_ClearIndex", {PendingArg(index)});
}
void __glsrv_ClearStencil(uint32_t value) {
    RecordPending("__glsrv_ClearStencil", {PendingArg(value)});
}
void __glsrv_ColorMask(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
    RecordPending("__glsrv_ColorMask", {PendingArg(red), PendingArg(green), PendingArg(blue), PendingArg(alpha)});
}
void __glsrv_ColorTableEXT(uint32_t target, uint32_t internalFormat, int32_t width, uint32_t format, uint32_t type, const void* table, uint32_t zero) {
    RecordPending("__glsrv_ColorTableEXT", {PendingArg(target), PendingArg(internalFormat), PendingArg(width), PendingArg(format), PendingArg(type), PendingArg(table), PendingArg(zero)});
}
void __glsrv_ColorSubTableEXT(uint32_t target, int32_t start, int32_t count, uint32_t format, uint32_t type, const void* data, uint32_t zero) {
    RecordPending("__glsrv_ColorSubTableEXT", {PendingArg(target), PendingArg(start), PendingArg(count), PendingArg(format), PendingArg(type), PendingArg(data), PendingArg(zero)});
}
void __glsrv_CopyPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t type) {
    RecordPending("__glsrv_CopyPixels", {PendingArg(x), PendingArg(y), PendingArg(width), PendingArg(height), PendingArg(type)});
}
void __glsrv_CopyTexImage1D(uint32_t target, int32_t level, uint32_t internalFormat, int32_t x, int32_t y, int32_t width, int32_t border, uint32_t maxLevel, void* levelRecord) {
    RecordPending("__glsrv_CopyTexImage1D", {PendingArg(target), PendingArg(level), PendingArg(internalFormat), PendingArg(x), PendingArg(y), PendingArg(width), PendingArg(border), PendingArg(maxLevel), PendingArg(levelRecord)});
}
void __glsrv_CopyTexImage2D(uint32_t target, int32_t level, uint32_t internalFormat, int32_t x, int32_t y, int32_t width, int32_t height, int32_t border, uint32_t maxLevel, void* levelRecord) {
    RecordPending("__glsrv_CopyTexImage2D", {PendingArg(target), PendingArg(level), PendingArg(internalFormat), PendingArg(x), PendingArg(y), PendingArg(width), PendingArg(height), PendingArg(border), PendingArg(maxLevel), PendingArg(levelRecord)});
}
void __glsrv_CopyTexSubImage1D(uint32_t target, int32_t level, int32_t xoffset, int32_t x, int32_t y, int32_t width) {
    RecordPending("__glsrv_CopyTexSubImage1D", {PendingArg(target), PendingArg(level), PendingArg(xoffset), PendingArg(x), PendingArg(y), PendingArg(width)});
}
void __glsrv_CopyTexSubImage2D(uint32_t target, int32_t level, int32_t xoffset, int32_t yoffset, int32_t x, int32_t y, int32_t width, int32_t height) {
    RecordPending("__glsrv_CopyTexSubImage2D", {PendingArg(target), PendingArg(level), PendingArg(xoffset), PendingArg(yoffset), PendingArg(x), PendingArg(y), PendingArg(width), PendingArg(height)});
}
void __glsrv_DeleteTextures(int32_t n, uint32_t* names) {
    RecordPending("__glsrv_DeleteTextures", {PendingArg(n), PendingArg(names)});
}
void __glsrv_DepthFunc(uint32_t func) {
    RecordPending("__glsrv_DepthFunc", {PendingArg(func)});
}
void __glsrv_DepthMask(uint8_t flag) {
    RecordPending("__glsrv_DepthMask", {PendingArg(flag)});
}
void __glsrv_DepthState(const DepthState* block) {
    RecordPending("__glsrv_DepthState", {PendingArg(block)});
}
void __glsrv_DrawBuffer(uint32_t mode) {
    RecordPending("__glsrv_DrawBuffer", {PendingArg(mode)});
}
void __glsrv_DrawPixels(int32_t width, int32_t height, uint32_t format, uint32_t type, const void* pixels) {
    RecordPending("__glsrv_DrawPixels", {PendingArg(width), PendingArg(height), PendingArg(format), PendingArg(type), PendingArg(pixels)});
}
void __glsrv_Finish() {
    RecordPending("__glsrv_Finish", {});
}
void __glsrv_Flush() {
    RecordPending("__glsrv_Flush", {});
}
void __glsrv_Enable(uint32_t flags) {
    RecordPending("__glsrv_Enable", {PendingArg(flags)});
}
void __glsrv_Fog(const FogState* block) {
    RecordPending("__glsrv_Fog", {PendingArg(block)});
}
void __glsrv_GenTextures(int32_t n, uint32_t* names) {
    RecordPending("__glsrv_GenTextures", {PendingArg(n), PendingArg(names)});
}
void __glsrv_GetColorTableEXT(uint32_t target, uint32_t format, uint32_t type, void* table) {
    RecordPending("__glsrv_GetColorTableEXT", {PendingArg(target), PendingArg(format), PendingArg(type), PendingArg(table)});
}
void __glsrv_GetColorTableParameterfvEXT(uint32_t target, uint32_t pname, float* result) {
    RecordPending("__glsrv_GetColorTableParameterfvEXT", {PendingArg(target), PendingArg(pname), PendingArg(result)});
}
void __glsrv_GetColorTableParameterivEXT(uint32_t target, uint32_t pname, int32_t* result) {
    RecordPending("__glsrv_GetColorTableParameterivEXT", {PendingArg(target), PendingArg(pname), PendingArg(result)});
}
void __glsrv_GetTexImage(uint32_t target, int32_t level, uint32_t format, uint32_t type, void* pixels) {
    RecordPending("__glsrv_GetTexImage", {PendingArg(target), PendingArg(level), PendingArg(format), PendingArg(type), PendingArg(pixels)});
}
void __glsrv_Hint(uint32_t target, uint32_t mode) {
    RecordPending("__glsrv_Hint", {PendingArg(target), PendingArg(mode)});
}
void __glsrv_IndexMask(uint32_t mask) {
    RecordPending("__glsrv_IndexMask", {PendingArg(mask)});
}
void __glsrv_InitDDContext(uint32_t ignored) {
    RecordPending("__glsrv_InitDDContext", {PendingArg(ignored)});
}
uint8_t __glsrv_IsTexture(uint32_t name) {
    RecordPending("__glsrv_IsTexture", {PendingArg(name)});
    return 1;
}
void __glsrv_LineStipple(int32_t repeat, uint32_t pattern) {
    RecordPending("__glsrv_LineStipple", {PendingArg(repeat), PendingArg(pattern)});
}
void __glsrv_LineWidth(float width, int32_t aliasedWidth, float smoothWidth) {
    RecordPending("__glsrv_LineWidth", {PendingArg(width), PendingArg(aliasedWidth), PendingArg(smoothWidth)});
}
void __glsrv_LogicOp(uint32_t opcode) {
    RecordPending("__glsrv_LogicOp", {PendingArg(opcode)});
}
void __glsrv_PixelStoref(uint32_t pname, float value) {
    RecordPending("__glsrv_PixelStoref", {PendingArg(pname), PendingArg(value)});
}
void __glsrv_PixelStorei(uint32_t pname, int32_t value) {
    RecordPending("__glsrv_PixelStorei", {PendingArg(pname), PendingArg(value)});
}
void __glsrv_PixelStoreMode(const PixelStoreState* pack, const PixelStoreState* unpack) {
    RecordPending("__glsrv_PixelStoreMode", {PendingArg(pack), PendingArg(unpack)});
}
void __glsrv_PixelMapuiv(uint32_t map, int32_t mapSize, const uint32_t* values) {
    RecordPending("__glsrv_PixelMapuiv", {PendingArg(map), PendingArg(mapSize), PendingArg(values)});
}
void __glsrv_PixelMapusv(uint32_t map, int32_t mapSize, const uint16_t* values) {
    RecordPending("__glsrv_PixelMapusv", {PendingArg(map), PendingArg(mapSize), PendingArg(values)});
}
void __glsrv_PixelMapfv(uint32_t map, int32_t mapSize, const float* values) {
    RecordPending("__glsrv_PixelMapfv", {PendingArg(map), PendingArg(mapSize), PendingArg(values)});
}
void __glsrv_PixelTransferf(uint32_t pname, float value) {
    RecordPending("__glsrv_PixelTransferf", {PendingArg(pname), PendingArg(value)});
}
void __glsrv_PixelTransferi(uint32_t pname, int32_t value) {
    RecordPending("__glsrv_PixelTransferi", {PendingArg(pname), PendingArg(value)});
}
void __glsrv_PixelTransferMode(const PixelTransferState* block) {
    RecordPending("__glsrv_PixelTransferMode", {PendingArg(block)});
}
void __glsrv_PixelZoom(float xfactor, float yfactor) {
    RecordPending("__glsrv_PixelZoom", {PendingArg(xfactor), PendingArg(yfactor)});
}
void __glsrv_PointSize(float size, int32_t aliasedSize, float smoothSize) {
    RecordPending("__glsrv_PointSize", {PendingArg(size), PendingArg(aliasedSize), PendingArg(smoothSize)});
}
void __glsrv_PolygonStipple(const uint32_t* rows) {
    RecordPending("__glsrv_PolygonStipple", {PendingArg(rows)});
}
void __glsrv_PrioritizeTextures(int32_t n, const uint32_t* names, const float* priorities) {
    RecordPending("__glsrv_PrioritizeTextures", {PendingArg(n), PendingArg(names), PendingArg(priorities)});
}
void __glsrv_RasterPos(const uint32_t* block) {
    RecordPending("__glsrv_RasterPos", {PendingArg(block)});
}
void __glsrv_RasterState(const RasterState* block) {
    RecordPending("__glsrv_RasterState", {PendingArg(block)});
}
void __glsrv_ReadBuffer(uint32_t mode) {
    RecordPending("__glsrv_ReadBuffer", {PendingArg(mode)});
}
void __glsrv_ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t format, uint32_t type, void* pixels) {
    RecordPending("__glsrv_ReadPixels", {PendingArg(x), PendingArg(y), PendingArg(width), PendingArg(height), PendingArg(format), PendingArg(type), PendingArg(pixels)});
}
void __glsrv_ReleaseDDContext(uint32_t ignored) {
    RecordPending("__glsrv_ReleaseDDContext", {PendingArg(ignored)});
}
void __glsrv_Scissor(int32_t x, int32_t y, int32_t width, int32_t height) {
    RecordPending("__glsrv_Scissor", {PendingArg(x), PendingArg(y), PendingArg(width), PendingArg(height)});
}
void __glsrv_ShadingModel(uint32_t mode) {
    RecordPending("__glsrv_ShadingModel", {PendingArg(mode)});
}
void __glsrv_StencilMask(uint32_t mask) {
    RecordPending("__glsrv_StencilMask", {PendingArg(mask)});
}
void __glsrv_StencilFunc(uint32_t func, int32_t ref, uint32_t mask) {
    RecordPending("__glsrv_StencilFunc", {PendingArg(func), PendingArg(ref), PendingArg(mask)});
}
void __glsrv_StencilOp(uint32_t fail, uint32_t depthFail, uint32_t depthPass) {
    RecordPending("__glsrv_StencilOp", {PendingArg(fail), PendingArg(depthFail), PendingArg(depthPass)});
}
void __glsrv_StencilState(const StencilState* block) {
    RecordPending("__glsrv_StencilState", {PendingArg(block)});
}
void __glsrv_TexEnvf(uint32_t target, uint32_t pname, float value) {
    RecordPending("__glsrv_TexEnvf", {PendingArg(target), PendingArg(pname), PendingArg(value)});
}
void __glsrv_TexEnvfv(uint32_t target, uint32_t pname, const float* values) {
    RecordPending("__glsrv_TexEnvfv", {PendingArg(target), PendingArg(pname), PendingArg(values)});
}
void __glsrv_TexImage1D(uint32_t target, int32_t level, int32_t components, int32_t width, int32_t border, uint32_t format, uint32_t type, uint32_t maxLevel, void* levelRecord) {
    RecordPending("__glsrv_TexImage1D", {PendingArg(target), PendingArg(level), PendingArg(components), PendingArg(width), PendingArg(border), PendingArg(format), PendingArg(type), PendingArg(maxLevel), PendingArg(levelRecord)});
}
void __glsrv_TexImage2D(uint32_t target, int32_t level, int32_t components, int32_t width, int32_t height, int32_t border, uint32_t format, uint32_t type, uint32_t maxLevel, void* levelRecord) {
    RecordPending("__glsrv_TexImage2D", {PendingArg(target), PendingArg(level), PendingArg(components), PendingArg(width), PendingArg(height), PendingArg(border), PendingArg(format), PendingArg(type), PendingArg(maxLevel), PendingArg(levelRecord)});
}
void __glsrv_TexParameter(uint32_t targetIndex, const uint32_t* block) {
    RecordPending("__glsrv_TexParameter", {PendingArg(targetIndex), PendingArg(block)});
}
void __glsrv_TexParameterf(uint32_t target, uint32_t pname, float value) {
    RecordPending("__glsrv_TexParameterf", {PendingArg(target), PendingArg(pname), PendingArg(value)});
}
void __glsrv_TexParameterfv(uint32_t target, uint32_t pname, const float* values) {
    RecordPending("__glsrv_TexParameterfv", {PendingArg(target), PendingArg(pname), PendingArg(values)});
}
void __glsrv_TexSubImage1D(uint32_t target, int32_t level, int32_t xoffset, int32_t width, uint32_t format, uint32_t type, const void* pixels) {
    RecordPending("__glsrv_TexSubImage1D", {PendingArg(target), PendingArg(level), PendingArg(xoffset), PendingArg(width), PendingArg(format), PendingArg(type), PendingArg(pixels)});
}
void __glsrv_TexSubImage2D(uint32_t target, int32_t level, int32_t xoffset, int32_t yoffset, int32_t width, int32_t height, uint32_t format, uint32_t type, const void* pixels) {
    RecordPending("__glsrv_TexSubImage2D", {PendingArg(target), PendingArg(level), PendingArg(xoffset), PendingArg(yoffset), PendingArg(width), PendingArg(height), PendingArg(format), PendingArg(type), PendingArg(pixels)});
}
void __glsrv_ProjectionType(uint32_t type) {
    RecordPending("__glsrv_ProjectionType", {PendingArg(type)});
}
