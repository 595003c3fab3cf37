// Direct3D contexts and the global driver data: the device description, the texture
// formats and the callback table handed to the runtime; ContextCreate, ContextDestroy and
// ContextDestroyAll.
#include <algorithm>

#include "cmdbuf.h"
#include "d3d.h"
#include "surface.h"

namespace {

// ---- the device description ----------------------------------------------------------------------
constexpr DWORD kDescriptionFlags = D3DDD_COLORMODEL | D3DDD_DEVCAPS | D3DDD_LINECAPS | D3DDD_TRICAPS |
                                    D3DDD_DEVICERENDERBITDEPTH | D3DDD_DEVICEZBUFFERBITDEPTH;
constexpr DWORD kDeviceCaps = D3DDEVCAPS_FLOATTLVERTEX | D3DDEVCAPS_EXECUTESYSTEMMEMORY |
                              D3DDEVCAPS_TLVERTEXSYSTEMMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY |
                              D3DDEVCAPS_DRAWPRIMTLVERTEX;
constexpr DWORD kBitDepths = DDBD_16 | DDBD_32;

constexpr DWORD kAllCompares = D3DPCMPCAPS_NEVER | D3DPCMPCAPS_LESS | D3DPCMPCAPS_EQUAL | D3DPCMPCAPS_LESSEQUAL |
                               D3DPCMPCAPS_GREATER | D3DPCMPCAPS_NOTEQUAL | D3DPCMPCAPS_GREATEREQUAL |
                               D3DPCMPCAPS_ALWAYS;
constexpr DWORD kShadeCaps = D3DPSHADECAPS_COLORFLATRGB | D3DPSHADECAPS_COLORGOURAUDRGB |
                             D3DPSHADECAPS_SPECULARFLATRGB | D3DPSHADECAPS_SPECULARGOURAUDRGB |
                             D3DPSHADECAPS_ALPHAFLATBLEND | D3DPSHADECAPS_ALPHAGOURAUDBLEND | D3DPSHADECAPS_FOGFLAT |
                             D3DPSHADECAPS_FOGGOURAUD;

constexpr D3DPRIMCAPS kLineCaps = {
    sizeof(D3DPRIMCAPS),
    0,
    D3DPRASTERCAPS_ROP2 | D3DPRASTERCAPS_XOR | D3DPRASTERCAPS_SUBPIXEL,
    kAllCompares,
    0,
    0,
    0,
    kShadeCaps,
    0,
    0,
    0,
    0,
    0,
    0,
};

constexpr D3DPRIMCAPS kTriangleCaps = {
    sizeof(D3DPRIMCAPS),
    D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW,
    D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_ROP2 | D3DPRASTERCAPS_XOR | D3DPRASTERCAPS_PAT | D3DPRASTERCAPS_ZTEST |
        D3DPRASTERCAPS_SUBPIXEL | D3DPRASTERCAPS_SUBPIXELX | D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE |
        D3DPRASTERCAPS_ANTIALIASSORTDEPENDENT | D3DPRASTERCAPS_ANTIALIASSORTINDEPENDENT |
        D3DPRASTERCAPS_ANTIALIASEDGES,
    kAllCompares,
    D3DPBLENDCAPS_ZERO | D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_SRCALPHA | D3DPBLENDCAPS_INVSRCALPHA |
        D3DPBLENDCAPS_DESTALPHA | D3DPBLENDCAPS_INVDESTALPHA | D3DPBLENDCAPS_DESTCOLOR | D3DPBLENDCAPS_INVDESTCOLOR |
        D3DPBLENDCAPS_BOTHSRCALPHA | D3DPBLENDCAPS_BOTHINVSRCALPHA,
    D3DPBLENDCAPS_ZERO | D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_SRCCOLOR | D3DPBLENDCAPS_INVSRCCOLOR |
        D3DPBLENDCAPS_SRCALPHA | D3DPBLENDCAPS_INVSRCALPHA | D3DPBLENDCAPS_DESTALPHA | D3DPBLENDCAPS_INVDESTALPHA |
        D3DPBLENDCAPS_BOTHSRCALPHA | D3DPBLENDCAPS_BOTHINVSRCALPHA,
    kAllCompares,
    kShadeCaps,
    D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_TRANSPARENCY |
        D3DPTEXTURECAPS_BORDER,
    D3DPTFILTERCAPS_NEAREST | D3DPTFILTERCAPS_LINEAR | D3DPTFILTERCAPS_MIPNEAREST | D3DPTFILTERCAPS_MIPLINEAR |
        D3DPTFILTERCAPS_LINEARMIPNEAREST | D3DPTFILTERCAPS_LINEARMIPLINEAR,
    D3DPTBLENDCAPS_DECAL | D3DPTBLENDCAPS_MODULATE | D3DPTBLENDCAPS_DECALALPHA | D3DPTBLENDCAPS_MODULATEALPHA |
        D3DPTBLENDCAPS_COPY,
    D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_CLAMP | D3DPTADDRESSCAPS_BORDER | D3DPTADDRESSCAPS_INDEPENDENTUV,
    0,
    0,
};

// The six texture formats: pixel-format flags, bits, red, green, blue and alpha masks.
struct TextureFormat {
    DWORD flags, bits, red, green, blue, alpha;
};
constexpr TextureFormat kTextureFormats[6] = {
    {DDPF_RGB, 16, 0xF800, 0x7E0, 0x1F, 0},
    {DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x7C00, 0x3E0, 0x1F, 0x8000},
    {DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0xF00, 0xF0, 0xF, 0xF000},
    {DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0xE0, 0x1C, 0x3, 0xFF00},
    {DDPF_RGB | DDPF_ALPHAPIXELS, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
    {DDPF_RGB | DDPF_PALETTEINDEXED8, 8, 0, 0, 0, 0},
};

void FillTextureFormats(DDSURFACEDESC (&out)[6]) {
    for (size_t i = 0; i < 6; ++i) {
        const TextureFormat& f = kTextureFormats[i];
        DDSURFACEDESC& d = out[i];
        d = DDSURFACEDESC{};
        d.dwSize = sizeof d;
        d.dwFlags = DDSD_CAPS | DDSD_PIXELFORMAT;
        d.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY;
        d.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
        d.ddpfPixelFormat.dwFlags = f.flags;
        d.ddpfPixelFormat.dwRGBBitCount = f.bits;
        d.ddpfPixelFormat.dwRBitMask = f.red;
        d.ddpfPixelFormat.dwGBitMask = f.green;
        d.ddpfPixelFormat.dwBBitMask = f.blue;
        d.ddpfPixelFormat.dwRGBAlphaBitMask = f.alpha;
    }
}

void FillGlobalDriverData(D3DHAL_GLOBALDRIVERDATA& g, DDSURFACEDESC* formats) {
    g = D3DHAL_GLOBALDRIVERDATA{};
    g.dwSize = sizeof g;
    D3DDEVICEDESC_V1& h = g.hwCaps;
    h.dwSize = sizeof h;
    h.dwFlags = kDescriptionFlags;
    h.dcmColorModel = D3DCOLOR_RGB;
    h.dwDevCaps = kDeviceCaps | ((Shared().optionBits & DDOPT_NONLOCAL_PRESENT) ? D3DDEVCAPS_TEXTURENONLOCALVIDMEM : 0);
    h.dtcTransformCaps.dwSize = sizeof h.dtcTransformCaps;
    h.dlcLightingCaps.dwSize = sizeof h.dlcLightingCaps;
    h.dlcLightingCaps.dwLightingModel = D3DLIGHTINGMODEL_RGB;
    h.dpcLineCaps = kLineCaps;
    h.dpcTriCaps = kTriangleCaps;
    h.dwDeviceRenderBitDepth = kBitDepths;
    h.dwDeviceZBufferBitDepth = kBitDepths;
    g.dwNumTextureFormats = 6;
    g.lpTextureFormats = formats;
}

void FillCallbacks(D3DHAL_CALLBACKS& cb) {
    cb = D3DHAL_CALLBACKS{};
    cb.dwSize = sizeof cb;
    cb.ContextCreate = &ChipGuarded<&D3dContextCreate>;
    cb.ContextDestroy = &ChipGuarded<&D3dContextDestroy>;
    cb.ContextDestroyAll = &ChipGuarded<&D3dContextDestroyAll>;
    cb.SceneCapture = &ChipGuarded<&D3dSceneCapture>;
    cb.RenderState = &ChipGuarded<&D3dRenderState>;
    cb.RenderPrimitive = &ChipGuarded<&D3dRenderPrimitive>;
    cb.TextureCreate = &ChipGuarded<&D3dTextureCreate>;
    cb.TextureDestroy = &ChipGuarded<&D3dTextureDestroy>;
    cb.TextureSwap = &ChipGuarded<&D3dTextureSwap>;
    cb.TextureGetSurf = &ChipGuarded<&D3dTextureGetSurf>;
}

// ---- context creation ---------------------------------------------------------------------------
constexpr uint32_t kCommandBase = 0x4000C00;
constexpr uint32_t kRenderModeBase = 0x41000900;
constexpr uint32_t kRenderModeAltBit = 0x200000;    // option word at byte 2140
constexpr uint32_t kRenderModeOptionBit = 0x4000000; // option word at byte 2142
constexpr uint32_t kRenderModeAlways = 0x1000000;
constexpr uint32_t kRenderModeDepthTest = 0x1;
constexpr uint32_t kDestFormat3D = 0x8000000;
constexpr uint32_t kCeiling16 = 0x3F7FFF00; // 1 − 1/65536
constexpr uint32_t kCeiling32 = 0x3F7FFFFF;
constexpr uint16_t kContextFpuMask = 0x6FF;  // 53-bit precision, nearest, every exception masked
constexpr uint32_t kAllSceneOptions = SCENE_ODD_FRAMES | SCENE_NO_TWO_PASS | SCENE_AUTO_MIPS | SCENE_NO_SUPERSAMPLING;

uint32_t InitialRenderMode(const DriverSharedData& s, bool withZ) {
    uint32_t w = kRenderModeBase | kRenderModeAlways;
    if (s.contextRenderModeAlt) w |= kRenderModeAltBit;
    if (s.contextRenderModeBit26) w |= kRenderModeOptionBit;
    return withZ ? w | kRenderModeDepthTest : w;
}

void SetTargetWords(HalContext& c, const DriverSharedData& s) {
    if (DisplayBits() == 16) {
        gDD.d3d.tables.depthCeiling = kCeiling16;
        c.destFormatWord = (s.optionBits & DDOPT_16BPP_565) ? DEST_FORMAT_565 : DEST_FORMAT_555;
    } else {
        gDD.d3d.tables.depthCeiling = kCeiling32;
        c.destFormatWord = DEST_FORMAT_32BPP;
    }
    c.destFormatWord += kDestFormat3D;
    const DDRAWI_DDRAWSURFACE_GBL* g = Global(c.renderTarget);
    c.flags |= (SurfaceCaps(c.renderTarget) & DDSCAPS_PRIMARYSURFACE) ? CTX_PRIMARY | CTX_ALWAYS : CTX_ALWAYS;
    const VIDMEMINFO& v = s.halInfo.vmiData;
    if (g->wHeight == v.dwDisplayHeight && g->wWidth == v.dwDisplayWidth) c.flags |= CTX_DISPLAY_SIZE;
    c.flags |= CTX_SEND_TARGET | CTX_WRAP_U | CTX_WRAP_V;
}

uint32_t SceneOptionsFor(const HalContext& c, const DriverSharedData& s) {
    if (c.flags & CTX_PRIMARY) return kAllSceneOptions;
    uint32_t o = s.autoMipOption ? SCENE_AUTO_MIPS : 0;
    if (s.noTwoPassOption) o |= SCENE_NO_TWO_PASS;
    return o;
}

void InitContext(HalContext& c, const D3DHAL_CONTEXTCREATEDATA& d) {
    const DriverSharedData& s = Shared();
    c.renderTarget = d.lpDDS;
    c.ddObject = d.lpDDGbl;
    c.renderModeWord = InitialRenderMode(s, d.lpDDSZ != nullptr);
    if (d.lpDDSZ) {
        c.zBuffer = d.lpDDSZ;
        c.flags = CTX_WITH_Z | CTX_ZBUFFER;
    }
    SetTargetWords(c, s);
    c.commandWord = kCommandBase;
    c.cullMode = D3DCULL_CCW;
    c.fillMode = D3DFILL_SOLID;
    c.processId = d.dwPID;
    c.fogDensity = 1.0f;
    c.fogEnd = 1.0f;
    c.fogTableDirty = 1;
    gDD.sceneOptions = SceneOptionsFor(c, s);
}

// Releases what a context holds and its handle; the engine must be done with it.
void ReleaseContext(HalContext& c, uint32_t handle) {
    FreeSupersampleBuffers(c);
    FreeTexturesOfContext(handle);
    c.processId = 0;
    HandleFree(gDD.contextPool, handle);
}

void CountContextsGone(uint32_t n) { gDD.d3d.liveContexts -= std::min(n, gDD.d3d.liveContexts); }

// The display's pixels: without a format of its own a surface has them; with one, its pixels
// must be laid out as the display's (alpha bits may fill what the display's pixels leave
// unused).
bool HasDisplayPixels(const DDRAWI_DDRAWSURFACE_LCL* s) {
    if (!HasOwnPixelFormat(s)) return true;
    const DDPIXELFORMAT& f = s->lpGbl->ddpfSurface;
    const DDPIXELFORMAT& d = Shared().halInfo.vmiData.ddpfDisplay;
    return (f.dwFlags & ~DDPF_ALPHAPIXELS) == (d.dwFlags & ~DDPF_ALPHAPIXELS) && f.dwRGBBitCount == d.dwRGBBitCount &&
           f.dwRBitMask == d.dwRBitMask && f.dwGBitMask == d.dwGBitMask && f.dwBBitMask == d.dwBBitMask;
}

int DropSurface(void* record, uint32_t, uintptr_t surface) {
    auto* c = static_cast<HalContext*>(record);
    const auto* s = reinterpret_cast<const DDRAWI_DDRAWSURFACE_LCL*>(surface);
    const bool target = Local(c->renderTarget) == s, z = Local(c->zBuffer) == s;
    if (target) c->renderTarget = nullptr;
    if (z) c->zBuffer = nullptr;
    if (target || z) c->flags |= CTX_SURFACE_GONE;
    return kVisitContinue;
}

} // namespace

bool UnfitTarget(LPDDRAWI_DDRAWSURFACE_INT s) { return !s || BeyondEngine(s) || !HasDisplayPixels(Local(s)); }

void DropFromContexts(const DDRAWI_DDRAWSURFACE_LCL* surface) {
    HandleEnumerate(gDD.contextPool, &DropSurface, reinterpret_cast<uintptr_t>(surface));
}

void FillD3dDriverData(DDHALINFO& info) {
    D3dGlobals& d = gDD.d3d;
    FillTextureFormats(d.textureFormats);
    FillGlobalDriverData(d.driverData, d.textureFormats);
    FillCallbacks(d.callbacks);
    info.lpD3DGlobalDriverData = reinterpret_cast<ULONG_PTR>(&d.driverData);
    info.lpD3DHALCallbacks = reinterpret_cast<ULONG_PTR>(&d.callbacks);
}

void Restore2DRegisters() {
    const DriverSharedData& s = Shared();
    WriteReg(REG_DEST_OFFSET, s.screenOffset);
    WriteReg(REG_DEST_PITCH, s.screenPitch);
    WriteReg(REG_DEST_FORMAT, s.screenDestFormat);
    WriteReg(REG_RENDER_MODE, s.renderMode2D);
    WriteReg(REG_FRAGMENT_OPS, s.fragmentOps2D);
    WriteReg(REG_TEXTURE_MODE, s.textureMode2D);
    WriteReg(REG_2D_DIRECTION, 0);
}

DWORD WINAPI D3dContextCreate(D3DHAL_CONTEXTCREATEDATA* d) {
    const uint32_t bits = DisplayBits();
    if (bits != 16 && bits != 32) return Handled(&d->ddrval, D3DHAL_OUTOFCONTEXTS);
    if (UnfitTarget(d->lpDDS) || (d->lpDDSZ && UnfitZBuffer(d->lpDDSZ)))
        return Handled(&d->ddrval, DDERR_CURRENTLYNOTAVAIL);
    gDD.d3d.fpuContext = gDD.fpuDefault & kContextFpuMask;
    BuildRoutineTables();
    uint32_t handle = 0;
    if (!HandleAlloc(gDD.contextPool, &handle)) return Handled(&d->ddrval, D3DHAL_OUTOFCONTEXTS);
    HalContext* c = LookupContext(handle);
    if (!c) {
        HandleFree(gDD.contextPool, handle);
        return Handled(&d->ddrval, D3DHAL_OUTOFCONTEXTS);
    }
    d->dwhContext = handle;
    *c = HalContext{};
    Shared().revalidate = 0;
    InitContext(*c, *d);
    ++gDD.d3d.liveContexts;
    gDD.d3d.frameCounter = 0;
    gDD.flipCounter = 0;
    return Handled(&d->ddrval, DD_OK);
}

DWORD WINAPI D3dContextDestroy(D3DHAL_CONTEXTDESTROYDATA* d) {
    HalContext* c = LookupContext(d->dwhContext);
    if (!c) return Handled(&d->ddrval, D3DHAL_CONTEXT_BAD);
    // The runtime forgets the context whatever this answers: it goes even when the wait for
    // the engine runs out.
    AfterWait(&WaitEngineIdle, [c, d] {
        c->fogTableAddress = 0;
        ReleaseContext(*c, (uint32_t)d->dwhContext);
        CountContextsGone(1);
    });
    if (gDD.d3d.liveContexts == 0) Restore2DRegisters();
    return Handled(&d->ddrval, DD_OK);
}

namespace {
struct ProcessContexts {
    uint32_t processId;
    uint32_t freed;
};

int FreeContextOfProcess(void* record, uint32_t handle, uintptr_t user) {
    auto* c = static_cast<HalContext*>(record);
    auto* p = reinterpret_cast<ProcessContexts*>(user);
    if (c->processId != p->processId) return kVisitContinue;
    ReleaseContext(*c, handle);
    ++p->freed;
    return kVisitContinue;
}
} // namespace

DWORD WINAPI D3dContextDestroyAll(D3DHAL_CONTEXTDESTROYALLDATA* d) {
    FreeTexturesOfProcess(d->dwPID);
    ProcessContexts p{d->dwPID, 0};
    if (d->dwPID) HandleEnumerate(gDD.contextPool, &FreeContextOfProcess, reinterpret_cast<uintptr_t>(&p));
    // Other processes' contexts stay live and keep their count.
    CountContextsGone(p.freed);
    Restore2DRegisters();
    return Handled(&d->ddrval, DD_OK);
}

int FreeContextRecord(void* record, uint32_t handle, uintptr_t) {
    // The last process is going: the scene buffers go back to the board-memory allocator,
    // which outlives the driver.
    FreeSupersampleBuffers(*static_cast<HalContext*>(record));
    HandleFree(gDD.contextPool, handle);
    return kVisitContinue;
}
