// Buffer records: own memory, release and the clear dispatch.

#include "buffers.h"

#include <cstring>

#include <emmintrin.h>

#include "ddcontext.h"
#include "drawable.h"
#include "drawing.h"

namespace {

// Frees memory a record obtained itself; memory bound from the drawable (no size of the
// record's own) is the drawable's.
void FreeOwnMemory(IcdBufferHead* head) {
    if (head->allocSize && head->rawBase) __glDDFree(nullptr, head->rawBase);
    if (head->allocSize) {
        head->rawBase = nullptr;
        head->base = nullptr;
        head->allocSize = 0;
    }
}

void FreeTable(uint8_t*& table) {
    __glDDFree(nullptr, table);
    table = nullptr;
}

void ClearColor(DDContext* dd, IcdColorBuffer* cb) { cb->clear(dd, cb); }

// A row of a buffer, up to a few kilobytes: aligned 16-byte stores, four to a loop. The C
// library's fills (and the string store) take about two thirds longer over rows of this
// size, one call a row, than over the same bytes at once.
constexpr size_t kRowFill = 16384;
void FillRow(uint8_t* p, size_t n, uint32_t word) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&word);
    for (; n && (reinterpret_cast<uintptr_t>(p) & 15); --n, ++p) *p = bytes[reinterpret_cast<uintptr_t>(p) & 3];
    const __m128i v = _mm_set1_epi32((int)word);
    for (; n >= 64; n -= 64, p += 64) {
        _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
        _mm_store_si128(reinterpret_cast<__m128i*>(p + 16), v);
        _mm_store_si128(reinterpret_cast<__m128i*>(p + 32), v);
        _mm_store_si128(reinterpret_cast<__m128i*>(p + 48), v);
    }
    for (; n >= 16; n -= 16, p += 16) _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
    for (; n; --n, ++p) *p = bytes[reinterpret_cast<uintptr_t>(p) & 3];
}

// `n` bytes of the 4-byte pattern `word`, whose byte k lands at an address ≡ k (mod 4)
// (the caller starts it so), at memset's speed: row by row, or by memset when its bytes are
// equal, else by the string store, which the processor runs as memset's large fills.
void FillPattern(uint8_t* p, size_t n, uint32_t word) {
    if (n <= kRowFill) return FillRow(p, n, word);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&word);
    if (word == 0x01010101u * (word & 0xFFu)) {
        memset(p, (int)(word & 0xFFu), n);
        return;
    }
    for (; n && (reinterpret_cast<uintptr_t>(p) & 3); --n, ++p) *p = bytes[reinterpret_cast<uintptr_t>(p) & 3];
    size_t words = n / 4;
    n -= words * 4;
    asm volatile("rep stosl" : "+D"(p), "+c"(words) : "a"(word) : "memory");
    for (; n; --n, ++p) *p = bytes[reinterpret_cast<uintptr_t>(p) & 3];
}

} // namespace

void __glDDResizeBuffer(DDContext* dd, IcdBufferHead* record, int32_t width, int32_t height) {
    const int64_t elements = (int64_t)width * height;
    const int64_t needed = (elements + 1) * (int64_t)record->elementSize - 1;
    if (needed < 0 || needed > (int64_t)UINT32_MAX) {
        FreeOwnMemory(record);
        record->width = record->height = 0;
        return;
    }
    if (record->allocSize < (uint64_t)needed) {
        void* block = record->rawBase && record->allocSize
                          ? __glDDRealloc(nullptr, record->rawBase, record->allocSize, (size_t)needed)
                          : __glDDMalloc(nullptr, (size_t)needed);
        if (!block) {
            // The record must not claim memory it does not have.
            FreeOwnMemory(record);
            record->rawBase = record->base = nullptr;
            record->width = record->height = 0;
            return;
        }
        record->rawBase = static_cast<uint8_t*>(block);
        record->base = AlignUp(record->rawBase, record->elementSize);
        record->allocSize = (uint32_t)needed;
    }
    record->width = width;
    record->height = height;
}

void __glDDFreeBuffers(DDContext* dd) {
    FreeOwnMemory(&dd->frontColorBuffer.head);
    FreeTable(dd->frontColorBuffer.alphaTestTable);
    if (dd->doubleBuffered) {
        FreeOwnMemory(&dd->backColorBuffer.head);
        FreeTable(dd->backColorBuffer.alphaTestTable);
    }
    if (dd->hasAccumBuffer) FreeOwnMemory(&dd->accumBuffer.head);
    if (dd->hasDepthBuffer) FreeOwnMemory(reinterpret_cast<IcdBufferHead*>(&dd->depthBuffer));
    if (dd->hasStencilBuffer) {
        IcdStencilBuffer& sb = dd->stencilBuffer;
        FreeOwnMemory(&sb.head);
        if (sb.testTable) {
            FreeTable(sb.testTable);
            FreeTable(sb.failTable);
            FreeTable(sb.depthFailTable);
            FreeTable(sb.depthPassTable);
        }
    }
}

ColorTarget ColorTargetOf(uint32_t mode) {
    switch (mode) {
    case GL_FRONT:
    case GL_FRONT_LEFT:
    case GL_LEFT:
        return ColorTarget::kFront;
    case GL_BACK:
    case GL_BACK_LEFT:
        return ColorTarget::kBack;
    case GL_FRONT_AND_BACK:
        return ColorTarget::kFrontAndBack;
    case GL_NONE:
    case GL_FRONT_RIGHT:
    case GL_BACK_RIGHT:
    case GL_RIGHT:
        return ColorTarget::kNone;
    default:
        return ColorTarget::kUnknown;
    }
}

void __glDDClearBuffers(DDContext* dd, uint32_t mask) {
    // A scissor change must show in this clear although no validation ran since; the
    // bits stay for the next validation.
    if (dd->dirtyFlags & (DIRTY_CLIP_BOX | DIRTY_SCISSOR)) __glDDComputeClipBox(dd);

    if (mask & GL_COLOR_BUFFER_BIT) {
        switch (ColorTargetOf(dd->rasterState.drawBufferMode)) {
        case ColorTarget::kFront:
            ClearColor(dd, dd->frontBuffer);
            break;
        case ColorTarget::kBack:
            if (dd->doubleBuffered) ClearColor(dd, dd->backBuffer);
            break;
        case ColorTarget::kFrontAndBack:
            ClearColor(dd, dd->frontBuffer);
            if (dd->doubleBuffered) ClearColor(dd, dd->backBuffer);
            break;
        default:
            break;
        }
    }
    if ((mask & GL_ACCUM_BUFFER_BIT) && dd->hasAccumBuffer) dd->accumBuffer.clear(dd, &dd->accumBuffer);
    if ((mask & GL_STENCIL_BUFFER_BIT) && dd->hasStencilBuffer) dd->stencilBuffer.clear(dd, &dd->stencilBuffer);
    if ((mask & GL_DEPTH_BUFFER_BIT) && dd->hasDepthBuffer) dd->depthBuffer.clear(dd, &dd->depthBuffer);
}

void __glDDFillRows(void* first, ptrdiff_t pitch, int32_t count, int32_t rows, uint32_t bytes, uint32_t value) {
    if (count <= 0 || rows <= 0) return;
    // The element's bytes repeated so that each falls on its place modulo 4 from `first`.
    uint32_t word = bytes == 2 ? (value & 0xFFFFu) * 0x10001u : value;
    const uint32_t shift = (uint32_t)(reinterpret_cast<uintptr_t>(first) & 3) * 8;
    if (shift) word = word << shift | word >> (32 - shift);
    auto* row = static_cast<uint8_t*>(first);
    const size_t rowBytes = (size_t)count * bytes;
    if (pitch == count) return FillPattern(row, rowBytes * (size_t)rows, word);
    for (int32_t r = 0; r < rows; ++r, row += pitch * (ptrdiff_t)bytes) FillPattern(row, rowBytes, word);
}

void __glDDInitGenericCB(DDContext* dd, IcdColorBuffer* cb) {
    cb->readSpan = __glReadSpan;
    cb->returnSpan = __glReturnSpan;
    cb->head.owner = dd;
}

bool __glDDBindDrawableMemory(DDContext* dd, IcdBufferHead* head, IcdBufferMemory IcdDrawable::*memory) {
    if (head->rawBase) return true;
    IcdDrawable* drawable = dd->drawable;
    if (!drawable) return false;
    IcdBufferMemory* m = &(drawable->*memory);
    if (!__glDrvResizeBuffer(m, head->outerWidth, head->height)) return false;
    head->base = m->base;
    head->rawBase = m->allocation;
    return head->rawBase != nullptr;
}
