// Placeholders for the server entries not built yet: each records its call.
// Real entries replace their placeholder here one by one.

#include "entries.h"
#include "pending.h"

// Each placeholder passes its own name and every operand, in signature order, to RecordPending;
// PendingArg stores floats by their bit pattern, so 1.0f is recorded as 0x3F800000.
void __glsrv_Accum(uint32_t op, float value) {
    RecordPending("__glsrv_Accum", {PendingArg(op), PendingArg(value)});
}
// The colour and bitmap pointers are recorded as addresses and the bitmap bytes are never read, so
// a null bitmap is recorded as 0.
void __glsrv_Bitmap(const uint32_t* color, int32_t width, int32_t height, float xorig, float yorig, float xmove, float ymove, const uint8_t* bitmap) {
    RecordPending("__glsrv_Bitmap", {PendingArg(color), PendingArg(width), PendingArg(height), PendingArg(xorig), PendingArg(yorig), PendingArg(xmove), PendingArg(ymove), PendingArg(bitmap)});
}
void __glsrv_ClearAccum(float red, float green, float blue, float alpha) {
    RecordPending("__glsrv_ClearAccum", {PendingArg(red), PendingArg(green), PendingArg(blue), PendingArg(alpha)});
}
void __glsrv_CopyPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t type) {
    RecordPending("__glsrv_CopyPixels", {PendingArg(x), PendingArg(y), PendingArg(width), PendingArg(height), PendingArg(type)});
}
void __glsrv_DrawPixels(int32_t width, int32_t height, uint32_t format, uint32_t type, const void* pixels) {
    RecordPending("__glsrv_DrawPixels", {PendingArg(width), PendingArg(height), PendingArg(format), PendingArg(type), PendingArg(pixels)});
}
// The float and integer forms record value differently: as float bits in one and as a widened
// integer in the other, so an integer -1 becomes 0xFFFFFFFFFFFFFFFF.
void __glsrv_PixelStoref(uint32_t pname, float value) {
    RecordPending("__glsrv_PixelStoref", {PendingArg(pname), PendingArg(value)});
}
void __glsrv_PixelStorei(uint32_t pname, int32_t value) {
    RecordPending("__glsrv_PixelStorei", {PendingArg(pname), PendingArg(value)});
}
// Only the two block addresses are recorded; the pack and unpack records are not copied, so later
// changes to them do not show in the record.
void __glsrv_PixelStoreMode(const PixelStoreState* pack, const PixelStoreState* unpack) {
    RecordPending("__glsrv_PixelStoreMode", {PendingArg(pack), PendingArg(unpack)});
}
// mapSize is recorded but values is not walked, so the map contents leave no trace.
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
// pixels is recorded as an address and nothing is written there, so the caller's buffer keeps what
// it held before.
void __glsrv_ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t format, uint32_t type, void* pixels) {
    RecordPending("__glsrv_ReadPixels", {PendingArg(x), PendingArg(y), PendingArg(width), PendingArg(height), PendingArg(format), PendingArg(type), PendingArg(pixels)});
}
