// The emitters the back end's pickers install in the render slots when the chip can draw
// the primitive: the direct-register form (Hw...) and the display-list form (HwDLP...).
// Each takes the render slot's arguments (context, group count, first group's flags,
// first group). The triangle families: flat and Gouraud (dlptri.cpp, hwtri.cpp), fogged
// Gouraud (dlpfog.cpp, hwfog.cpp), textured and fogged textured (dlptex.cpp, hwtex.cpp),
// the two-pass trilinear wrappers of the textured members (trilinear.cpp), and the point,
// line and polyline emitters (dlppoint.cpp, dlpline.cpp, hwline.cpp).
#pragma once

#include "icd/icd_context.h"

struct IcdDrawable;

#define HW_POINT_EMITTERS(X) X(HwRenderPoints) X(HwRenderZPoints) X(HwDLPRenderPoints) X(HwDLPRenderZPoints)
#define HW_LINE_EMITTERS(X) X(HwRenderLines) X(HwRenderZLines) X(HwDLPRenderLines) X(HwDLPRenderZLines)
#define HW_POLYLINE_EMITTERS(X)                                                                              \
    X(HwRenderPolyline) X(HwRenderZPolyline) X(HwDLPRenderPolyline) X(HwDLPRenderPolylineAA)                 \
    X(HwDLPRenderZPolyline)
// Triangle families, by the picker's table: each has Triangles, Strip and Fan members in
// both forms.
#define HW_TRIANGLE_FAMILIES(X)                                                                              \
    X(FogTextured) X(FogZTextured) X(FillTextured) X(FillZTextured) X(FogGouraud) X(FogZGouraud) X(FillFlat) \
    X(FillZFlat) X(FillGouraud) X(FillZGouraud)
#define HW_DECLARE_EMITTER(name) void name(DDContext* dd, uint32_t groupCount, int32_t firstGroupFlags, void* firstGroup);
#define HW_DECLARE_TRIANGLE_FAMILY(F)                                                                        \
    HW_DECLARE_EMITTER(Hw##F##Triangles) HW_DECLARE_EMITTER(Hw##F##Strip) HW_DECLARE_EMITTER(Hw##F##Fan)     \
    HW_DECLARE_EMITTER(HwDLP##F##Triangles) HW_DECLARE_EMITTER(HwDLP##F##Strip) HW_DECLARE_EMITTER(HwDLP##F##Fan)
HW_POINT_EMITTERS(HW_DECLARE_EMITTER)
HW_LINE_EMITTERS(HW_DECLARE_EMITTER)
HW_POLYLINE_EMITTERS(HW_DECLARE_EMITTER)
HW_TRIANGLE_FAMILIES(HW_DECLARE_TRIANGLE_FAMILY)
// The two-pass trilinear wrappers (trilinear.cpp): the textured members drawn twice.
HW_DECLARE_TRIANGLE_FAMILY(FillLinear)
HW_DECLARE_TRIANGLE_FAMILY(FillZLinear)
#undef HW_DECLARE_TRIANGLE_FAMILY
#undef HW_DECLARE_EMITTER

// The passes of the trilinear wrappers, per form: pass 1 saves the three mode words and
// changes them (and zeroes the fog colour), pass 2 changes them for the second level,
// undo puts the saved words back. Pass 2 and undo give 0.
void HwDLPTrilinearPass1(DDContext* dd);
uint32_t HwDLPTrilinearPass2(DDContext* dd);
uint32_t HwDLPUndoTrilinear(DDContext* dd);
void HwTrilinearPass1(DDContext* dd);
uint32_t HwTrilinearPass2(DDContext* dd);
uint32_t HwUndoTrilinear(DDContext* dd);

// The fogged line in the line procedure's form (context, the two software line vertices).
// The line picker does not install it: its hardware test keeps fogged lines in software.
void HwFogRenderLine(DDContext* dd, IcdVertex* v0, IcdVertex* v1);
void HwDLPFogRenderLine(DDContext* dd, IcdVertex* v0, IcdVertex* v1);

// One textured line from two software vertices, the shape of the `lineProc` slot. The
// line picker never installs them (it keeps textured lines in software); the display-list
// member draws a narrow triangle, the direct one the line command.
void HwDLPRenderTexturedLine(DDContext* dd, IcdVertex* u, IcdVertex* v);
void HwRenderTexturedLine(DDContext* dd, IcdVertex* u, IcdVertex* v);

// The screen pixel at screen position (x, y), as the processor reads it once the engine
// has finished (the point and line emitters' companion), masked to the pixel's width.
uint32_t HwReadPixel(IcdDrawable* drawable, int32_t x, int32_t y);
