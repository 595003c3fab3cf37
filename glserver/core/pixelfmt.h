// The pixel-format tables, indexed from 1, and the table the last description chose.
#pragma once

#include "win32/gdi.h"

extern PIXELFORMATDESCRIPTOR __glPFD8[4];
extern PIXELFORMATDESCRIPTOR __glPFD16[2];
extern PIXELFORMATDESCRIPTOR __glPFD32[2];
extern const PIXELFORMATDESCRIPTOR* __glPFDTable;
extern int32_t __glNumPFD;
extern uint32_t gflEnablePixelFormat; // bit 0: pixel formats are offered

void __glDrvSetPFDTable(const PIXELFORMATDESCRIPTOR* table, int32_t count);
