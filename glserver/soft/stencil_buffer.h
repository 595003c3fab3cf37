// The 8-bit stencil buffer: its record procedures, the four 256-entry tables that turn
// every stencil test and operation into one lookup, the span stage and span operations,
// and the state entries.
#pragma once

#include "icd/gl_enums.h"
#include "icd/icd_context.h"
#include "icd/icd_span.h"

// Fills kind, owner, element size and the procedure slots (pixel formats with stencil).
void __glDDInitStencil8(DDContext* dd, IcdStencilBuffer* sb);
// Rebuilds the tables from the stencil state (dirty bit 0x10, test enabled).
void __glDDValidateStencil(DDContext* dd);
// Makes sure the record has memory; false when it cannot.
bool __glDDAllocateStencilBuffer(DDContext* dd, IcdStencilBuffer* sb);
// One operation table: entry i is the byte stored after `op` on i, write mask applied.
void buildOpTable(uint8_t* table, uint32_t op, uint8_t reference, uint8_t writeMask);

// Record procedures (overloads on the stencil record).
void Pick(DDContext* dd, IcdStencilBuffer* sb);
void Resize(DDContext* dd, IcdStencilBuffer* sb, int32_t width, int32_t height);
void Move(DDContext* dd, IcdStencilBuffer* sb, int32_t x, int32_t y);
void Store(DDContext* dd, IcdStencilBuffer* sb, int32_t x, int32_t y, uint32_t value);
uint32_t Fetch(DDContext* dd, IcdStencilBuffer* sb, int32_t x, int32_t y);
uint8_t TestFunc(DDContext* dd, IcdStencilBuffer* sb, int32_t x, int32_t y);
void FailOp(DDContext* dd, IcdStencilBuffer* sb, int32_t x, int32_t y);
void PassDepthFailOp(DDContext* dd, IcdStencilBuffer* sb, int32_t x, int32_t y);
void DepthPassOp(DDContext* dd, IcdStencilBuffer* sb, int32_t x, int32_t y);
void Clear(DDContext* dd, IcdStencilBuffer* sb);

// The span stage (its successor is stage 3) and the span operations. The stippled fail
// and depth-fail operations change the pixels whose mask bit is clear, the stippled
// depth-pass operation those whose bit is set.
void TestSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n);
void StippleTestSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n, uint32_t* mask);
void FailSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n);
void PassDepthFailSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n);
void DepthPassSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n);
void StippleFailSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n, uint32_t* mask);
void StipplePassDepthFailSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n,
                              uint32_t* mask);
void StippleDepthPassSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n,
                          uint32_t* mask);

// The stencil byte of window pixel (x, y): rows run bottom-up from the window's bottom row.
inline uint8_t* StencilByte(const DDContext* dd, const IcdStencilBuffer* sb, int32_t x, int32_t y) {
    return sb->head.base + ((ptrdiff_t)y - dd->windowBiasY) * sb->head.outerWidth + ((ptrdiff_t)x - dd->windowBiasX);
}
