// Blending: the RGBA colour stores call the context's blendProc for every fragment while
// blending is on; the picker chooses it (and the two factor procedures) from the blend
// state, so no blend state is looked at per fragment.
#pragma once

#include "icd/gl_enums.h"
#include "icd/icd_context.h"
#include "icd/icd_span.h"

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
