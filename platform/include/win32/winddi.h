// The NT display engine's services (WIN32K) as a kernel-mode display library calls them:
// pool memory, probing and securing of the client's memory, surfaces and blits, window
// objects, driver objects and colour translation. Declared here from their documented
// records and values.
//
// Records the engine hands out (SURFOBJ, WNDOBJ, DRIVEROBJ, XLATEOBJ, CLIPOBJ) are addresses;
// surfaces and driver objects are also named by handles of the platform's handle table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "win32/base.h"

typedef uint32_t FLONG;
typedef uint32_t ROP4;
typedef HANDLE HSURF;
typedef HANDLE HDRVOBJ;
typedef HANDLE HDEV;
typedef void* DHPDEV;
typedef void* DHSURF;

struct RECTL {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
struct POINTL {
    LONG x;
    LONG y;
};
struct SIZEL {
    LONG cx;
    LONG cy;
};

// Bitmap formats.
constexpr ULONG BMF_1BPP = 1;
constexpr ULONG BMF_4BPP = 2;
constexpr ULONG BMF_8BPP = 3;
constexpr ULONG BMF_16BPP = 4;
constexpr ULONG BMF_24BPP = 5;
constexpr ULONG BMF_32BPP = 6;

// Surface types and bitmap flags.
constexpr USHORT STYPE_BITMAP = 0;
constexpr USHORT STYPE_DEVICE = 1;
constexpr FLONG BMF_TOPDOWN = 0x0001;

struct SURFOBJ {
    DHSURF dhsurf;
    HSURF hsurf;
    DHPDEV dhpdev; // the display driver's device record
    HDEV hdev;
    SIZEL sizlBitmap;
    ULONG cjBits;
    PVOID pvBits;
    PVOID pvScan0;
    LONG lDelta;
    ULONG iUniq;
    ULONG iBitmapFormat;
    USHORT iType;
    USHORT fjBitmap;
};

// Clip complexity.
constexpr BYTE DC_TRIVIAL = 0;
constexpr BYTE DC_RECT = 1;
constexpr BYTE DC_COMPLEX = 3;
// Clip shape.
constexpr BYTE FC_RECT = 1;
constexpr BYTE FC_RECT4 = 2;
constexpr BYTE FC_COMPLEX = 3;

struct CLIPOBJ {
    ULONG iUniq;
    RECTL rclBounds;
    BYTE iDComplexity;
    BYTE iFComplexity;
    BYTE iMode;
    BYTE fjOptions;
};

// Enumeration of clip rectangles.
constexpr ULONG CT_RECTANGLES = 0;
constexpr ULONG CD_ANY = 4;
struct ENUMRECTS {
    ULONG c;
    RECTL arcl[1];
};
static_assert(sizeof(ENUMRECTS) == 20, "a count and one rectangle");

struct WNDOBJ;
typedef void(WINAPI* WNDOBJCHANGEPROC)(WNDOBJ* pwo, FLONG fl);

// Window-object change flags and creation flags.
constexpr FLONG WOC_RGN_CLIENT_DELTA = 0x0001;
constexpr FLONG WOC_RGN_CLIENT = 0x0002;
constexpr FLONG WOC_RGN_SURFACE_DELTA = 0x0004;
constexpr FLONG WOC_RGN_SURFACE = 0x0008;
constexpr FLONG WOC_CHANGED = 0x0010;
constexpr FLONG WOC_DELETE = 0x0020;
constexpr FLONG WO_RGN_CLIENT_DELTA = 0x0001;
constexpr FLONG WO_RGN_CLIENT = 0x0002;

struct WNDOBJ {
    CLIPOBJ coClient;
    PVOID pvConsumer;
    RECTL rclClient;
    SURFOBJ* psoOwner;
};

// Colour translation.
constexpr FLONG XO_TRIVIAL = 0x0001;
constexpr FLONG XO_TABLE = 0x0002;
constexpr USHORT PAL_INDEXED = 0x0001;

struct XLATEOBJ {
    ULONG iUniq;
    FLONG flXlate;
    USHORT iSrcType;
    USHORT iDstType;
    ULONG cEntries;
    ULONG* pulXlate;
};

struct DRIVEROBJ;
typedef BOOL(WINAPI* FREEOBJPROC)(DRIVEROBJ* pDriverObj);
struct DRIVEROBJ {
    PVOID pvObj;
    FREEOBJPROC pFreeObjProc;
    HDEV hdev;
    DHPDEV dhpdev;
};

// Pool memory.
constexpr FLONG FL_ZERO_MEMORY = 0x0001;

// Raster operations: copy the source, fill with the brush.
constexpr ROP4 ROP4_SRCCOPY = 0xCCCC;
constexpr ROP4 ROP4_PATCOPY = 0xF0F0;

// A probe of the client's memory that fails raises this fault: the kernel's structured
// exception, in the form this platform gives it. The library catches it at the region it
// guards; destructors release whatever was locked on the way out.
struct EngProbeFault {
    uintptr_t address;
    uint64_t length;
};

WINBASEAPI PVOID WINAPI EngAllocMem(FLONG fl, ULONG cj, ULONG tag);
WINBASEAPI VOID WINAPI EngFreeMem(PVOID pv);

// Raise EngProbeFault unless [address, address + length) lies in the client's memory with
// the access asked for and address is a multiple of alignment. A length of 0 probes nothing.
WINBASEAPI VOID WINAPI EngProbeForRead(PVOID address, SIZE_T length, ULONG alignment);
WINBASEAPI VOID WINAPI EngProbeForReadAndWrite(PVOID address, SIZE_T length, ULONG alignment);
// Locks client memory against being freed or made inaccessible; 0 when it cannot.
WINBASEAPI HANDLE WINAPI EngSecureMem(PVOID address, ULONG length);
WINBASEAPI VOID WINAPI EngUnsecureMem(HANDLE secure);

WINBASEAPI HSURF WINAPI EngCreateBitmap(SIZEL size, LONG width, ULONG format, FLONG flags, PVOID bits);
WINBASEAPI BOOL WINAPI EngDeleteSurface(HSURF surface);
WINBASEAPI SURFOBJ* WINAPI EngLockSurface(HSURF surface);
WINBASEAPI VOID WINAPI EngUnlockSurface(SURFOBJ* surface);
WINBASEAPI BOOL WINAPI EngBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                                 RECTL* targetRect, POINTL* sourcePoint, POINTL* maskPoint, void* brush,
                                 POINTL* brushOrigin, ROP4 rop);
WINBASEAPI BOOL WINAPI EngCopyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate,
                                   RECTL* targetRect, POINTL* sourcePoint);

// 0 on failure, (WNDOBJ*)-1 when the window already has a window object.
WINBASEAPI WNDOBJ* WINAPI EngCreateWnd(SURFOBJ* surface, HWND window, WNDOBJCHANGEPROC changeProc, FLONG flags,
                                       int pixelFormat);
WINBASEAPI VOID WINAPI WNDOBJ_vSetConsumer(WNDOBJ* pwo, PVOID consumer);
WINBASEAPI ULONG WINAPI WNDOBJ_cEnumStart(WNDOBJ* pwo, ULONG type, ULONG direction, ULONG limit);
// Fills up to (size − 4) / 16 rectangles; TRUE while rectangles remain after those.
WINBASEAPI BOOL WINAPI WNDOBJ_bEnum(WNDOBJ* pwo, ULONG size, ULONG* buffer);

WINBASEAPI HDRVOBJ WINAPI EngCreateDriverObj(PVOID object, FREEOBJPROC freeProc, HDEV device);
WINBASEAPI BOOL WINAPI EngDeleteDriverObj(HDRVOBJ object, BOOL callBack, BOOL locked);
// The record of a live driver object (null for any other handle); EngUnlockDriverObj ends it.
WINBASEAPI DRIVEROBJ* WINAPI EngLockDriverObj(HDRVOBJ object);
WINBASEAPI BOOL WINAPI EngUnlockDriverObj(HDRVOBJ object);

WINBASEAPI ULONG* WINAPI XLATEOBJ_piVector(XLATEOBJ* xlate);
