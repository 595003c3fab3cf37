// Fog in software: the fog factor of a vertex and the blend of a fragment with the fog
// colour, from an interpolated factor or from the fragment's eye distance. The fog picker
// installs them in the context's fog slots; a factor of 1 keeps the fragment's colour, 0
// replaces it with the fog colour.
#pragma once

#include <cmath>

#include "icd/icd_context.h"
#include "icd/icd_span.h"

// The factor of a vertex's eye distance (its fog field), not clamped.
float __glDDFogVertex(DDContext* dd, IcdVertex* v);
// Blends with a given factor, clamped to [0, 1].
void __glDDFogFragmentFast(DDContext* dd, IcdFragment* fragment, float factor);
// Blends with the factor of an eye distance.
void __glDDFogFragmentSlow(DDContext* dd, IcdFragment* fragment, float distance);
// The unclamped factor of an eye distance under the context's fog mode.
float __glDDFogFactor(const DDContext* dd, float distance);
// The exponential modes' factor of an exponent x (density × distance, or its square):
// e^−x, e as a single-precision value, the power taken in double precision.
inline float __glDDFogPower(float x) { return (float)std::pow(2.7182817459106445, -(double)x); }
