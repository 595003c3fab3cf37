// The alpha-test table and the alpha-test span stage.

#include "alpha_test.h"

#include <cmath>
#include <cstring>

#include "ddcontext.h"
#include "soft/span.h"

namespace {

// Pass or fail of alpha `i` against `ref` for function index 0..7 (NEVER .. ALWAYS).
inline uint8_t Compare(uint32_t func, int32_t i, int32_t ref) {
    switch (func) {
    case 0: return 0;
    case 1: return i < ref;
    case 2: return i == ref;
    case 3: return i <= ref;
    case 4: return i > ref;
    case 5: return i != ref;
    case 6: return i >= ref;
    default: return 1;
    }
}

// The running alpha in 16.16 fixed point, held between 0 and the top of the table's last
// entry: a smooth span that climbs past the maximum stays at the maximum instead of
// wrapping round to small values.
struct AlphaWalk {
    const uint8_t* table;
    int64_t a;
    int64_t da;
    int64_t top;

    AlphaWalk(const DDContext* dd, const IcdSpan* span, const IcdShade* shade) {
        table = dd->frontColorBuffer.alphaTestTable;
        top = ((int64_t)dd->frontColorBuffer.alphaMax << 16) | 0xFFFF;
        a = Hold(ColorTrunc(span->color[3] * 65536.0f + 0.5f));
        da = shade->smoothShaded ? (int64_t)ColorTrunc(std::floor(shade->dcdx[3] * 65536.0f + 0.5f)) : 0;
    }
    int64_t Hold(int64_t v) const { return v < 0 ? 0 : (v > top ? top : v); }
    bool Test() const { return table[a >> 16] != 0; }
    void Step() { a = Hold(a + da); }
};

} // namespace

void __glDDValidateAlphaTest(DDContext* dd) {
    IcdColorBuffer& front = dd->frontColorBuffer;
    const int32_t maximum = front.alphaMax;
    const int32_t ref = ColorTrunc((double)front.alphaScale * (double)dd->rasterState.alphaRef + 0.5);
    if (!front.alphaTestTable) {
        front.alphaTestTable = static_cast<uint8_t*>(__glDDMalloc(nullptr, (size_t)maximum + 1));
        if (!front.alphaTestTable) {
            // Without the table no alpha test can run: alpha-tested fragments are dropped.
            __glDDSetError(dd, GL_OUT_OF_MEMORY);
            return;
        }
        memset(front.alphaTestTable, 1, (size_t)maximum + 1); // as ALWAYS until a function fills it
    }
    const uint32_t func = dd->rasterState.alphaFunc - GL_NEVER;
    if (func > GL_ALWAYS - GL_NEVER) return; // not a compare function: the table stays
    for (int32_t i = 0; i <= maximum; ++i) front.alphaTestTable[i] = Compare(func, i, ref);
}

void __glAlphaTestSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n) {
    if (n > ICD_SPAN_MAX_PIXELS)
        return ForEachSpanPiece(dd, span, shade, n,
                                [&](IcdSpan* piece, int32_t run, int32_t) { __glAlphaTestSpan(dd, cb, piece, shade, run); });
    AlphaWalk walk(dd, span, shade);
    if (n <= 0 || !walk.table) return;
    uint32_t masks[ICD_SPAN_MASK_WORDS];
    BuildPassMasks(n, nullptr, masks, [&walk](int32_t, bool) {
        const bool pass = walk.Test();
        walk.Step();
        return pass;
    });
    PassSpanOn(dd, cb, span, shade, n, masks, SPAN_STENCIL);
}

void __glStippleAlphaTestSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n,
                              uint32_t* mask) {
    if (n > ICD_SPAN_MAX_PIXELS)
        return ForEachSpanPiece(dd, span, shade, n, [&](IcdSpan* piece, int32_t run, int32_t word) {
            __glStippleAlphaTestSpan(dd, cb, piece, shade, run, mask + word);
        });
    AlphaWalk walk(dd, span, shade);
    if (n <= 0 || !walk.table) return;
    uint32_t masks[ICD_SPAN_MASK_WORDS];
    BuildPassMasks(n, mask, masks, [&walk](int32_t, bool live) {
        const bool pass = live && walk.Test();
        walk.Step();
        return pass;
    });
    PassSpanOn(dd, cb, span, shade, n, masks, SPAN_STENCIL);
}
