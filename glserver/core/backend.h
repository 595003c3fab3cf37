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

uint32_t HwSwapBuffers(IcdWindow* window, IcdDrawable* drawable);
uint32_t HwClearFrontBuffer(DDContext* dd, IcdDrawable* drawable, int32_t width, int32_t height, const float* color);
uint32_t HwClearBackBuffer(DDContext* dd, IcdDrawable* drawable, int32_t width, int32_t height, const float* color);
uint32_t HwClearDepthBuffer(DDContext* dd, IcdDrawable* drawable, int32_t width, int32_t height, uint32_t value);
