// The colour store spans (flat, smooth, textured and fogged, each with its stippled
// twin) and the colour buffers' read and return spans. A store span makes one fragment
// per pixel and hands it to the target buffer's `store`, stepping x and the colour (and
// texture coordinates and fog) incrementally.

#include <cstring>

#include "color_convert.h"
#include "icd/gl_enums.h"
#include "soft/span.h"

namespace {

inline void StartFragment(IcdFragment* frag, const IcdSpan* span) {
    frag->x = span->x;
    frag->y = span->y;
    frag->z = 0; // the depth stage has tested the whole span already
    memcpy(frag->color, span->color, sizeof frag->color);
}

// A colour-index span carries the index alone.
inline void StartIndexFragment(IcdFragment* frag, const IcdSpan* span) {
    frag->x = span->x;
    frag->y = span->y;
    frag->z = 0;
    frag->color[0] = span->color[0];
    frag->color[1] = frag->color[2] = frag->color[3] = frag->color[4] = 0.0f;
}

// Flat and smooth store spans: `Components` colour words step by dcdx (0 for flat).
template <int Components>
void StoreSpan(DDContext* dd, IcdColorBuffer* cb, const IcdSpan* span, const IcdShade* shade, int32_t n) {
    const CBStoreProc store = cb->store;
    IcdFragment frag;
    if (Components == 1)
        StartIndexFragment(&frag, span);
    else
        StartFragment(&frag, span);
    for (int32_t i = 0; i < n; ++i) {
        store(dd, cb, &frag);
        ++frag.x;
        for (int c = 0; c < Components; ++c) frag.color[c] += shade->dcdx[c];
    }
}

template <int Components, bool Index>
void StoreStippledSpan(DDContext* dd, IcdColorBuffer* cb, const IcdSpan* span, const IcdShade* shade, int32_t n,
                       const uint32_t* mask) {
    const CBStoreProc store = cb->store;
    IcdFragment frag;
    if (Index)
        StartIndexFragment(&frag, span);
    else
        StartFragment(&frag, span);
    for (int32_t base = 0; base < n; base += 32) {
        const uint32_t bits = *mask++;
        const int32_t run = n - base < 32 ? n - base : 32;
        for (int32_t i = 0; i < run; ++i) {
            if (bits & SpanMaskBit(i)) store(dd, cb, &frag);
            ++frag.x;
            for (int c = 0; c < Components; ++c) frag.color[c] += shade->dcdx[c];
        }
    }
}

// Whether a pixel's alpha passes the alpha test: the table of the front record, indexed
// by the alpha in 16.16 rounded down to a whole value and held inside the table.
inline bool AlphaPasses(const IcdColorBuffer& front, float alpha) {
    int32_t index = ColorTrunc(alpha * 65536.0f + 0.5f) >> 16;
    index = ColorClamp(index, front.alphaMax);
    return front.alphaTestTable[index] != 0;
}

// The slow span's walk along a span: each pixel's colour and texture coordinates, stepped
// by the span's additions one pixel after another, and its fragment textured.
struct SlowWalk {
    bool smooth, textured, fogged;
    float color[4], dc[4];
    float s, t, q, fog;
    IcdFragment frag;

    SlowWalk(const DDContext* dd, const IcdSpan* span, const IcdShade* shade, bool stippled) {
        if (stippled) {
            smooth = dd->shadeModel == GL_SMOOTH;
            textured = dd->texturing != 0;
            fogged = (dd->enableFlags & ENABLE_FOG) != 0;
        } else {
            smooth = shade->smoothShaded != 0;
            textured = shade->textured != 0;
            fogged = shade->fogged != 0;
        }
        const bool rgba = dd->rgbaMode != 0;
        for (int c = 0; c < 4; ++c) {
            color[c] = c == 0 || rgba ? span->color[c] : 0.0f;
            dc[c] = c == 0 || rgba ? shade->dcdx[c] : 0.0f;
        }
        s = span->s;
        t = span->t;
        q = span->q;
        fog = span->fog;
        frag.x = span->x;
        frag.y = span->y;
        frag.z = 0;
        frag.color[4] = span->color[4];
    }
    // The pixel's fragment, with its texture applied (not its fog).
    IcdFragment& Textured(DDContext* dd, IcdShade* shade) {
        memcpy(frag.color, color, sizeof color);
        if (textured) {
            const float rho = dd->polygonRhoProc(dd, shade, s, t, q);
            // q of either sign of zero textures at (0, 0).
            const float ss = q == 0.0f ? 0.0f : s / q, tt = q == 0.0f ? 0.0f : t / q;
            dd->textureFragmentProc(dd, &frag, ss, tt, rho);
        }
        return frag;
    }
    void Step(const IcdShade* shade) {
        if (textured) {
            s += shade->dstqdx[0];
            t += shade->dstqdx[1];
            q += shade->dstqdx[2];
        }
        if (fogged) fog += shade->dfogdx;
        ++frag.x;
        if (smooth)
            for (int c = 0; c < 4; ++c) color[c] += dc[c];
    }
};

// The slow spans: per-pixel texturing and fog, optionally the alpha test after them.
template <bool Stippled, bool AlphaTest>
void SlowSpan(DDContext* dd, IcdColorBuffer* cb, const IcdSpan* span, IcdShade* shade, int32_t n,
              const uint32_t* mask) {
    const IcdColorBuffer& front = dd->frontColorBuffer;
    // Without the table no alpha test can run: such pixels are not stored.
    if (AlphaTest && !front.alphaTestTable) return;
    const CBStoreProc store = cb->store;
    SlowWalk walk(dd, span, shade, Stippled);
    for (int32_t i = 0; i < n; ++i, walk.Step(shade)) {
        if (Stippled && !SpanMaskHas(mask, i)) continue;
        IcdFragment& frag = walk.Textured(dd, shade);
        if (walk.fogged) dd->fogFragmentProc(dd, &frag, walk.fog);
        if (!AlphaTest || AlphaPasses(front, frag.color[3])) store(dd, cb, &frag);
    }
}

// The alpha test of textured pixels, as a stage before the stencil and depth tests: each
// live pixel's alpha after texturing (fog leaves alpha as it is), tested as the slow
// texture-alpha span tests it, so a pixel that fails changes no stencil or depth value.
void TextureAlphaTest(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n,
                      const uint32_t* mask) {
    const IcdColorBuffer& front = dd->frontColorBuffer;
    if (n <= 0 || !front.alphaTestTable) return;
    SlowWalk walk(dd, span, shade, mask != nullptr);
    uint32_t masks[ICD_SPAN_MASK_WORDS];
    BuildPassMasks(n, mask, masks, [&](int32_t, bool live) {
        const bool pass = live && AlphaPasses(front, walk.Textured(dd, shade).color[3]);
        walk.Step(shade);
        return pass;
    });
    PassSpanOn(dd, cb, span, shade, n, masks, SPAN_STENCIL);
}

} // namespace

void __glFlatRGBSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n) {
    StoreSpan<0>(dd, cb, span, shade, n);
}
void __glStippleFlatRGBSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n,
                            uint32_t* mask) {
    StoreStippledSpan<0, false>(dd, cb, span, shade, n, mask);
}
void __glShadeRGBSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n) {
    StoreSpan<4>(dd, cb, span, shade, n);
}
void __glStippleShadeRGBSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n,
                             uint32_t* mask) {
    StoreStippledSpan<4, false>(dd, cb, span, shade, n, mask);
}

void __glFlatCISpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade*, int32_t n) {
    const CBStoreProc store = cb->store;
    IcdFragment frag;
    StartIndexFragment(&frag, span);
    for (int32_t i = 0; i < n; ++i, ++frag.x) store(dd, cb, &frag);
}
void __glStippleFlatCISpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n,
                           uint32_t* mask) {
    StoreStippledSpan<0, true>(dd, cb, span, shade, n, mask);
}
void __glShadeCISpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n) {
    StoreSpan<1>(dd, cb, span, shade, n);
}
void __glStippleShadeCISpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n,
                            uint32_t* mask) {
    StoreStippledSpan<1, true>(dd, cb, span, shade, n, mask);
}

void __glSlowSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n) {
    SlowSpan<false, false>(dd, cb, span, shade, n, nullptr);
}
void __glStippleSlowSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n,
                         uint32_t* mask) {
    SlowSpan<true, false>(dd, cb, span, shade, n, mask);
}
void __glSlowTextureAlphaSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n) {
    SlowSpan<false, true>(dd, cb, span, shade, n, nullptr);
}
void __glStippleSlowTextureAlphaSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade,
                                     int32_t n, uint32_t* mask) {
    SlowSpan<true, true>(dd, cb, span, shade, n, mask);
}

void __glTextureAlphaTestSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n) {
    if (n > ICD_SPAN_MAX_PIXELS)
        return ForEachSpanPiece(dd, span, shade, n, [&](IcdSpan* piece, int32_t run, int32_t) {
            __glTextureAlphaTestSpan(dd, cb, piece, shade, run);
        });
    TextureAlphaTest(dd, cb, span, shade, n, nullptr);
}
void __glStippleTextureAlphaTestSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade,
                                     int32_t n, uint32_t* mask) {
    if (n > ICD_SPAN_MAX_PIXELS)
        return ForEachSpanPiece(dd, span, shade, n, [&](IcdSpan* piece, int32_t run, int32_t word) {
            __glStippleTextureAlphaTestSpan(dd, cb, piece, shade, run, mask + word);
        });
    TextureAlphaTest(dd, cb, span, shade, n, mask);
}

void __glReadSpan(DDContext* dd, IcdColorBuffer* cb, int32_t x, int32_t y, IcdColor* colors, int32_t count) {
    for (int32_t i = 0; i < count; ++i) cb->readColor(dd, cb, x + i, y, colors[i].color);
}

void __glReturnSpan(DDContext* dd, IcdColorBuffer* cb, int32_t x, int32_t y, const int16_t* accum, float scale,
                    int32_t count) {
    float factor[4];
    for (int c = 0; c < 4; ++c) factor[c] = dd->accumBuffer.oneOverAccumScale[c] * scale;
    const CBStoreProc store = cb->store;
    IcdFragment frag;
    frag.y = y;
    frag.z = 0;
    IcdColor color;
    color.color[4] = 0.0f;
    for (int32_t i = 0; i < count; ++i, accum += 4) {
        for (int c = 0; c < 4; ++c) color.color[c] = (float)accum[c] * factor[c];
        __glDDClampRGBColor(dd, &color, &color);
        memcpy(frag.color, color.color, sizeof frag.color);
        frag.x = x + i;
        store(dd, cb, &frag);
    }
}

void __glDDClampRGBColor(DDContext* dd, IcdColor* out, const IcdColor* in) {
    const IcdColorBuffer& front = dd->frontColorBuffer;
    const float limit[4] = {front.redScale, front.greenScale, front.blueScale, front.alphaScale};
    for (int c = 0; c < 4; ++c) {
        const float v = in->color[c];
        int32_t bits;
        memcpy(&bits, &v, sizeof bits);
        // The sign of the bit pattern decides: both zeros and every negative give 0.
        out->color[c] = bits <= 0 ? 0.0f : (v < limit[c] ? v : limit[c]);
    }
}
