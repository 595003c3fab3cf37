// The per-line interpolation record of the software line walks: one major step is one
// pixel along the line's major axis. The line procedures keep it in their walk records;
// the line level of detail (soft/texture.h) reads the segment's vertices from it.
#pragma once

#include "icd/icd_context.h"

struct LineOptions {
    float dColor[4]; // colour change per major step: red (or index), green, blue, alpha
    float dz;        // depth change per major step
    float dFog;      // fog change per major step
    float dstq[3];   // change of s·w, t·w, q·w per major step
    float color[4];  // current colour
    float z;         // current depth, depth-buffer units
    float fog;       // current fog value
    float stq[3];    // current s·w, t·w, q·w
    float coverage;  // of the current pixel, 0 to 1; 1.0 for aliased lines
    float fogStart;  // fog value at v0
    IcdVertex* v0;   // first vertex of the segment
    IcdVertex* v1;   // second vertex
};
