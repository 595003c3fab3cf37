// Blending: the RGBA colour stores call the context's blendProc for every fragment while
// blending is on; the picker chooses it (and the two factor procedures) from the blend
// state, so no blend state is looked at per fragment.
#pragma once

#include "icd/icd_context.h"
#include "icd/icd_span.h"

#ifndef GL_ZERO
#define GL_ZERO 0x0000u
#endif
#ifndef GL_ONE
#define GL_ONE 0x0001u
#endif
#ifndef GL_SRC_COLOR
#define GL_SRC_COLOR 0x300u
#endif
#ifndef GL_ONE_MINUS_SRC_COLOR
#define GL_ONE_MINUS_SRC_COLOR 0x301u
#endif
#ifndef GL_SRC_ALPHA
#define GL_SRC_ALPHA 0x302u
#endif
#ifndef GL_ONE_MINUS_SRC_ALPHA
#define GL_ONE_MINUS_SRC_ALPHA 0x303u
#endif
#ifndef GL_DST_ALPHA
#define GL_DST_ALPHA 0x304u
#endif
#ifndef GL_ONE_MINUS_DST_ALPHA
#define GL_ONE_MINUS_DST_ALPHA 0x305u
#endif
#ifndef GL_DST_COLOR
#define GL_DST_COLOR 0x306u
#endif
#ifndef GL_ONE_MINUS_DST_COLOR
#define GL_ONE_MINUS_DST_COLOR 0x307u
#endif
#ifndef GL_SRC_ALPHA_SATURATE
#define GL_SRC_ALPHA_SATURATE 0x308u
#endif
#ifndef GL_CONSTANT_COLOR
#define GL_CONSTANT_COLOR 0x8001u
#endif
#ifndef GL_ONE_MINUS_CONSTANT_COLOR
#define GL_ONE_MINUS_CONSTANT_COLOR 0x8002u
#endif
#ifndef GL_CONSTANT_ALPHA
#define GL_CONSTANT_ALPHA 0x8003u
#endif
#ifndef GL_ONE_MINUS_CONSTANT_ALPHA
#define GL_ONE_MINUS_CONSTANT_ALPHA 0x8004u
#endif
#ifndef GL_FUNC_ADD
#define GL_FUNC_ADD 0x8006u
#endif
#ifndef GL_MIN
#define GL_MIN 0x8007u
#endif
#ifndef GL_MAX
#define GL_MAX 0x8008u
#endif
#ifndef GL_FUNC_SUBTRACT
#define GL_FUNC_SUBTRACT 0x800Au
#endif
#ifndef GL_FUNC_REVERSE_SUBTRACT
#define GL_FUNC_REVERSE_SUBTRACT 0x800Bu
#endif

// The blend picker (the blend slot of pickProcs).
void __glDDGenericPickBlendProcs(DDContext* dd);

// Blend procedures.
IcdFragment* Nop(DDContext* dd, IcdColorBuffer* cb, const IcdFragment* src, IcdFragment* out);
IcdFragment* Blend(DDContext* dd, IcdColorBuffer* cb, const IcdFragment* src, IcdFragment* out);
// FUNC_SUBTRACT (S·Fs − D·Fd) and FUNC_REVERSE_SUBTRACT (D·Fd − S·Fs), negatives to 0.
IcdFragment* BlendSubtract(DDContext* dd, IcdColorBuffer* cb, const IcdFragment* src, IcdFragment* out);
IcdFragment* BlendReverseSubtract(DDContext* dd, IcdColorBuffer* cb, const IcdFragment* src, IcdFragment* out);
IcdFragment* BlendMin(DDContext* dd, IcdColorBuffer* cb, const IcdFragment* src, IcdFragment* out);
IcdFragment* BlendMax(DDContext* dd, IcdColorBuffer* cb, const IcdFragment* src, IcdFragment* out);
IcdFragment* Blend_SA_ZERO(DDContext* dd, IcdColorBuffer* cb, const IcdFragment* src, IcdFragment* out);
IcdFragment* Blend_SA_ONE(DDContext* dd, IcdColorBuffer* cb, const IcdFragment* src, IcdFragment* out);
IcdFragment* Blend_SA_MSA(DDContext* dd, IcdColorBuffer* cb, const IcdFragment* src, IcdFragment* out);
IcdFragment* Blend_MSA_SA(DDContext* dd, IcdColorBuffer* cb, const IcdFragment* src, IcdFragment* out);

// Factor procedures (the same one serves as source and destination factor).
#define BLEND_FACTORS(X) \
    X(ZERO) X(ONE) X(SC) X(MSC) X(SA) X(MSA) X(DA) X(MDA) X(DC) X(MDC) X(SAT) X(CC) X(MCC) X(CA) X(MCA)
#define BLEND_DECLARE_FACTOR(F) void Blend##F(DDContext* dd, IcdColorBuffer* cb, const IcdFragment* src, float* f);
BLEND_FACTORS(BLEND_DECLARE_FACTOR)
#undef BLEND_DECLARE_FACTOR

// The factor procedure of a factor enum; null for a value outside the table.
DDBlendFactorProc BlendFactorProc(uint32_t factor);
