// The software render procedures of the six primitive messages. Each walks the
// message's vertex groups (icd/icd_vertex.h), unpacks every vertex into one of the three
// vertex records of DDContext in window coordinates and calls the one-primitive slot:
// pointProc, lineProc or triangleProc. The pickers install them in renderPoints to
// renderFan; the primitive decoders call them with (context, group count, the first
// group's flags (not read), first group).
#pragma once

#include "icd/icd_context.h"

void __glDDRenderPoints(DDContext* dd, uint32_t groupCount, int32_t firstGroupFlags, void* firstGroup);
void __glDDRenderLines(DDContext* dd, uint32_t groupCount, int32_t firstGroupFlags, void* firstGroup);
void __glDDRenderPolylines(DDContext* dd, uint32_t groupCount, int32_t firstGroupFlags, void* firstGroup);
void __glDDRenderTriangles(DDContext* dd, uint32_t groupCount, int32_t firstGroupFlags, void* firstGroup);
void __glDDRenderTriangleStrip(DDContext* dd, uint32_t groupCount, int32_t firstGroupFlags, void* firstGroup);
void __glDDRenderTriangleFan(DDContext* dd, uint32_t groupCount, int32_t firstGroupFlags, void* firstGroup);
