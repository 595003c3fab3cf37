// The Windows 95 DirectDraw driver interface (fifth version) between the DirectDraw runtime
// and a display driver's 32-bit half: the driver description (DDHALINFO) with its video
// memory and capabilities, the callback tables and the request record of every callback,
// the GetDriverInfo protocol, the runtime's surface and palette objects, and the runtime
// services a driver calls (DDHAL32_VidMemAlloc, DDHAL32_VidMemFree).
//
// Records keep their original layouts on the i386 build (asserted there); on x86-64 only
// their address fields grow. The runtime's objects are declared as far as a driver reads
// or writes them; the rest of each object is the runtime's own.
#pragma once

#include "ddraw/ddraw.h"
#include "win32/gdi.h"

typedef ULONG_PTR FLATPTR;

struct DDRAWI_DIRECTDRAW_GBL;
struct DDRAWI_DDRAWSURFACE_LCL;
struct DDRAWI_DDRAWSURFACE_INT;
struct DDRAWI_DDRAWPALETTE_INT;
typedef DDRAWI_DIRECTDRAW_GBL* LPDDRAWI_DIRECTDRAW_GBL;
typedef DDRAWI_DDRAWSURFACE_LCL* LPDDRAWI_DDRAWSURFACE_LCL;
typedef DDRAWI_DDRAWSURFACE_INT* LPDDRAWI_DDRAWSURFACE_INT;

// What a callback returns: whether the driver did the work (its outcome is in the
// request's ddRVal) or leaves it to the runtime.
#define DDHAL_DRIVER_NOTHANDLED 0
#define DDHAL_DRIVER_HANDLED 1

// ---- video memory --------------------------------------------------------------------------
#define VIDMEM_ISLINEAR 0x00000001
#define VIDMEM_ISHEAP 0x00000004
#define VIDMEM_ISNONLOCAL 0x00000008

struct VMEMHEAP; // the runtime's allocator of one heap

// One heap of video memory: linear from fpStart to fpEnd (inclusive).
struct VIDMEM {
    DWORD dwFlags;
    FLATPTR fpStart;
    FLATPTR fpEnd;
    DDSCAPS ddsCaps;    // surfaces that may not live here
    DDSCAPS ddsCapsAlt; // the same when the heap is a second choice
    VMEMHEAP* lpHeap;
};
typedef VIDMEM* LPVIDMEM;
LAYOUT_ASSERT_I386(sizeof(VIDMEM) == 24, "VIDMEM is 24 bytes");

struct VIDMEMINFO {
    FLATPTR fpPrimary;
    DWORD dwFlags;
    DWORD dwDisplayWidth;
    DWORD dwDisplayHeight;
    LONG lDisplayPitch;
    DDPIXELFORMAT ddpfDisplay;
    DWORD dwOffscreenAlign;
    DWORD dwOverlayAlign;
    DWORD dwTextureAlign;
    DWORD dwZBufferAlign;
    DWORD dwAlphaAlign;
    DWORD dwNumHeaps;
    LPVIDMEM pvmList;
};
LAYOUT_ASSERT_I386(sizeof(VIDMEMINFO) == 80, "VIDMEMINFO is 80 bytes");

// ---- capabilities ---------------------------------------------------------------------------
struct DDCORECAPS {
    DWORD dwSize;
    DWORD dwCaps;
    DWORD dwCaps2;
    DWORD dwCKeyCaps;
    DWORD dwFXCaps;
    DWORD dwFXAlphaCaps;
    DWORD dwPalCaps;
    DWORD dwSVCaps;
    DWORD dwAlphaBltConstBitDepths;
    DWORD dwAlphaBltPixelBitDepths;
    DWORD dwAlphaBltSurfaceBitDepths;
    DWORD dwAlphaOverlayConstBitDepths;
    DWORD dwAlphaOverlayPixelBitDepths;
    DWORD dwAlphaOverlaySurfaceBitDepths;
    DWORD dwZBufferBitDepths;
    DWORD dwVidMemTotal;
    DWORD dwVidMemFree;
    DWORD dwMaxVisibleOverlays;
    DWORD dwCurrVisibleOverlays;
    DWORD dwNumFourCCCodes;
    DWORD dwAlignBoundarySrc;
    DWORD dwAlignSizeSrc;
    DWORD dwAlignBoundaryDest;
    DWORD dwAlignSizeDest;
    DWORD dwAlignStrideAlign;
    DWORD dwRops[DD_ROP_SPACE];
    DDSCAPS ddsCaps;
    DWORD dwMinOverlayStretch;
    DWORD dwMaxOverlayStretch;
    DWORD dwMinLiveVideoStretch;
    DWORD dwMaxLiveVideoStretch;
    DWORD dwMinHwCodecStretch;
    DWORD dwMaxHwCodecStretch;
    DWORD dwReserved1;
    DWORD dwReserved2;
    DWORD dwReserved3;
    DWORD dwSVBCaps; // system-to-video blits
    DWORD dwSVBCKeyCaps;
    DWORD dwSVBFXCaps;
    DWORD dwSVBRops[DD_ROP_SPACE];
    DWORD dwVSBCaps; // video-to-system blits
    DWORD dwVSBCKeyCaps;
    DWORD dwVSBFXCaps;
    DWORD dwVSBRops[DD_ROP_SPACE];
    DWORD dwSSBCaps; // system-to-system blits
    DWORD dwSSBCKeyCaps;
    DWORD dwSSBFXCaps;
    DWORD dwSSBRops[DD_ROP_SPACE];
    DWORD dwMaxVideoPorts;
    DWORD dwCurrVideoPorts;
    DWORD dwSVBCaps2;
};
static_assert(sizeof(DDCORECAPS) == 316, "DDCORECAPS is 316 bytes");

// ---- surface objects -------------------------------------------------------------------------
// The memory side of a surface, shared by every interface on it.
struct DDRAWI_DDRAWSURFACE_GBL {
    DWORD dwRefCnt;
    DWORD dwGlobalFlags;
    DWORD dwBlockSizeY;
    DWORD dwBlockSizeX;
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    FLATPTR fpVidMem;
    union {
        LONG lPitch;
        DWORD dwLinearSize; // execute buffers: their length in bytes
    };
    WORD wHeight;
    WORD wWidth;
    DWORD dwUsageCount;
    ULONG_PTR dwReserved1; // the driver's word
    DDPIXELFORMAT ddpfSurface;
};
typedef DDRAWI_DDRAWSURFACE_GBL* LPDDRAWI_DDRAWSURFACE_GBL;
LAYOUT_ASSERT_I386(sizeof(DDRAWI_DDRAWSURFACE_GBL) == 72, "DDRAWI_DDRAWSURFACE_GBL is 72 bytes");

// More of the global object, found through the address kept just before it.
struct DDRAWI_DDRAWSURFACE_GBL_MORE {
    DWORD dwSize;
    FLATPTR fpPhysicalVidMem; // the bus address of non-local memory
    LPDWORD pPageTable;
    DWORD cPages;
    ULONG_PTR dwSavedDCContext;
    FLATPTR fpAliasedVidMem;
    ULONG_PTR dwDriverReserved;
    ULONG_PTR dwHELReserved;
};
typedef DDRAWI_DDRAWSURFACE_GBL_MORE* LPDDRAWI_DDRAWSURFACE_GBL_MORE;

inline LPDDRAWI_DDRAWSURFACE_GBL_MORE GetSurfaceGblMore(LPDDRAWI_DDRAWSURFACE_GBL gbl) {
    return reinterpret_cast<LPDDRAWI_DDRAWSURFACE_GBL_MORE*>(gbl)[-1];
}

struct DDRAWI_DDRAWSURFACE_MORE {
    DWORD dwSize;
    void* lpIUnknowns;
    void* lpDD_lcl;
    DWORD dwPageLockCount;
    DWORD dwBytesAllocated;
    void* lpDD_int;
    DWORD dwMipMapCount;
    void* lpDDIClipper;
};
typedef DDRAWI_DDRAWSURFACE_MORE* LPDDRAWI_DDRAWSURFACE_MORE;

// One attachment of a surface to another (flip chains, mip levels).
struct ATTACHLIST {
    DWORD dwFlags;
    ATTACHLIST* lpLink;
    LPDDRAWI_DDRAWSURFACE_LCL lpAttached;
    LPDDRAWI_DDRAWSURFACE_INT lpIAttached;
};
typedef ATTACHLIST* LPATTACHLIST;

// DDRAWI_DDRAWSURFACE_LCL.dwFlags
#define DDRAWISURF_HASCKEYDESTBLT 0x00000200
#define DDRAWISURF_HASCKEYSRCBLT 0x00000800
#define DDRAWISURF_HASPIXELFORMAT 0x00002000

// The surface as one process holds it.
struct DDRAWI_DDRAWSURFACE_LCL {
    LPDDRAWI_DDRAWSURFACE_MORE lpSurfMore;
    LPDDRAWI_DDRAWSURFACE_GBL lpGbl;
    ULONG_PTR hDDSurface;
    LPATTACHLIST lpAttachList;
    LPATTACHLIST lpAttachListFrom;
    DWORD dwLocalRefCnt;
    DWORD dwProcessId;
    DWORD dwFlags;
    DDSCAPS ddsCaps;
    DDRAWI_DDRAWPALETTE_INT* lpDDPalette;
    void* lpDDClipper;
    DWORD dwModeCreatedIn;
    DWORD dwBackBufferCount;
    DDCOLORKEY ddckCKDestBlt;
    DDCOLORKEY ddckCKSrcBlt;
    ULONG_PTR hDC;
    ULONG_PTR dwReserved1; // the driver's word
    DDCOLORKEY ddckCKSrcOverlay;
    DDCOLORKEY ddckCKDestOverlay;
};

// An application's interface on a surface.
struct DDRAWI_DDRAWSURFACE_INT {
    void* lpVtbl;
    LPDDRAWI_DDRAWSURFACE_LCL lpLcl;
    LPDDRAWI_DDRAWSURFACE_INT lpLink;
    DWORD dwIntRefCnt;
};

// DDRAWI_DDRAWPALETTE_GBL.dwFlags: how many entries the palette has.
#define DDRAWIPAL_256 0x00000001
#define DDRAWIPAL_16 0x00000002

// A palette's global object. The runtime counts every change of the colours in
// dwContentsStamp.
struct DDRAWI_DDRAWPALETTE_GBL {
    DWORD dwRefCnt;
    DWORD dwFlags;
    void* lpDD_lcl;
    DWORD dwProcessId;
    LPPALETTEENTRY lpColorTable;
    ULONG_PTR dwReserved1;
    DWORD dwDriverReserved;
    DWORD dwContentsStamp;
};
typedef DDRAWI_DDRAWPALETTE_GBL* LPDDRAWI_DDRAWPALETTE_GBL;

struct DDRAWI_DDRAWPALETTE_LCL {
    DWORD lpPalMore;
    LPDDRAWI_DDRAWPALETTE_GBL lpGbl;
    ULONG_PTR dwUnused0;
    DWORD dwLocalRefCnt;
};

// An application's interface on a palette (what a surface's lpDDPalette names).
struct DDRAWI_DDRAWPALETTE_INT {
    void* lpVtbl;
    DDRAWI_DDRAWPALETTE_LCL* lpLcl;
    DDRAWI_DDRAWPALETTE_INT* lpLink;
    DWORD dwIntRefCnt;
};

// The runtime's DirectDraw object. A driver receives it in every request and hands it back
// to the runtime services; it reads nothing of it. The runtime keeps its video memory here.
struct DDRAWI_DIRECTDRAW_GBL {
    DWORD dwRefCnt;
    DWORD dwFlags;
    FLATPTR fpPrimaryOrig;
    VIDMEMINFO vmiData;
};

// ---- request records --------------------------------------------------------------------------
// Each record ends with the runtime's own copy of the callback's address.
struct DDHAL_CANCREATESURFACEDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    LPDDSURFACEDESC lpDDSurfaceDesc;
    DWORD bIsDifferentPixelFormat;
    HRESULT ddRVal;
    void* CanCreateSurface;
};

struct DDHAL_CREATESURFACEDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    LPDDSURFACEDESC lpDDSurfaceDesc;
    LPDDRAWI_DDRAWSURFACE_LCL* lplpSList;
    DWORD dwSCnt;
    HRESULT ddRVal;
    void* CreateSurface;
};

struct DDHAL_DESTROYSURFACEDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    LPDDRAWI_DDRAWSURFACE_LCL lpDDSurface;
    HRESULT ddRVal;
    void* DestroySurface;
};

struct DDHAL_FLIPDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    LPDDRAWI_DDRAWSURFACE_LCL lpSurfCurr;
    LPDDRAWI_DDRAWSURFACE_LCL lpSurfTarg;
    DWORD dwFlags;
    HRESULT ddRVal;
    void* Flip;
};

struct DDHAL_LOCKDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    LPDDRAWI_DDRAWSURFACE_LCL lpDDSurface;
    DWORD bHasRect;
    RECTL rArea;
    LPVOID lpSurfData;
    HRESULT ddRVal;
    void* Lock;
    DWORD dwFlags;
};

struct DDHAL_UNLOCKDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    LPDDRAWI_DDRAWSURFACE_LCL lpDDSurface;
    HRESULT ddRVal;
    void* Unlock;
};

struct DDHAL_BLTDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    LPDDRAWI_DDRAWSURFACE_LCL lpDDDestSurface;
    RECTL rDest;
    LPDDRAWI_DDRAWSURFACE_LCL lpDDSrcSurface;
    RECTL rSrc;
    DWORD dwFlags;
    DWORD dwROPFlags;
    DDBLTFX bltFX;
    HRESULT ddRVal;
    void* Blt;
    DWORD IsClipped;
    RECTL rOrigDest; // the destination before clipping
    RECTL rOrigSrc;
    DWORD dwRectCnt;
    LPRECT prDestRects;
};

struct DDHAL_SETCOLORKEYDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    LPDDRAWI_DDRAWSURFACE_LCL lpDDSurface;
    DWORD dwFlags;
    DDCOLORKEY ckNew;
    HRESULT ddRVal;
    void* SetColorKey;
};

struct DDHAL_GETBLTSTATUSDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    LPDDRAWI_DDRAWSURFACE_LCL lpDDSurface;
    DWORD dwFlags;
    HRESULT ddRVal;
    void* GetBltStatus;
};

struct DDHAL_GETFLIPSTATUSDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    LPDDRAWI_DDRAWSURFACE_LCL lpDDSurface;
    DWORD dwFlags;
    HRESULT ddRVal;
    void* GetFlipStatus;
};

// DDHAL_WAITFORVERTICALBLANKDATA.dwFlags: the test form beside the application's flags.
#define DDWAITVB_I_TESTVB 0x80000006

struct DDHAL_WAITFORVERTICALBLANKDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    DWORD dwFlags;
    DWORD bIsInVB;
    ULONG_PTR hEvent;
    HRESULT ddRVal;
    void* WaitForVerticalBlank;
};

struct DDHAL_GETSCANLINEDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    DWORD dwScanLine;
    HRESULT ddRVal;
    void* GetScanLine;
};

struct DDHAL_GETAVAILDRIVERMEMORYDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    DDSCAPS DDSCaps;
    DWORD dwTotal;
    DWORD dwFree;
    HRESULT ddRVal;
    void* GetAvailDriverMemory;
};

struct DDHAL_UPDATENONLOCALHEAPDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDD;
    DWORD dwHeap;
    FLATPTR fpGARTLin; // linear base of the heap
    FLATPTR fpGARTDev; // its bus address
    ULONG_PTR ulPolicyMaxBytes;
    HRESULT ddRVal;
    void* UpdateNonLocalHeap;
};

struct DDHAL_GETDRIVERINFODATA {
    DWORD dwSize;
    DWORD dwFlags;
    GUID guidInfo;
    DWORD dwExpectedSize;
    LPVOID lpvData;
    DWORD dwActualSize;
    HRESULT ddRVal;
    ULONG_PTR dwContext;
};
LAYOUT_ASSERT_I386(sizeof(DDHAL_GETDRIVERINFODATA) == 44, "DDHAL_GETDRIVERINFODATA is 44 bytes");

// ---- callbacks and their tables -------------------------------------------------------------------
typedef DWORD(WINAPI* LPDDHAL_CANCREATESURFACE)(DDHAL_CANCREATESURFACEDATA*);
typedef DWORD(WINAPI* LPDDHAL_CREATESURFACE)(DDHAL_CREATESURFACEDATA*);
typedef DWORD(WINAPI* LPDDHALSURFCB_DESTROYSURFACE)(DDHAL_DESTROYSURFACEDATA*);
typedef DWORD(WINAPI* LPDDHALSURFCB_FLIP)(DDHAL_FLIPDATA*);
typedef DWORD(WINAPI* LPDDHALSURFCB_LOCK)(DDHAL_LOCKDATA*);
typedef DWORD(WINAPI* LPDDHALSURFCB_UNLOCK)(DDHAL_UNLOCKDATA*);
typedef DWORD(WINAPI* LPDDHALSURFCB_BLT)(DDHAL_BLTDATA*);
typedef DWORD(WINAPI* LPDDHALSURFCB_SETCOLORKEY)(DDHAL_SETCOLORKEYDATA*);
typedef DWORD(WINAPI* LPDDHALSURFCB_GETBLTSTATUS)(DDHAL_GETBLTSTATUSDATA*);
typedef DWORD(WINAPI* LPDDHALSURFCB_GETFLIPSTATUS)(DDHAL_GETFLIPSTATUSDATA*);
typedef DWORD(WINAPI* LPDDHAL_WAITFORVERTICALBLANK)(DDHAL_WAITFORVERTICALBLANKDATA*);
typedef DWORD(WINAPI* LPDDHAL_GETSCANLINE)(DDHAL_GETSCANLINEDATA*);
typedef DWORD(WINAPI* LPDDHAL_GETAVAILDRIVERMEMORY)(DDHAL_GETAVAILDRIVERMEMORYDATA*);
typedef DWORD(WINAPI* LPDDHAL_UPDATENONLOCALHEAP)(DDHAL_UPDATENONLOCALHEAPDATA*);
typedef DWORD(WINAPI* LPDDHAL_GETDRIVERINFO)(DDHAL_GETDRIVERINFODATA*);
typedef DWORD(WINAPI* LPDDHAL_UNUSEDCALLBACK)(void*);

#define DDHAL_CB32_DESTROYDRIVER 0x00000001
#define DDHAL_CB32_CREATESURFACE 0x00000002
#define DDHAL_CB32_SETCOLORKEY 0x00000004
#define DDHAL_CB32_SETMODE 0x00000008
#define DDHAL_CB32_WAITFORVERTICALBLANK 0x00000010
#define DDHAL_CB32_CANCREATESURFACE 0x00000020
#define DDHAL_CB32_CREATEPALETTE 0x00000040
#define DDHAL_CB32_GETSCANLINE 0x00000080

struct DDHAL_DDCALLBACKS {
    DWORD dwSize;
    DWORD dwFlags;
    LPDDHAL_UNUSEDCALLBACK DestroyDriver;
    LPDDHAL_CREATESURFACE CreateSurface;
    LPDDHAL_UNUSEDCALLBACK SetColorKey;
    LPDDHAL_UNUSEDCALLBACK SetMode;
    LPDDHAL_WAITFORVERTICALBLANK WaitForVerticalBlank;
    LPDDHAL_CANCREATESURFACE CanCreateSurface;
    LPDDHAL_UNUSEDCALLBACK CreatePalette;
    LPDDHAL_GETSCANLINE GetScanLine;
    LPDDHAL_UNUSEDCALLBACK SetExclusiveMode;
    LPDDHAL_UNUSEDCALLBACK FlipToGDISurface;
};
LAYOUT_ASSERT_I386(sizeof(DDHAL_DDCALLBACKS) == 48, "DDHAL_DDCALLBACKS is 48 bytes");

#define DDHAL_SURFCB32_DESTROYSURFACE 0x00000001
#define DDHAL_SURFCB32_FLIP 0x00000002
#define DDHAL_SURFCB32_SETCLIPLIST 0x00000004
#define DDHAL_SURFCB32_LOCK 0x00000008
#define DDHAL_SURFCB32_UNLOCK 0x00000010
#define DDHAL_SURFCB32_BLT 0x00000020
#define DDHAL_SURFCB32_SETCOLORKEY 0x00000040
#define DDHAL_SURFCB32_ADDATTACHEDSURFACE 0x00000080
#define DDHAL_SURFCB32_GETBLTSTATUS 0x00000100
#define DDHAL_SURFCB32_GETFLIPSTATUS 0x00000200

struct DDHAL_DDSURFACECALLBACKS {
    DWORD dwSize;
    DWORD dwFlags;
    LPDDHALSURFCB_DESTROYSURFACE DestroySurface;
    LPDDHALSURFCB_FLIP Flip;
    LPDDHAL_UNUSEDCALLBACK SetClipList;
    LPDDHALSURFCB_LOCK Lock;
    LPDDHALSURFCB_UNLOCK Unlock;
    LPDDHALSURFCB_BLT Blt;
    LPDDHALSURFCB_SETCOLORKEY SetColorKey;
    LPDDHAL_UNUSEDCALLBACK AddAttachedSurface;
    LPDDHALSURFCB_GETBLTSTATUS GetBltStatus;
    LPDDHALSURFCB_GETFLIPSTATUS GetFlipStatus;
    LPDDHAL_UNUSEDCALLBACK UpdateOverlay;
    LPDDHAL_UNUSEDCALLBACK SetOverlayPosition;
    LPDDHAL_UNUSEDCALLBACK Reserved4;
    LPDDHAL_UNUSEDCALLBACK SetPalette;
};
LAYOUT_ASSERT_I386(sizeof(DDHAL_DDSURFACECALLBACKS) == 64, "DDHAL_DDSURFACECALLBACKS is 64 bytes");

struct DDHAL_DDPALETTECALLBACKS {
    DWORD dwSize;
    DWORD dwFlags;
    LPDDHAL_UNUSEDCALLBACK DestroyPalette;
    LPDDHAL_UNUSEDCALLBACK SetEntries;
};
LAYOUT_ASSERT_I386(sizeof(DDHAL_DDPALETTECALLBACKS) == 16, "DDHAL_DDPALETTECALLBACKS is 16 bytes");

#define DDHAL_MISCCB32_GETAVAILDRIVERMEMORY 0x00000001
#define DDHAL_MISCCB32_UPDATENONLOCALHEAP 0x00000002

struct DDHAL_DDMISCELLANEOUSCALLBACKS {
    DWORD dwSize;
    DWORD dwFlags;
    LPDDHAL_GETAVAILDRIVERMEMORY GetAvailDriverMemory;
    LPDDHAL_UPDATENONLOCALHEAP UpdateNonLocalHeap;
    LPDDHAL_UNUSEDCALLBACK GetHeapAlignment;
    LPDDHAL_UNUSEDCALLBACK GetSysmemBltStatus;
};
LAYOUT_ASSERT_I386(sizeof(DDHAL_DDMISCELLANEOUSCALLBACKS) == 24, "DDHAL_DDMISCELLANEOUSCALLBACKS is 24 bytes");

// ---- the driver description -----------------------------------------------------------------------
#define DDHALINFO_GETDRIVERINFOSET 0x00000004
#define DDUNSUPPORTEDMODE ((DWORD)-1)

struct DDHALINFO {
    DWORD dwSize;
    DDHAL_DDCALLBACKS* lpDDCallbacks;
    DDHAL_DDSURFACECALLBACKS* lpDDSurfaceCallbacks;
    DDHAL_DDPALETTECALLBACKS* lpDDPaletteCallbacks;
    VIDMEMINFO vmiData;
    DDCORECAPS ddCaps;
    DWORD dwMonitorFrequency;
    LPDDHAL_GETDRIVERINFO GetDriverInfo;
    DWORD dwModeIndex;
    LPDWORD lpdwFourCC;
    DWORD dwNumModes;
    void* lpModeInfo;
    DWORD dwFlags;
    LPVOID lpPDevice;
    DWORD hInstance;
    ULONG_PTR lpD3DGlobalDriverData;
    ULONG_PTR lpD3DHALCallbacks;
    void* lpDDExeBufCallbacks;
};
LAYOUT_ASSERT_I386(sizeof(DDHALINFO) == 460, "DDHALINFO is 460 bytes");
LAYOUT_ASSERT_I386(offsetof(DDHALINFO, vmiData) == 16, "the video memory at 16");
LAYOUT_ASSERT_I386(offsetof(DDHALINFO, lpD3DGlobalDriverData) == 448, "the Direct3D data at 448");
LAYOUT_ASSERT_I386(offsetof(DDHALINFO, lpD3DHALCallbacks) == 452, "the Direct3D callbacks at 452");

// ---- GetDriverInfo --------------------------------------------------------------------------------
// The tables and descriptions a driver may answer for beyond DDHALINFO.
inline constexpr GUID GUID_MiscellaneousCallbacks = {
    0xEFD60CC0, 0x49E7, 0x11D0, {0x88, 0x9D, 0x00, 0xAA, 0x00, 0xBB, 0xB7, 0x6A}};
inline constexpr GUID GUID_D3DCallbacks2 = {
    0x0BA584E1, 0x70B6, 0x11D0, {0x88, 0x9D, 0x00, 0xAA, 0x00, 0xBB, 0xB7, 0x6A}};
inline constexpr GUID GUID_D3DExtendedCaps = {
    0x7DE41F80, 0x9D93, 0x11D0, {0x89, 0xAB, 0x00, 0xA0, 0xC9, 0x05, 0x41, 0x3F}};

// ---- runtime services -----------------------------------------------------------------------------
// Memory of heap `heap` (1-based, of the object's vmiData) for a dwXDim × dwYDim block;
// 0 when there is none.
extern "C" __attribute__((visibility("default"))) FLATPTR WINAPI
DDHAL32_VidMemAlloc(LPDDRAWI_DIRECTDRAW_GBL lpDD, int heap, DWORD dwXDim, DWORD dwYDim);
extern "C" __attribute__((visibility("default"))) void WINAPI DDHAL32_VidMemFree(LPDDRAWI_DIRECTDRAW_GBL lpDD,
                                                                                int heap, FLATPTR ptr);
