// The library entry, DriverInit and the DirectDraw description the driver writes into the
// display driver's shared block; GetDriverInfo and UpdateNonLocalHeap.
#include <algorithm>
#include <cstring>

#include "blt.h"
#include "cmdbuf.h"
#include "d3d.h"
#include "drv/vx4_ring.h"
#include "flip.h"
#include "fpu.h"
#include "pools.h"
#include "surface.h"

DdhalGlobals gDD;

namespace {

constexpr DWORD kDriverCallbacks = DDHAL_CB32_CREATESURFACE | DDHAL_CB32_WAITFORVERTICALBLANK |
                                   DDHAL_CB32_CANCREATESURFACE | DDHAL_CB32_GETSCANLINE;
constexpr DWORD kSurfaceCallbacks = DDHAL_SURFCB32_DESTROYSURFACE | DDHAL_SURFCB32_FLIP | DDHAL_SURFCB32_LOCK |
                                    DDHAL_SURFCB32_UNLOCK | DDHAL_SURFCB32_BLT | DDHAL_SURFCB32_SETCOLORKEY |
                                    DDHAL_SURFCB32_GETBLTSTATUS | DDHAL_SURFCB32_GETFLIPSTATUS;
constexpr DWORD kCaps = DDCAPS_3D | DDCAPS_BLT | DDCAPS_BLTFOURCC | DDCAPS_BLTSTRETCH | DDCAPS_GDI |
                        DDCAPS_READSCANLINE | DDCAPS_COLORKEY | DDCAPS_COLORKEYHWASSIST | DDCAPS_BLTCOLORFILL |
                        DDCAPS_BLTDEPTHFILL;
constexpr DWORD kSurfaceCaps = DDSCAPS_BACKBUFFER | DDSCAPS_FLIP | DDSCAPS_FRONTBUFFER | DDSCAPS_OFFSCREENPLAIN |
                               DDSCAPS_PRIMARYSURFACE | DDSCAPS_SYSTEMMEMORY | DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE |
                               DDSCAPS_VIDEOMEMORY | DDSCAPS_VISIBLE | DDSCAPS_ZBUFFER | DDSCAPS_MODEX |
                               DDSCAPS_MIPMAP;
constexpr DWORD kFxCaps = DDFXCAPS_BLTARITHSTRETCHY | DDFXCAPS_BLTROTATION90 | DDFXCAPS_BLTSHRINKX |
                          DDFXCAPS_BLTSHRINKXN | DDFXCAPS_BLTSHRINKY | DDFXCAPS_BLTSHRINKYN | DDFXCAPS_BLTSTRETCHX |
                          DDFXCAPS_BLTSTRETCHXN | DDFXCAPS_BLTSTRETCHY | DDFXCAPS_BLTSTRETCHYN;
constexpr DWORD kColorKeyCaps = DDCKEYCAPS_DESTBLT | DDCKEYCAPS_SRCBLT;
// The source-only operations the blits map to the chip.
constexpr uint8_t kRopIndexes[] = {0x00, 0x11, 0x33, 0x44, 0x55, 0x66, 0x88, 0xBB, 0xCC, 0xEE, 0xFF};

constexpr DWORD kCallbacks2Flags = D3DHAL2_CB32_SETRENDERTARGET | D3DHAL2_CB32_DRAWONEPRIMITIVE |
                                   D3DHAL2_CB32_DRAWONEINDEXEDPRIMITIVE | D3DHAL2_CB32_DRAWPRIMITIVES;
constexpr DWORD kMaxTextureSize = 512;

void InitFloatState() {
    const uint16_t word = ResetFpu();
    gDD.fpuDefault = word;
    gDD.fpuRoundUp = word | FPU_ROUND_UP;
    gDD.fpuTruncate = word | FPU_TRUNCATE;
    gDD.stretchTileSpan = 256.0f;
    // The first blit programs the 2D destination format again.
    Shared().optionBits &= ~DDOPT_BLIT_FORMAT_SET;
}

void FillCallbackTables(DriverSharedData& s) {
    s.ddCallbacks = DDHAL_DDCALLBACKS{};
    s.ddCallbacks.dwSize = sizeof(DDHAL_DDCALLBACKS);
    s.ddCallbacks.dwFlags = kDriverCallbacks;
    s.ddCallbacks.CreateSurface = &ChipGuarded<&CreateSurface>;
    s.ddCallbacks.CanCreateSurface = &ChipGuarded<&CanCreateSurface>;
    s.ddCallbacks.WaitForVerticalBlank = &ChipGuarded<&WaitForVerticalBlank>;
    s.ddCallbacks.GetScanLine = &ChipGuarded<&GetScanLine>;

    s.surfaceCallbacks = DDHAL_DDSURFACECALLBACKS{};
    s.surfaceCallbacks.dwSize = sizeof(DDHAL_DDSURFACECALLBACKS);
    s.surfaceCallbacks.dwFlags = kSurfaceCallbacks;
    s.surfaceCallbacks.DestroySurface = &ChipGuarded<&DestroySurface>;
    s.surfaceCallbacks.Flip = &ChipGuarded<&Flip>;
    s.surfaceCallbacks.GetFlipStatus = &ChipGuarded<&GetFlipStatus>;
    s.surfaceCallbacks.Lock = &ChipGuarded<&Lock>;
    s.surfaceCallbacks.Unlock = &ChipGuarded<&Unlock>;
    s.surfaceCallbacks.Blt = &ChipGuarded<&Blt>;
    s.surfaceCallbacks.GetBltStatus = &ChipGuarded<&GetBltStatus>;
    s.surfaceCallbacks.SetColorKey = &ChipGuarded<&SetColorKey>;

    s.paletteCallbacks = DDHAL_DDPALETTECALLBACKS{};
    s.paletteCallbacks.dwSize = sizeof(DDHAL_DDPALETTECALLBACKS);
}

DWORD WINAPI GetDriverInfo(DDHAL_GETDRIVERINFODATA* d);
DWORD WINAPI UpdateNonLocalHeap(DDHAL_UPDATENONLOCALHEAPDATA* d);

void FillDescription(DriverSharedData& s) {
    DDHALINFO& h = s.halInfo;
    h = DDHALINFO{};
    h.dwSize = sizeof(DDHALINFO);
    h.lpDDCallbacks = &s.ddCallbacks;
    h.lpDDSurfaceCallbacks = &s.surfaceCallbacks;
    h.lpDDPaletteCallbacks = &s.paletteCallbacks;
    h.GetDriverInfo = &GetDriverInfo;
    h.dwFlags = DDHALINFO_GETDRIVERINFOSET;
    h.lpPDevice = reinterpret_cast<LPVOID>((uintptr_t)s.pdevice);
    h.hInstance = gDD.instance;
    h.dwModeIndex = DDUNSUPPORTEDMODE;

    DDCORECAPS& c = h.ddCaps;
    c.dwCaps = kCaps;
    c.dwCaps2 = (s.optionBits & DDOPT_NONLOCAL_PRESENT) ? DDCAPS2_NONLOCALVIDMEM : 0;
    c.ddsCaps.dwCaps = kSurfaceCaps;
    c.dwFXCaps = kFxCaps;
    c.dwCKeyCaps = kColorKeyCaps;
    for (uint8_t rop : kRopIndexes) c.dwRops[rop / 32] |= 1u << (rop % 32);

    VIDMEMINFO& v = h.vmiData;
    const bool wide = s.bytesPerPixel == 4;
    v.dwOffscreenAlign = wide ? 2048 : 128;
    v.dwTextureAlign = 128;
    v.dwZBufferAlign = wide ? 128 : 1024;
}

BOOL FillHalInfo() {
    DriverSharedData& s = Shared();
    InitFloatState();
    FillCallbackTables(s);
    FillDescription(s);
    FillD3dDriverData(s.halInfo);
    return TRUE;
}

// Copies what the caller expects of a record, at most the record.
template <typename Record>
DWORD CopyOut(DDHAL_GETDRIVERINFODATA* d, Record& record, bool sizeIsCopied) {
    const DWORD n = std::min<DWORD>(d->dwExpectedSize, sizeof(Record));
    if (sizeIsCopied) record.dwSize = n;
    if (d->lpvData) std::memcpy(d->lpvData, &record, n);
    d->ddRVal = DD_OK;
    return n;
}

DWORD WINAPI GetDriverInfo(DDHAL_GETDRIVERINFODATA* d) {
    d->ddRVal = DDERR_CURRENTLYNOTAVAIL;
    if (IsEqualGUID(d->guidInfo, GUID_D3DCallbacks2)) {
        D3DHAL_CALLBACKS2 cb{};
        cb.dwFlags = kCallbacks2Flags;
        cb.SetRenderTarget = &ChipGuarded<&D3dSetRenderTarget>;
        cb.DrawOnePrimitive = &ChipGuarded<&D3dDrawOnePrimitive>;
        cb.DrawOneIndexedPrimitive = &ChipGuarded<&D3dDrawOneIndexedPrimitive>;
        cb.DrawPrimitives = &ChipGuarded<&D3dDrawPrimitives>;
        CopyOut(d, cb, true);
        d->dwActualSize = sizeof cb;
    } else if (IsEqualGUID(d->guidInfo, GUID_D3DExtendedCaps)) {
        D3DHAL_D3DEXTENDEDCAPS caps{};
        caps.dwSize = sizeof caps;
        caps.dwMinTextureWidth = caps.dwMinTextureHeight = 1;
        caps.dwMaxTextureWidth = caps.dwMaxTextureHeight = kMaxTextureSize;
        CopyOut(d, caps, false);
        d->dwActualSize = sizeof caps;
    } else if (IsEqualGUID(d->guidInfo, GUID_MiscellaneousCallbacks)) {
        DDHAL_DDMISCELLANEOUSCALLBACKS misc{};
        misc.dwSize = sizeof misc;
        misc.dwFlags = DDHAL_MISCCB32_GETAVAILDRIVERMEMORY | DDHAL_MISCCB32_UPDATENONLOCALHEAP;
        misc.GetAvailDriverMemory = &GetAvailDriverMemory;
        misc.UpdateNonLocalHeap = &UpdateNonLocalHeap;
        d->dwActualSize = CopyOut(d, misc, false);
    }
    return DDHAL_DRIVER_HANDLED;
}

DWORD WINAPI UpdateNonLocalHeap(DDHAL_UPDATENONLOCALHEAPDATA* d) {
    if (d->dwHeap == kNonLocalHeap) {
        Shared().nonLocalBase = d->fpGARTLin;
        Shared().nonLocalBusBase = (uint32_t)d->fpGARTDev;
    }
    return Handled(&d->ddRVal, DD_OK);
}

} // namespace

DWORD WINAPI DriverInit(DWORD sharedData) {
    // The 16:16 address comes from the display driver; one that maps to nothing leaves the
    // driver uninitialised and says so.
    auto* s = static_cast<DriverSharedData*>(MapSLFix(sharedData));
    if (!s) return 0;
    gDD.shared = s;
    gDD.registers = s->registerBase;
    gDD.registers3D = s->registerBase + REG_3D_BLOCK;
    gDD.busMaster = s->registerBase + REG_BM_SOURCE;
    ChipWaitKnowRing(DlpLongestList(s->ring.bufferSize), s->ringWatch);
    FillHalInfo();
    return 1;
}

BOOL WINAPI DdhalDllEntry(HINSTANCE instance, DWORD reason, LPVOID) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        gDD.instance = instance;
        DisableThreadLibraryCalls(instance);
        ResolveWin16Lock();
        if (gDD.attachCount == 0) ResetBlitState();
        return ProcessAttach();
    case DLL_PROCESS_DETACH:
        ProcessDetach();
        return TRUE;
    default:
        return TRUE;
    }
}
