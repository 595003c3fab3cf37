// Placeholders for the server entries not built yet: each records its call.
// Real entries replace their placeholder here one by one.

#include "entries.h"
#include "pending.h"

void __glsrv_Accum(uint32_t op, float value) {
    RecordPending("__glsrv_Accum", {PendingArg(op), PendingArg(value)});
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
void __glsrv_ClearAccum(float red, float green, float blue, float alpha) {
    RecordPending("__glsrv_ClearAccum", {PendingArg(red), PendingArg(green), PendingArg(blue), PendingArg(alpha)});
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
void __glsrv_DrawPixels(int32_t width, int32_t height, uint32_t format, uint32_t type, const void* pixels) {
    RecordPending("__glsrv_DrawPixels", {PendingArg(width), PendingArg(height), PendingArg(format), PendingArg(type), PendingArg(pixels)});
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
uint8_t __glsrv_IsTexture(uint32_t name) {
    RecordPending("__glsrv_IsTexture", {PendingArg(name)});
    return 1;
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
void __glsrv_PrioritizeTextures(int32_t n, const uint32_t* names, const float* priorities) {
    RecordPending("__glsrv_PrioritizeTextures", {PendingArg(n), PendingArg(names), PendingArg(priorities)});
}
void __glsrv_ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t format, uint32_t type, void* pixels) {
    RecordPending("__glsrv_ReadPixels", {PendingArg(x), PendingArg(y), PendingArg(width), PendingArg(height), PendingArg(format), PendingArg(type), PendingArg(pixels)});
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
