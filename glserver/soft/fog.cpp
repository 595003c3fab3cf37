// Fog in software. The fog colour arrives in the colour buffer's 8-bit units and is
// brought to the buffer's own units (5 or 6 bits at 16 bits per pixel) by the context's
// vertex colour scale; alpha is never fogged.

#include "soft/fog.h"

#include <cmath>

#include "entries.h"
#include "icd/gl_enums.h"
#include "server.h"

float __glDDFogFactor(const DDContext* dd, float distance) {
    const FogState& fog = dd->fogState;
    const float z = std::fabs(distance);
    switch (fog.mode) {
    case GL_EXP: return __glDDFogPower(fog.density * z);
    case GL_EXP2: {
        const float dz = fog.density * z;
        return __glDDFogPower(dz * dz);
    }
    default: // LINEAR
        return fog.end == fog.start ? 0.0f : (fog.end - z) / (fog.end - fog.start);
    }
}

float __glDDFogVertex(DDContext* dd, IcdVertex* v) { return __glDDFogFactor(dd, v->fog); }

void __glDDFogFragmentFast(DDContext* dd, IcdFragment* fragment, float f) {
    if (f < 0.0f) f = 0.0f;
    if (f > 1.0f) f = 1.0f;
    const float keep = 1.0f - f;
    if (dd->colorIndexMode) {
        fragment->color[0] += dd->fogState.index * keep;
        return;
    }
    for (int k = 0; k < 3; ++k)
        fragment->color[k] = fragment->color[k] * f + dd->fogState.color[k] * dd->vertexColorScale[k] * keep;
}

void __glDDFogFragmentSlow(DDContext* dd, IcdFragment* fragment, float distance) {
    __glDDFogFragmentFast(dd, fragment, __glDDFogFactor(dd, distance));
}

void __glsrv_Fog(const FogState* block) {
    DDContext* dd = DDOf(__gl);
    dd->fogState = *block;
    dd->dirtyFlags |= DIRTY_FOG;
}
