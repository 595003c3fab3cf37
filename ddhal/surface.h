// Surfaces and video memory: the driver places every surface itself, in board memory
// through the board-memory allocator or in the runtime's non-local heap, and keeps a
// SurfaceRecord for each.
#pragma once

#include "ddhal.h"

DWORD WINAPI CanCreateSurface(DDHAL_CANCREATESURFACEDATA* d);
DWORD WINAPI CreateSurface(DDHAL_CREATESURFACEDATA* d);
DWORD WINAPI DestroySurface(DDHAL_DESTROYSURFACEDATA* d);
DWORD WINAPI GetAvailDriverMemory(DDHAL_GETAVAILDRIVERMEMORYDATA* d);

// A zeroed surface record with `size` bytes of memory (none for 0); DD_OK, E_OUTOFMEMORY
// (no handle) or DDERR_OUTOFVIDEOMEMORY (no memory; the handle is given back).
HRESULT AllocLocalSurfaceRecord(LPDDRAWI_DIRECTDRAW_GBL dd, uint32_t* handle, SurfaceRecord** record, uint32_t size);
HRESULT AllocNonLocalSurfaceRecord(LPDDRAWI_DIRECTDRAW_GBL dd, uint32_t* handle, SurfaceRecord** record,
                                   uint32_t size);
uint32_t MipLevelCount(uint32_t width, uint32_t height);

// The allocator's handle of the block the surface's memory lies in, whichever record or flip
// buffer set holds that block now; DMM_NO_HANDLE for memory no block of the driver's holds
// (the screen, non-local memory).
uint32_t SurfaceBlock(const DDRAWI_DDRAWSURFACE_LCL* s);
// The record of a surface (from the driver's word of its global object), or nullptr.
SurfaceRecord* RecordOf(const DDRAWI_DDRAWSURFACE_GBL* surface);
inline bool HasOwnPixelFormat(const DDRAWI_DDRAWSURFACE_LCL* s) { return (s->dwFlags & DDRAWISURF_HASPIXELFORMAT) != 0; }
inline bool IsNonLocal(const DDRAWI_DDRAWSURFACE_LCL* s) { return (s->ddsCaps.dwCaps & DDSCAPS_NONLOCALVIDMEM) != 0; }
// A video-memory surface whose memory went with a display-mode change and could not be had
// again: it has no address until the application restores it, so nothing may lock, blit or
// draw it (address 0 is the screen's board offset, or no memory at all to the application).
inline bool IsLost(const DDRAWI_DDRAWSURFACE_LCL* s) {
    return s->lpGbl->fpVidMem == 0 && !(s->ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY);
}
// A rectangle that covers at least one pixel and lies wholly inside the surface: the only
// kind a blit or a lock may reach the surface through. The edges are compared with each
// other, never subtracted, so no edge value can overflow.
inline bool RectInside(const DDRAWI_DDRAWSURFACE_GBL* g, const RECTL& r) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= LONG(g->wWidth) &&
           r.bottom <= LONG(g->wHeight);
}
// The next level of a mip chain (the surface its first attachment names), or null.
inline const DDRAWI_DDRAWSURFACE_LCL* NextMipLevel(const DDRAWI_DDRAWSURFACE_LCL* s) {
    return s->lpAttachList ? s->lpAttachList->lpAttached : nullptr;
}
inline bool IsYuvFormat(const DDPIXELFORMAT& pf) {
    return (pf.dwFlags & DDPF_FOURCC) && (pf.dwFourCC == FOURCC_UYVY || pf.dwFourCC == FOURCC_YUY2);
}
// The surface's own FOURCC format, or nullptr.
inline const DDPIXELFORMAT* FourCCFormat(const DDRAWI_DDRAWSURFACE_LCL* s) {
    return HasOwnPixelFormat(s) && (s->lpGbl->ddpfSurface.dwFlags & DDPF_FOURCC) ? &s->lpGbl->ddpfSurface : nullptr;
}
