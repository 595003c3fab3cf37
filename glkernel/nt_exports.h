// The exports of the library, as the display driver binds them.
#pragma once

#include "drv/nt_icd.h"
#include "win32/gdi.h"

WINEXPORT BOOL WINAPI IcdCheckVersion(uint32_t, uint32_t);
// Answers the number of formats for the device's bitmap format, or 0 when the device refuses; the
// descriptor is filled only for an index from 1 to that count.
WINEXPORT int32_t WINAPI IcdDescribePixelFormat(NtDeviceRecord* device, int32_t index, uint32_t size,
                                                PIXELFORMATDESCRIPTOR* descriptor);
WINEXPORT uint32_t WINAPI IcdEscape(SURFOBJ* surface, uint32_t escape, uint32_t inSize, const void* in,
                                    uint32_t outSize, void* out);
WINEXPORT uint32_t WINAPI IcdFreeAllBuffers(NtDeviceRecord* device);
WINEXPORT void WINAPI IcdSetMode(const NtModeRecord* record);
// Binds a window object to a new drawable; FALSE when the device refuses or any step fails.
WINEXPORT BOOL WINAPI IcdSetPixelFormat(SURFOBJ* surface, int32_t index, HWND window);
// Swaps only double-buffered drawables; FALSE when a chip wait runs out.
WINEXPORT BOOL WINAPI IcdSwapBuffers(SURFOBJ* surface, WNDOBJ* wo);
