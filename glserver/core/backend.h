// What the software side calls of the hardware back end. Each answers 1 when it did
// the work and 0 when the caller must fall back to software.
#pragma once

#include "icd/icd_context.h"

struct IcdDrawable;
struct IcdWindow;

// The flush software procedures call before the processor touches board memory.
void HwFlushPipeline(IcdDrawable* drawable);

// The engine-busy rule: before the processor touches board memory for a drawable,
// wait for the chip when it may still be drawing there.
void EngineBusyFlush(IcdDrawable* drawable);

// The screen pixel at screen position (x, y), as the processor reads it past the engine.
uint32_t HwReadPixel(IcdDrawable* drawable, int32_t x, int32_t y);

uint32_t HwSwapBuffers(IcdWindow* window, IcdDrawable* drawable);
uint32_t HwClearFrontBuffer(DDContext* dd, IcdDrawable* drawable, int32_t width, int32_t height, const float* color);
uint32_t HwClearBackBuffer(DDContext* dd, IcdDrawable* drawable, int32_t width, int32_t height, const float* color);
uint32_t HwClearDepthBuffer(DDContext* dd, IcdDrawable* drawable, int32_t width, int32_t height, uint32_t value);

// ---- what validation calls of the back end -------------------------------------------------
// Chip state words and clip registers from the current state; 0.
uint32_t HwPickTimeSetup(DDContext* dd);
// The current texture's level-0 image fits the chip (at most 512 × 512): 1, else 0.
uint32_t HwIsTextureSupported(DDContext* dd);
// 1 when the texture cache holds the current texture (textureBlock then points at it).
uint32_t HwCheckTextureCache(DDContext* dd, IcdDrawable* drawable);
// Board memory for the current texture: its linear address, or 0.
uintptr_t HwGetTextureBuffer(DDContext* dd, IcdDrawable* drawable);
// Lays the texture out in its block (convert = 1 for a new block) and loads its registers.
void HwLoadTexture(DDContext* dd, IcdDrawable* drawable, uint32_t convert);
// flushProc and finishProc of a display-list drawable in sync mode 1: drains the ring; 1.
uint32_t HwDLPFlush(DDContext* dd);

// The emitters the pickers install in the render slots when the chip can draw the
// primitive: the direct-register form and the display-list form (HwDLP...).
#define HW_POINT_EMITTERS(X) X(HwRenderPoints) X(HwRenderZPoints) X(HwDLPRenderPoints) X(HwDLPRenderZPoints)
#define HW_LINE_EMITTERS(X) X(HwRenderLines) X(HwRenderZLines) X(HwDLPRenderLines) X(HwDLPRenderZLines)
#define HW_POLYLINE_EMITTERS(X)                                                                              \
    X(HwRenderPolyline) X(HwRenderZPolyline) X(HwDLPRenderPolyline) X(HwDLPRenderPolylineAA)                 \
    X(HwDLPRenderZPolyline)
// Triangle families, by the picker's table: each has Triangles, Strip and Fan members.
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
