// Blend procedures, factors and the blend picker. Colours are in colour-buffer units
// (0 to each component's scale); factors run from 0 to 1. The scales and reciprocals
// are the front record's, whichever buffer is being written (both records agree).

#include "blend_procs.h"

#include <algorithm>

namespace {

inline const IcdColorBuffer* Front(const DDContext* dd) { return dd->frontBuffer; }

// The destination pixel, straight into four floats.
inline void FetchDestination(DDContext* dd, IcdColorBuffer* cb, const IcdFragment* src, float* d) {
    cb->fetch(dd, cb, src->x, src->y, d);
}

inline float SourceAlpha(const DDContext* dd, const IcdFragment* src) {
    return src->color[3] * Front(dd)->oneOverColorMax[3];
}

inline const float* Scales(const DDContext* dd) { return &Front(dd)->redScale; }

inline void ClampToScales(const DDContext* dd, float* c) {
    const float* scale = Scales(dd);
    for (int i = 0; i < 4; ++i)
        if (c[i] > scale[i]) c[i] = scale[i];
}

} // namespace

// ---- factors ---------------------------------------------------------------------------------------
void BlendZERO(DDContext*, IcdColorBuffer*, const IcdFragment*, float* f) { f[0] = f[1] = f[2] = f[3] = 0.0f; }

void BlendONE(DDContext*, IcdColorBuffer*, const IcdFragment*, float* f) { f[0] = f[1] = f[2] = f[3] = 1.0f; }

void BlendSC(DDContext* dd, IcdColorBuffer*, const IcdFragment* src, float* f) {
    const float* inv = Front(dd)->oneOverColorMax;
    for (int i = 0; i < 4; ++i) f[i] = src->color[i] * inv[i];
}

void BlendMSC(DDContext* dd, IcdColorBuffer*, const IcdFragment* src, float* f) {
    const float* inv = Front(dd)->oneOverColorMax;
    for (int i = 0; i < 4; ++i) f[i] = 1.0f - src->color[i] * inv[i];
}

void BlendSA(DDContext* dd, IcdColorBuffer*, const IcdFragment* src, float* f) {
    f[0] = f[1] = f[2] = f[3] = SourceAlpha(dd, src);
}

void BlendMSA(DDContext* dd, IcdColorBuffer*, const IcdFragment* src, float* f) {
    f[0] = f[1] = f[2] = f[3] = 1.0f - SourceAlpha(dd, src);
}

void BlendDA(DDContext* dd, IcdColorBuffer* cb, const IcdFragment* src, float* f) {
    FetchDestination(dd, cb, src, f);
    f[0] = f[1] = f[2] = f[3] = f[3] * Front(dd)->oneOverColorMax[3];
}

void BlendMDA(DDContext* dd, IcdColorBuffer* cb, const IcdFragment* src, float* f) {
    FetchDestination(dd, cb, src, f);
    f[0] = f[1] = f[2] = f[3] = 1.0f - f[3] * Front(dd)->oneOverColorMax[3];
}

void BlendDC(DDContext* dd, IcdColorBuffer* cb, const IcdFragment* src, float* f) {
    FetchDestination(dd, cb, src, f);
    const float* inv = Front(dd)->oneOverColorMax;
    for (int i = 0; i < 4; ++i) f[i] = f[i] * inv[i];
}

void BlendMDC(DDContext* dd, IcdColorBuffer* cb, const IcdFragment* src, float* f) {
    FetchDestination(dd, cb, src, f);
    const float* inv = Front(dd)->oneOverColorMax;
    for (int i = 0; i < 4; ++i) f[i] = 1.0f - f[i] * inv[i];
}

void BlendSAT(DDContext* dd, IcdColorBuffer* cb, const IcdFragment* src, float* f) {
    FetchDestination(dd, cb, src, f);
    const float as = SourceAlpha(dd, src);
    const float mad = 1.0f - f[3] * Front(dd)->oneOverColorMax[3];
    f[0] = f[1] = f[2] = std::min(as, mad);
    f[3] = 1.0f;
}

void BlendCC(DDContext* dd, IcdColorBuffer*, const IcdFragment*, float* f) {
    for (int i = 0; i < 4; ++i) f[i] = dd->rasterState.blendColor[i];
}

void BlendMCC(DDContext* dd, IcdColorBuffer*, const IcdFragment*, float* f) {
    for (int i = 0; i < 4; ++i) f[i] = 1.0f - dd->rasterState.blendColor[i];
}

void BlendCA(DDContext* dd, IcdColorBuffer*, const IcdFragment*, float* f) {
    f[0] = f[1] = f[2] = f[3] = dd->rasterState.blendColor[3];
}

void BlendMCA(DDContext* dd, IcdColorBuffer*, const IcdFragment*, float* f) {
    f[0] = f[1] = f[2] = f[3] = 1.0f - dd->rasterState.blendColor[3];
}

DDBlendFactorProc BlendFactorProc(uint32_t factor) {
    switch (factor) {
    case GL_ZERO: return BlendZERO;
    case GL_ONE: return BlendONE;
    case GL_SRC_COLOR: return BlendSC;
    case GL_ONE_MINUS_SRC_COLOR: return BlendMSC;
    case GL_SRC_ALPHA: return BlendSA;
    case GL_ONE_MINUS_SRC_ALPHA: return BlendMSA;
    case GL_DST_ALPHA: return BlendDA;
    case GL_ONE_MINUS_DST_ALPHA: return BlendMDA;
    case GL_DST_COLOR: return BlendDC;
    case GL_ONE_MINUS_DST_COLOR: return BlendMDC;
    case GL_SRC_ALPHA_SATURATE: return BlendSAT;
    case GL_CONSTANT_COLOR: return BlendCC;
    case GL_ONE_MINUS_CONSTANT_COLOR: return BlendMCC;
    case GL_CONSTANT_ALPHA: return BlendCA;
    case GL_ONE_MINUS_CONSTANT_ALPHA: return BlendMCA;
    default: return nullptr;
    }
}

// ---- blend procedures ------------------------------------------------------------------------------
IcdFragment* Nop(DDContext*, IcdColorBuffer*, const IcdFragment* src, IcdFragment*) {
    return const_cast<IcdFragment*>(src);
}

IcdFragment* Blend(DDContext* dd, IcdColorBuffer* cb, const IcdFragment* src, IcdFragment* out) {
    float fs[4], fd[4];
    dd->srcBlendFactorProc(dd, cb, src, fs);
    dd->dstBlendFactorProc(dd, cb, src, fd);
    FetchDestination(dd, cb, src, out->color);
    for (int i = 0; i < 4; ++i) out->color[i] = src->color[i] * fs[i] + out->color[i] * fd[i];
    ClampToScales(dd, out->color);
    return out;
}

namespace {
template <bool Reverse>
inline IcdFragment* Subtract(DDContext* dd, IcdColorBuffer* cb, const IcdFragment* src, IcdFragment* out) {
    float fs[4], fd[4];
    dd->srcBlendFactorProc(dd, cb, src, fs);
    dd->dstBlendFactorProc(dd, cb, src, fd);
    FetchDestination(dd, cb, src, out->color);
    for (int i = 0; i < 4; ++i) {
        const float s = src->color[i] * fs[i];
        const float d = out->color[i] * fd[i];
        const float v = Reverse ? d - s : s - d;
        out->color[i] = v < 0.0f ? 0.0f : v;
    }
    return out;
}
} // namespace

IcdFragment* BlendSubtract(DDContext* dd, IcdColorBuffer* cb, const IcdFragment* src, IcdFragment* out) {
    return Subtract<false>(dd, cb, src, out);
}

IcdFragment* BlendReverseSubtract(DDContext* dd, IcdColorBuffer* cb, const IcdFragment* src, IcdFragment* out) {
    return Subtract<true>(dd, cb, src, out);
}

IcdFragment* BlendMin(DDContext* dd, IcdColorBuffer* cb, const IcdFragment* src, IcdFragment* out) {
    FetchDestination(dd, cb, src, out->color);
    for (int i = 0; i < 4; ++i) out->color[i] = std::min(src->color[i], out->color[i]);
    return out;
}

IcdFragment* BlendMax(DDContext* dd, IcdColorBuffer* cb, const IcdFragment* src, IcdFragment* out) {
    FetchDestination(dd, cb, src, out->color);
    for (int i = 0; i < 4; ++i) out->color[i] = std::max(src->color[i], out->color[i]);
    return out;
}

IcdFragment* Blend_SA_ZERO(DDContext* dd, IcdColorBuffer*, const IcdFragment* src, IcdFragment* out) {
    const float as = SourceAlpha(dd, src);
    for (int i = 0; i < 4; ++i) out->color[i] = src->color[i] * as;
    return out;
}

IcdFragment* Blend_SA_ONE(DDContext* dd, IcdColorBuffer* cb, const IcdFragment* src, IcdFragment* out) {
    const float as = SourceAlpha(dd, src);
    FetchDestination(dd, cb, src, out->color);
    for (int i = 0; i < 4; ++i) out->color[i] = src->color[i] * as + out->color[i];
    ClampToScales(dd, out->color);
    return out;
}

IcdFragment* Blend_SA_MSA(DDContext* dd, IcdColorBuffer* cb, const IcdFragment* src, IcdFragment* out) {
    const float as = SourceAlpha(dd, src);
    const float mas = 1.0f - as;
    FetchDestination(dd, cb, src, out->color);
    for (int i = 0; i < 4; ++i) out->color[i] = src->color[i] * as + out->color[i] * mas;
    ClampToScales(dd, out->color);
    return out;
}

IcdFragment* Blend_MSA_SA(DDContext* dd, IcdColorBuffer* cb, const IcdFragment* src, IcdFragment* out) {
    const float as = SourceAlpha(dd, src);
    const float mas = 1.0f - as;
    FetchDestination(dd, cb, src, out->color);
    for (int i = 0; i < 4; ++i) out->color[i] = src->color[i] * mas + out->color[i] * as;
    ClampToScales(dd, out->color);
    return out;
}

// ---- picker ------------------------------------------------------------------------------------------
void __glDDGenericPickBlendProcs(DDContext* dd) {
    if (dd->colorIndexMode) return;
    if (!(dd->enableFlags & ENABLE_BLEND)) {
        dd->blendProc = Nop;
        return;
    }
    const RasterState& rs = dd->rasterState;
    const uint32_t equation = rs.blendEquation;
    if (equation == GL_FUNC_ADD) {
        struct FastPair {
            uint32_t src, dst;
            DDBlendProc proc;
        };
        static const FastPair kFast[] = {
            {GL_ONE, GL_ZERO, Nop},
            {GL_SRC_ALPHA, GL_ZERO, Blend_SA_ZERO},
            {GL_SRC_ALPHA, GL_ONE, Blend_SA_ONE},
            {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, Blend_SA_MSA},
            {GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, Blend_MSA_SA},
        };
        for (const FastPair& p : kFast)
            if (rs.blendSrc == p.src && rs.blendDst == p.dst) {
                dd->blendProc = p.proc;
                return;
            }
    }
    switch (equation) {
    case GL_FUNC_ADD: dd->blendProc = Blend; break;
    case GL_MIN: dd->blendProc = BlendMin; break;
    case GL_MAX: dd->blendProc = BlendMax; break;
    case GL_FUNC_SUBTRACT: dd->blendProc = BlendSubtract; break;
    case GL_FUNC_REVERSE_SUBTRACT: dd->blendProc = BlendReverseSubtract; break;
    default: break; // an unknown equation keeps the previous procedure
    }
    if (DDBlendFactorProc f = BlendFactorProc(rs.blendSrc)) dd->srcBlendFactorProc = f;
    if (DDBlendFactorProc f = BlendFactorProc(rs.blendDst)) dd->dstBlendFactorProc = f;
    // Unknown values keep the previous choice; a first choice must still be a procedure.
    if (!dd->blendProc) dd->blendProc = Nop;
    if (!dd->srcBlendFactorProc) dd->srcBlendFactorProc = BlendONE;
    if (!dd->dstBlendFactorProc) dd->dstBlendFactorProc = BlendZERO;
}
