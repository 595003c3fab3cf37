// The stencil buffer: record procedures, tables, span stage and operations, clear and
// the state entries.

#include "stencil_buffer.h"

#include <cstring>

#include "buffers.h"
#include "ddcontext.h"
#include "drawable.h"
#include "entries.h"
#include "server.h"
#include "soft/span.h"

namespace {

// Both span stages read this: when it is false, they apply the depth-pass table themselves to the
// pixels that passed, before handing those pixels on to the depth stage slot.
inline bool DepthStageRuns(const DDContext* dd) {
    // Without a depth buffer the depth test takes no stage; the stencil stage then owns
    // the depth-pass operation, or it would be lost.
    return (dd->enableFlags & ENABLE_DEPTH_TEST) && dd->hasDepthBuffer;
}

// Only the low eight bits of the write mask count, since each stencil value is one byte; Store,
// Clear and the operation tables all trim by this byte.
inline uint8_t WriteMask(const DDContext* dd) { return (uint8_t)dd->stencilState.stencilWriteMask; }

// Replaces n bytes through a table; the masked forms touch only pixels whose bit is
// clear (the fail operations, handed pass masks) or set (the depth-pass operation).
void OpSpan(const uint8_t* table, uint8_t* bytes, int32_t n) {
    // Eight bytes per pass, then the tail loop does the 0 to 7 left over; n = 19 runs two unrolled
    // passes (bytes 0 to 15) and three tail steps.
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        bytes[i] = table[bytes[i]];
        bytes[i + 1] = table[bytes[i + 1]];
        bytes[i + 2] = table[bytes[i + 2]];
        bytes[i + 3] = table[bytes[i + 3]];
        bytes[i + 4] = table[bytes[i + 4]];
        bytes[i + 5] = table[bytes[i + 5]];
        bytes[i + 6] = table[bytes[i + 6]];
        bytes[i + 7] = table[bytes[i + 7]];
    }
    for (; i < n; ++i) bytes[i] = table[bytes[i]];
}

template <bool OnSet>
void StippleOp(const uint8_t* table, uint8_t* bytes, int32_t n, const uint32_t* mask) {
    // Each mask word covers 32 pixels, word w holding pixels 32w to 32w+31, and the last word only
    // the n - 32w left; n = 40 reads two words and uses 8 bits of the second.
    for (int32_t base = 0, w = 0; base < n; base += 32, ++w) {
        const int32_t run = n - base < 32 ? n - base : 32;
        // With OnSet false the word is inverted so its clear bits select pixels; a word that
        // selects no pixel is skipped whole.
        const uint32_t word = OnSet ? mask[w] : ~mask[w];
        if (!word) continue;
        for (int32_t i = 0; i < run; ++i)
            if (word & SpanMaskBit(i)) bytes[base + i] = table[bytes[base + i]];
    }
}

// Changes the pixels whose bit is set; the stippled depth-pass operation uses this one.
void StippleOpSpan(const uint8_t* table, uint8_t* bytes, int32_t n, const uint32_t* mask) {
    StippleOp<true>(table, bytes, n, mask);
}
// Changes the pixels whose bit is clear; the stippled fail and depth-fail operations use this one,
// so they can be handed pass masks directly.
void StippleOpSpan2(const uint8_t* table, uint8_t* bytes, int32_t n, const uint32_t* mask) {
    StippleOp<false>(table, bytes, n, mask);
}

// The stencil byte of the span's first pixel; OpSpan and StippleOp take its n pixels as the n
// bytes that follow it.
inline uint8_t* SpanBytes(DDContext* dd, const IcdSpan* span) {
    return StencilByte(dd, &dd->stencilBuffer, span->x, span->y);
}

// ---- the procedures of a record whose memory or tables could not be had ----------------------
// The stencil test then behaves as on a format without stencil: every pixel passes and
// nothing is written, so no procedure reaches the missing memory or tables.
uint8_t AbsentTestFunc(DDContext*, IcdStencilBuffer*, int32_t, int32_t) { return 1; }
void AbsentOp(DDContext*, IcdStencilBuffer*, int32_t, int32_t) {}
// Every pixel passes with no operation, so the whole span goes on to the depth stage slot
// unchanged.
void AbsentTestSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n) {
    dd->spanStages[SPAN_DEPTH](dd, cb, span, shade, n);
}
// The incoming mask goes on unchanged, as if every live pixel had passed.
void AbsentStippleTestSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n,
                           uint32_t* mask) {
    StippledSpanStage(dd, SPAN_DEPTH)(dd, cb, span, shade, n, mask);
}
void AbsentOpSpan(DDContext*, IcdColorBuffer*, IcdSpan*, IcdShade*, int32_t) {}
void AbsentStippleOpSpan(DDContext*, IcdColorBuffer*, IcdSpan*, IcdShade*, int32_t, uint32_t*) {}

// Swaps all twelve test and operation slots together, so a record never mixes working procedures
// with ones that skip the missing memory or tables.
void InstallTestProcs(IcdStencilBuffer* sb, bool present) {
    sb->testFunc = present ? TestFunc : AbsentTestFunc;
    sb->failOp = present ? FailOp : AbsentOp;
    sb->passDepthFailOp = present ? PassDepthFailOp : AbsentOp;
    sb->depthPassOp = present ? DepthPassOp : AbsentOp;
    sb->testSpan = present ? TestSpan : AbsentTestSpan;
    sb->failSpan = present ? FailSpan : AbsentOpSpan;
    sb->passDepthFailSpan = present ? PassDepthFailSpan : AbsentOpSpan;
    sb->depthPassSpan = present ? DepthPassSpan : AbsentOpSpan;
    sb->stippledTestSpan = present ? StippleTestSpan : AbsentStippleTestSpan;
    sb->stippledFailSpan = present ? StippleFailSpan : AbsentStippleOpSpan;
    sb->stippledPassDepthFailSpan = present ? StipplePassDepthFailSpan : AbsentStippleOpSpan;
    sb->stippledDepthPassSpan = present ? StippleDepthPassSpan : AbsentStippleOpSpan;
}

// The tables are allocated once and kept: a non-null testTable means all four exist. On a failed
// allocation the ones already had are freed, so either all four are set or none.
bool AllocateTables(IcdStencilBuffer* sb) {
    if (sb->testTable) return true;
    uint8_t* tables[4];
    for (int i = 0; i < 4; ++i) {
        tables[i] = static_cast<uint8_t*>(__glDDMalloc(nullptr, 256));
        if (!tables[i]) {
            while (i--) __glDDFree(nullptr, tables[i]);
            return false;
        }
    }
    memset(tables[0], 1, 256); // as ALWAYS until a compare function fills it
    sb->testTable = tables[0];
    sb->failTable = tables[1];
    sb->depthFailTable = tables[2];
    sb->depthPassTable = tables[3];
    return true;
}

// func is the offset from GL_NEVER; entry i says whether the masked reference passes against
// stored value i. With func 1 (LESS) and ref 5, entries 6 to 255 pass.
void BuildTestTable(uint8_t* table, uint32_t func, uint32_t ref) {
    for (uint32_t i = 0; i < 256; ++i) {
        uint8_t pass;
        switch (func) {
        case 0: pass = 0; break;
        case 1: pass = ref < i; break;
        case 2: pass = ref == i; break;
        case 3: pass = ref <= i; break;
        case 4: pass = ref > i; break;
        case 5: pass = ref != i; break;
        case 6: pass = ref >= i; break;
        default: pass = 1; break;
        }
        table[i] = pass;
    }
}

} // namespace

// ---- set-up and validation ---------------------------------------------------------------------------
void __glDDInitStencil8(DDContext* dd, IcdStencilBuffer* sb) {
    // The working procedures go in here; validation swaps in the absent ones if memory or tables
    // cannot be had.
    sb->head.kind = ICD_BUFFER_STENCIL;
    sb->head.owner = dd;
    sb->head.elementSize = 1;
    sb->pick = Pick;
    sb->resize = Resize;
    sb->move = Move;
    sb->store = Store;
    sb->fetch = Fetch;
    InstallTestProcs(sb, true);
    sb->clear = Clear;
}

// False at once for a pixel format without stencil, with no attempt to bind memory.
bool __glDDAllocateStencilBuffer(DDContext* dd, IcdStencilBuffer* sb) {
    return dd->hasStencilBuffer && __glDDBindDrawableMemory(dd, &sb->head, &IcdDrawable::stencilMemory);
}

// Bits outside the write mask keep their old value: INCR with mask 0x0F on i = 0x3F gives v =
// 0x40, stored as 0x30 | 0x00 = 0x30.
void buildOpTable(uint8_t* table, uint32_t op, uint8_t reference, uint8_t writeMask) {
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t v;
        switch (op) {
        case GL_STENCIL_ZERO: v = 0; break;
        case GL_REPLACE: v = reference; break;
        case GL_INCR: v = i < 255 ? i + 1 : 255; break;
        case GL_DECR: v = i > 0 ? i - 1 : 0; break;
        case GL_STENCIL_INVERT: v = ~i & 0xFF; break;
        default: v = i; break; // KEEP, and any value that is no operation
        }
        table[i] = (uint8_t)((i & ~(uint32_t)writeMask) | (v & writeMask));
    }
}

// Pick runs even with the test off, but the tables are built only when the test is enabled and
// only once memory and tables exist, since the working procedures read both.
void __glDDValidateStencil(DDContext* dd) {
    if (!dd->hasStencilBuffer) return;
    IcdStencilBuffer* sb = &dd->stencilBuffer;
    sb->pick(dd, sb);
    if (!(dd->enableFlags & ENABLE_STENCIL_TEST)) return;
    if (!__glDDAllocateStencilBuffer(dd, sb) || !AllocateTables(sb)) {
        __glDDSetError(dd, GL_OUT_OF_MEMORY);
        InstallTestProcs(sb, false);
        return;
    }
    InstallTestProcs(sb, true);
    const StencilState& st = dd->stencilState;
    const uint32_t func = st.stencilFunc - GL_NEVER;
    // The unsigned subtraction makes values below GL_NEVER wrap large and fail this check; an
    // unknown function leaves the previous table, or the ALWAYS fill from AllocateTables.
    if (func <= GL_ALWAYS - GL_NEVER)
        BuildTestTable(sb->testTable, func, (uint32_t)(st.stencilRef & (int32_t)st.stencilValueMask) & 0xFF);
    // REPLACE stores the low byte of the unmasked reference, which buildOpTable then trims by the
    // write mask.
    const uint8_t ref = (uint8_t)st.stencilRef;
    const uint8_t mask = WriteMask(dd);
    buildOpTable(sb->failTable, st.stencilFail, ref, mask);
    buildOpTable(sb->depthFailTable, st.stencilDepthFail, ref, mask);
    buildOpTable(sb->depthPassTable, st.stencilDepthPass, ref, mask);
}

// ---- record procedures ---------------------------------------------------------------------------------
void Pick(DDContext*, IcdStencilBuffer*) {}

// The row pitch is set to the width, so StencilByte steps exactly one row of bytes per y.
void Resize(DDContext* dd, IcdStencilBuffer* sb, int32_t width, int32_t height) {
    __glDDResizeBuffer(dd, &sb->head, width, height);
    sb->head.outerWidth = sb->head.width;
}

void Move(DDContext*, IcdStencilBuffer*, int32_t, int32_t) {}

// Memory is bound on first use; if that fails the store is dropped. Only the write-mask bits of
// the byte change.
void Store(DDContext* dd, IcdStencilBuffer* sb, int32_t x, int32_t y, uint32_t value) {
    if (!sb->head.rawBase && !__glDDAllocateStencilBuffer(dd, sb)) return;
    uint8_t* p = StencilByte(dd, sb, x, y);
    const uint8_t m = WriteMask(dd);
    *p = (uint8_t)((*p & ~m) | (value & m));
}

uint32_t Fetch(DDContext* dd, IcdStencilBuffer* sb, int32_t x, int32_t y) {
    // Outside the buffer there is nothing to read: 0.
    const int64_t column = (int64_t)x - dd->windowBiasX, row = (int64_t)y - dd->windowBiasY;
    // Column and row are taken relative to the window bias, the same origin StencilByte uses.
    if (column < 0 || row < 0 || column >= sb->head.width || row >= sb->head.height) return 0;
    if (!sb->head.rawBase && !__glDDAllocateStencilBuffer(dd, sb)) return 0;
    return *StencilByte(dd, sb, x, y);
}

// The stored byte is masked by the value mask before the lookup, matching how the reference was
// masked when the table was built.
uint8_t TestFunc(DDContext* dd, IcdStencilBuffer* sb, int32_t x, int32_t y) {
    return sb->testTable[*StencilByte(dd, sb, x, y) & (uint8_t)dd->stencilState.stencilValueMask];
}

void FailOp(DDContext* dd, IcdStencilBuffer* sb, int32_t x, int32_t y) {
    uint8_t* p = StencilByte(dd, sb, x, y);
    *p = sb->failTable[*p];
}

void PassDepthFailOp(DDContext* dd, IcdStencilBuffer* sb, int32_t x, int32_t y) {
    uint8_t* p = StencilByte(dd, sb, x, y);
    *p = sb->depthFailTable[*p];
}

void DepthPassOp(DDContext* dd, IcdStencilBuffer* sb, int32_t x, int32_t y) {
    uint8_t* p = StencilByte(dd, sb, x, y);
    *p = sb->depthPassTable[*p];
}

// Only the clip box is cleared; the value and the mask are read at clear time.
void Clear(DDContext* dd, IcdStencilBuffer* sb) {
    const uint8_t v = (uint8_t)dd->stencilState.stencilClear;
    const uint8_t m = WriteMask(dd);
    if (!__glDDAllocateStencilBuffer(dd, sb)) return;
    const int32_t x0 = dd->clipBox[0], y0 = dd->clipBox[1], x1 = dd->clipBox[2], y1 = dd->clipBox[3];
    // An empty or inverted clip box clears nothing.
    if (x1 <= x0 || y1 <= y0) return;
    const size_t width = (size_t)(x1 - x0);
    for (int32_t y = y0; y < y1; ++y) {
        uint8_t* row = StencilByte(dd, sb, x0, y);
        // With a full write mask each row is one memset; otherwise each byte keeps its bits
        // outside the mask.
        if (m == 0xFF) {
            memset(row, v, width);
        } else {
            for (size_t i = 0; i < width; ++i) row[i] = (uint8_t)((row[i] & ~m) | (v & m));
        }
    }
}

// ---- span stage and span operations --------------------------------------------------------------------
void TestSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n) {
    // Longer spans are cut into pieces the pass masks can describe, each tested by a recursive
    // call.
    if (n > ICD_SPAN_MAX_PIXELS)
        return ForEachSpanPiece(dd, span, shade, n,
                                [&](IcdSpan* piece, int32_t run, int32_t) { TestSpan(dd, cb, piece, shade, run); });
    if (n <= 0) return;
    IcdStencilBuffer* sb = &dd->stencilBuffer;
    const uint8_t* bytes = SpanBytes(dd, span);
    const uint8_t* test = sb->testTable;
    const uint8_t valueMask = (uint8_t)dd->stencilState.stencilValueMask;
    uint32_t masks[ICD_SPAN_MASK_WORDS];
    // One pass bit per pixel from the masked stored byte's table entry; there is no incoming mask,
    // so every pixel is live.
    BuildPassMasks(n, nullptr, masks, [&](int32_t i, bool) { return test[bytes[i] & valueMask] != 0; });
    const int32_t passes = CountPasses(masks, n);
    // No pixel passed: the fail table covers the whole span and nothing reaches the depth stage.
    if (!passes) {
        sb->failSpan(dd, cb, span, shade, n);
        return;
    }
    const bool all = passes == n;
    // The pass masks go straight to the stippled fail operation, which changes only the clear
    // bits, the pixels that failed.
    if (!all) sb->stippledFailSpan(dd, cb, span, shade, n, masks);
    // With no depth stage the passing pixels take the depth-pass operation here.
    if (!DepthStageRuns(dd)) {
        if (all)
            sb->depthPassSpan(dd, cb, span, shade, n);
        else
            sb->stippledDepthPassSpan(dd, cb, span, shade, n, masks);
    }
    // The whole span moves on when every pixel passed; otherwise only the passing pixels, through
    // the stippled form of the depth stage.
    if (all)
        dd->spanStages[SPAN_DEPTH](dd, cb, span, shade, n);
    else
        StippledSpanStage(dd, SPAN_DEPTH)(dd, cb, span, shade, n, masks);
}

// mask + word moves the caller's mask to the first word of each piece.
void StippleTestSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n, uint32_t* mask) {
    if (n > ICD_SPAN_MAX_PIXELS)
        return ForEachSpanPiece(dd, span, shade, n, [&](IcdSpan* piece, int32_t run, int32_t word) {
            StippleTestSpan(dd, cb, piece, shade, run, mask + word);
        });
    if (n <= 0) return;
    IcdStencilBuffer* sb = &dd->stencilBuffer;
    const uint8_t* bytes = SpanBytes(dd, span);
    const uint8_t* test = sb->testTable;
    const uint8_t valueMask = (uint8_t)dd->stencilState.stencilValueMask;
    uint32_t pass[ICD_SPAN_MASK_WORDS], failComplement[ICD_SPAN_MASK_WORDS];
    // A pixel passes only if it was live in the incoming mask and its table entry passes.
    BuildPassMasks(n, mask, pass, [&](int32_t i, bool live) { return live && test[bytes[i] & valueMask] != 0; });
    // The fail operation takes the pixels that were live and failed: the clear bits here.
    for (int32_t w = 0; w < (n + 31) / 32; ++w) failComplement[w] = ~mask[w] | pass[w];
    // The fail operation runs even when nothing passed, since live pixels may still have failed.
    const bool any = CountPasses(pass, n) != 0;
    sb->stippledFailSpan(dd, cb, span, shade, n, failComplement);
    if (!any) return;
    // Only pixels that were live and passed take the depth-pass operation when no depth stage
    // runs.
    if (!DepthStageRuns(dd)) sb->stippledDepthPassSpan(dd, cb, span, shade, n, pass);
    StippledSpanStage(dd, SPAN_DEPTH)(dd, cb, span, shade, n, pass);
}

void FailSpan(DDContext* dd, IcdColorBuffer*, IcdSpan* span, IcdShade*, int32_t n) {
    OpSpan(dd->stencilBuffer.failTable, SpanBytes(dd, span), n);
}

void PassDepthFailSpan(DDContext* dd, IcdColorBuffer*, IcdSpan* span, IcdShade*, int32_t n) {
    OpSpan(dd->stencilBuffer.depthFailTable, SpanBytes(dd, span), n);
}

void DepthPassSpan(DDContext* dd, IcdColorBuffer*, IcdSpan* span, IcdShade*, int32_t n) {
    OpSpan(dd->stencilBuffer.depthPassTable, SpanBytes(dd, span), n);
}

// Through StippleOpSpan2, the fail table goes to the pixels whose bit is clear.
void StippleFailSpan(DDContext* dd, IcdColorBuffer*, IcdSpan* span, IcdShade*, int32_t n, uint32_t* mask) {
    StippleOpSpan2(dd->stencilBuffer.failTable, SpanBytes(dd, span), n, mask);
}

void StipplePassDepthFailSpan(DDContext* dd, IcdColorBuffer*, IcdSpan* span, IcdShade*, int32_t n, uint32_t* mask) {
    StippleOpSpan2(dd->stencilBuffer.depthFailTable, SpanBytes(dd, span), n, mask);
}

// Through StippleOpSpan, the depth-pass table goes to the pixels whose bit is set.
void StippleDepthPassSpan(DDContext* dd, IcdColorBuffer*, IcdSpan* span, IcdShade*, int32_t n, uint32_t* mask) {
    StippleOpSpan(dd->stencilBuffer.depthPassTable, SpanBytes(dd, span), n, mask);
}

// ---- state entries ---------------------------------------------------------------------------------------
void __glsrv_ClearStencil(uint32_t value) {
    // The value is only stored: Clear reads it when it runs, so no dirty bit is needed.
    if (DDContext* dd = Current()) dd->stencilState.stencilClear = value;
}

// Nothing is rebuilt here; DIRTY_STENCIL makes the next validation rebuild the tables from the new
// function and reference.
void __glsrv_StencilFunc(uint32_t func, int32_t ref, uint32_t mask) {
    DDContext* dd = Current();
    if (!dd) return;
    dd->stencilState.stencilFunc = func;
    dd->stencilState.stencilRef = ref;
    dd->stencilState.stencilValueMask = mask;
    dd->dirtyFlags |= DIRTY_STENCIL;
}

void __glsrv_StencilOp(uint32_t fail, uint32_t depthFail, uint32_t depthPass) {
    DDContext* dd = Current();
    if (!dd) return;
    dd->stencilState.stencilFail = fail;
    dd->stencilState.stencilDepthFail = depthFail;
    dd->stencilState.stencilDepthPass = depthPass;
    dd->dirtyFlags |= DIRTY_STENCIL;
}

// The write mask is baked into the operation tables, so they must be rebuilt too.
void __glsrv_StencilMask(uint32_t mask) {
    DDContext* dd = Current();
    if (!dd) return;
    dd->stencilState.stencilWriteMask = mask;
    dd->dirtyFlags |= DIRTY_STENCIL;
}

// The whole block replaces the stencil state in one copy; a null block changes nothing.
void __glsrv_StencilState(const StencilState* block) {
    DDContext* dd = Current();
    if (!dd || !block) return;
    dd->stencilState = *block;
    dd->dirtyFlags |= DIRTY_STENCIL;
}
