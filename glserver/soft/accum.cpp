// The accumulation buffer: four signed 16-bit values a pixel (32767 standing for colour
// 1.0), rows bottom-up from the window's bottom row, memory from the drawable on first
// use. The five operations and the clear work on the clip box row by row; colours come in
// through the read buffer's read span and go out through the colour records' return span,
// so the normal fragment path (dither, logic operation, masks) applies. Sums wrap around
// at 16 bits.

#include <cstring>

#include "icd/gl_enums.h"
#include "buffers.h"
#include "ddcontext.h"
#include "drawable.h"
#include "entries.h"
#include "server.h"
#include "color_convert.h"
#include "soft/span.h"

namespace {

// 16-bit wrap-around without a narrowing that could be undefined.
inline int16_t Wrap16(int32_t v) { return (int16_t)(uint16_t)(uint32_t)v; }

// The element of biased window position (x, y).
inline int16_t* Element(const DDContext* dd, const IcdAccumBuffer* ab, int32_t x, int32_t y) {
    const ptrdiff_t row = (ptrdiff_t)(y - dd->windowBiasY) * ab->head.outerWidth;
    return reinterpret_cast<int16_t*>(ab->head.base) + (row + (x - dd->windowBiasX)) * 4;
}

struct Box {
    int32_t x0, y0, x1, y1;
    int32_t Width() const { return x1 - x0; }
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
};
inline Box ClipBox(const DDContext* dd) { return {dd->clipBox[0], dd->clipBox[1], dd->clipBox[2], dd->clipBox[3]}; }

// Every component of the clip box through `op(component, channel)`.
template <typename Op>
void ForEachComponent(DDContext* dd, IcdAccumBuffer* ab, Op op) {
    const Box b = ClipBox(dd);
    if (b.Empty()) return;
    for (int32_t y = b.y0; y < b.y1; ++y) {
        int16_t* e = Element(dd, ab, b.x0, y);
        for (int32_t i = 0; i < b.Width(); ++i, e += 4)
            for (int c = 0; c < 4; ++c) e[c] = op(e[c], c);
    }
}

// Load and Accumulate: the read buffer's colours times accumScale × value, stored or added.
template <bool Add>
void Gather(DDContext* dd, IcdAccumBuffer* ab, float value) {
    const Box b = ClipBox(dd);
    if (b.Empty()) return;
    const int32_t w = b.Width();
    IcdColor local[16];
    IcdColor* colors = local;
    if (w > 16) {
        colors = static_cast<IcdColor*>(__glDDMalloc(dd->ownerContext, (size_t)w * sizeof(IcdColor)));
        if (!colors) {
            __glDDSetError(dd, GL_OUT_OF_MEMORY);
            return;
        }
    }
    float f[4];
    for (int c = 0; c < 4; ++c) f[c] = ab->accumScale[c] * value;
    IcdColorBuffer* read = dd->readBuffer;
    for (int32_t y = b.y0; y < b.y1; ++y) {
        read->readSpan(dd, read, b.x0, y, colors, w);
        int16_t* e = Element(dd, ab, b.x0, y);
        for (int32_t i = 0; i < w; ++i, e += 4)
            for (int c = 0; c < 4; ++c) {
                const int32_t v = ColorTrunc(colors[i].color[c] * f[c]);
                e[c] = Add ? Wrap16((int32_t)e[c] + (int32_t)Wrap16(v)) : Wrap16(v);
            }
    }
    if (colors != local) __glDDFree(dd->ownerContext, colors);
}

// The four buffer scales of the front record (units of a colour buffer per colour 1.0).
inline void FrontScales(const DDContext* dd, float* s) {
    const IcdColorBuffer& front = dd->frontColorBuffer;
    s[0] = front.redScale;
    s[1] = front.greenScale;
    s[2] = front.blueScale;
    s[3] = front.alphaScale;
}

} // namespace

namespace accum64 {

void Pick(DDContext* dd, IcdAccumBuffer* ab) { __glDDAllocateAccumBuffer(dd, ab); }

void Resize(DDContext* dd, IcdAccumBuffer* ab, int32_t width, int32_t height) {
    __glDDResizeBuffer(dd, &ab->head, width, height);
    ab->head.outerWidth = width;
}

void Move(DDContext*, IcdAccumBuffer*, int32_t, int32_t) {}

void Load(DDContext* dd, IcdAccumBuffer* ab, float value) { Gather<false>(dd, ab, value); }

void Accumulate(DDContext* dd, IcdAccumBuffer* ab, float value) { Gather<true>(dd, ab, value); }

void Mult(DDContext* dd, IcdAccumBuffer* ab, float value) {
    if (value == 0.0f) {
        ForEachComponent(dd, ab, [](int16_t, int) { return (int16_t)0; });
        return;
    }
    ForEachComponent(dd, ab, [value](int16_t v, int) { return Wrap16(ColorTrunc((float)v * value)); });
}

void Add(DDContext* dd, IcdAccumBuffer* ab, float value) {
    float s[4];
    FrontScales(dd, s);
    int16_t d[4];
    for (int c = 0; c < 4; ++c) d[c] = Wrap16(ColorTrunc(s[c] * ab->accumScale[c] * value + 0.5f));
    ForEachComponent(dd, ab, [&d](int16_t v, int c) { return Wrap16((int32_t)v + (int32_t)d[c]); });
}

void Return(DDContext* dd, IcdAccumBuffer* ab, float value) {
    const Box b = ClipBox(dd);
    if (b.Empty()) return;
    const bool both = dd->doubleBuffered && dd->rasterState.drawBufferMode == GL_FRONT_AND_BACK;
    for (int32_t y = b.y0; y < b.y1; ++y) {
        const int16_t* row = Element(dd, ab, b.x0, y);
        if (both) {
            dd->frontBuffer->returnSpan(dd, dd->frontBuffer, b.x0, y, row, value, b.Width());
            dd->backBuffer->returnSpan(dd, dd->backBuffer, b.x0, y, row, value, b.Width());
        } else {
            dd->drawBuffer->returnSpan(dd, dd->drawBuffer, b.x0, y, row, value, b.Width());
        }
    }
}

void Clear(DDContext* dd, IcdAccumBuffer* ab) {
    if (!__glDDAllocateAccumBuffer(dd, ab)) return;
    float s[4];
    FrontScales(dd, s);
    int16_t v[4];
    for (int c = 0; c < 4; ++c) v[c] = Wrap16(ColorTrunc(ab->accumScale[c] * s[c] * dd->accumState.clear[c]));
    ForEachComponent(dd, ab, [&v](int16_t, int c) { return v[c]; });
}

} // namespace accum64

void __glDDInitAccum64(DDContext* dd, IcdAccumBuffer* ab) {
    using namespace accum64;
    ab->head.kind = ICD_BUFFER_ACCUM;
    ab->head.owner = dd;
    ab->head.elementSize = 8;
    if (!dd->colorIndexMode) {
        float s[4];
        FrontScales(dd, s);
        for (int i = 0; i < 4; ++i) {
            ab->accumScale[i] = 32767.0f / s[i];
            ab->oneOverAccumScale[i] = 1.0f / ab->accumScale[i];
        }
    }
    ab->pick = Pick;
    ab->resize = Resize;
    ab->move = Move;
    ab->clear = Clear;
    ab->accumOp = Accumulate;
    ab->loadOp = Load;
    ab->returnOp = Return;
    ab->multOp = Mult;
    ab->addOp = Add;
}

bool __glDDAllocateAccumBuffer(DDContext* dd, IcdAccumBuffer* ab) {
    return dd->hasAccumBuffer && __glDDBindDrawableMemory(dd, &ab->head, &IcdDrawable::accumMemory);
}

void __glsrv_Accum(uint32_t op, float value) {
    DDContext* dd = Current();
    IcdAccumBuffer* ab = &dd->accumBuffer;
    if (!__glDDAllocateAccumBuffer(dd, ab)) return;
    if (dd->dirtyFlags) dd->validateProc(dd);
    ABOpProc proc;
    switch (op) {
    case GL_ACCUM: proc = ab->accumOp; break;
    case GL_LOAD: proc = ab->loadOp; break;
    case GL_RETURN: proc = ab->returnOp; break;
    case GL_MULT: proc = ab->multOp; break;
    case GL_ADD: proc = ab->addOp; break;
    default:
        // The client sends only the five; anything else is no operation.
        __glDDSetError(dd, GL_INVALID_ENUM);
        return;
    }
    proc(dd, ab, value);
}

void __glsrv_ClearAccum(float red, float green, float blue, float alpha) {
    float* c = Current()->accumState.clear;
    c[0] = red;
    c[1] = green;
    c[2] = blue;
    c[3] = alpha;
}
