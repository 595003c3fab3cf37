// The Direct3D side of the Windows 95 driver interface (fifth version): the driver's
// description of the device (D3DHAL_GLOBALDRIVERDATA with the device description and the
// texture formats), its two callback tables, the records it hands out through
// GetDriverInfo, and the request record of every Direct3D callback. Records keep their
// original layouts on the i386 build (asserted there); on x86-64 only their address fields
// grow. A surface in a request is the application's interface on it (DirectDraw's
// DDRAWI_DDRAWSURFACE_INT).
#pragma once

#include "ddraw/d3dtypes.h"
#include "ddraw/ddrawi.h"

// A Direct3D callback: takes its request record, returns DDHAL_DRIVER_HANDLED or
// DDHAL_DRIVER_NOTHANDLED.
typedef DWORD(WINAPI* LPD3DHAL_CALLBACK)(void* request);

struct D3DHAL_D3DEXTENDEDCAPS {
    DWORD dwSize;
    DWORD dwMinTextureWidth;
    DWORD dwMinTextureHeight;
    DWORD dwMaxTextureWidth;
    DWORD dwMaxTextureHeight;
    DWORD dwMinStippleWidth;
    DWORD dwMaxStippleWidth;
    DWORD dwMinStippleHeight;
    DWORD dwMaxStippleHeight;
};
static_assert(sizeof(D3DHAL_D3DEXTENDEDCAPS) == 36, "D3DHAL_D3DEXTENDEDCAPS is 36 bytes");

// ---- results ----------------------------------------------------------------------------------------
#define D3DHAL_CONTEXT_BAD ((HRESULT)0x200)      // the context handle names no live context
#define D3DHAL_OUTOFCONTEXTS ((HRESULT)0x201)    // no context can be made
#define D3DERR_TEXTURE_CREATE_FAILED ((HRESULT)0x887602D1)

// ---- the device description ---------------------------------------------------------------------------
struct D3DTRANSFORMCAPS {
    DWORD dwSize;
    DWORD dwCaps;
};
static_assert(sizeof(D3DTRANSFORMCAPS) == 8, "D3DTRANSFORMCAPS is 8 bytes");

#define D3DLIGHTINGMODEL_RGB 0x00000001
struct D3DLIGHTINGCAPS {
    DWORD dwSize;
    DWORD dwCaps;
    DWORD dwLightingModel;
    DWORD dwNumLights;
};
static_assert(sizeof(D3DLIGHTINGCAPS) == 16, "D3DLIGHTINGCAPS is 16 bytes");

// What the device does with one kind of primitive.
struct D3DPRIMCAPS {
    DWORD dwSize;
    DWORD dwMiscCaps;
    DWORD dwRasterCaps;
    DWORD dwZCmpCaps;
    DWORD dwSrcBlendCaps;
    DWORD dwDestBlendCaps;
    DWORD dwAlphaCmpCaps;
    DWORD dwShadeCaps;
    DWORD dwTextureCaps;
    DWORD dwTextureFilterCaps;
    DWORD dwTextureBlendCaps;
    DWORD dwTextureAddressCaps;
    DWORD dwStippleWidth;
    DWORD dwStippleHeight;
};
static_assert(sizeof(D3DPRIMCAPS) == 56, "D3DPRIMCAPS is 56 bytes");

#define D3DPMISCCAPS_CULLNONE 0x00000010
#define D3DPMISCCAPS_CULLCW 0x00000020
#define D3DPMISCCAPS_CULLCCW 0x00000040

#define D3DPRASTERCAPS_DITHER 0x00000001
#define D3DPRASTERCAPS_ROP2 0x00000002
#define D3DPRASTERCAPS_XOR 0x00000004
#define D3DPRASTERCAPS_PAT 0x00000008
#define D3DPRASTERCAPS_ZTEST 0x00000010
#define D3DPRASTERCAPS_SUBPIXEL 0x00000020
#define D3DPRASTERCAPS_SUBPIXELX 0x00000040
#define D3DPRASTERCAPS_FOGVERTEX 0x00000080
#define D3DPRASTERCAPS_FOGTABLE 0x00000100
#define D3DPRASTERCAPS_STIPPLE 0x00000200
#define D3DPRASTERCAPS_ANTIALIASSORTDEPENDENT 0x00000400
#define D3DPRASTERCAPS_ANTIALIASSORTINDEPENDENT 0x00000800
#define D3DPRASTERCAPS_ANTIALIASEDGES 0x00001000

// Compare functions (Z and alpha).
#define D3DPCMPCAPS_NEVER 0x00000001
#define D3DPCMPCAPS_LESS 0x00000002
#define D3DPCMPCAPS_EQUAL 0x00000004
#define D3DPCMPCAPS_LESSEQUAL 0x00000008
#define D3DPCMPCAPS_GREATER 0x00000010
#define D3DPCMPCAPS_NOTEQUAL 0x00000020
#define D3DPCMPCAPS_GREATEREQUAL 0x00000040
#define D3DPCMPCAPS_ALWAYS 0x00000080

// Blend factors (source and destination).
#define D3DPBLENDCAPS_ZERO 0x00000001
#define D3DPBLENDCAPS_ONE 0x00000002
#define D3DPBLENDCAPS_SRCCOLOR 0x00000004
#define D3DPBLENDCAPS_INVSRCCOLOR 0x00000008
#define D3DPBLENDCAPS_SRCALPHA 0x00000010
#define D3DPBLENDCAPS_INVSRCALPHA 0x00000020
#define D3DPBLENDCAPS_DESTALPHA 0x00000040
#define D3DPBLENDCAPS_INVDESTALPHA 0x00000080
#define D3DPBLENDCAPS_DESTCOLOR 0x00000100
#define D3DPBLENDCAPS_INVDESTCOLOR 0x00000200
#define D3DPBLENDCAPS_SRCALPHASAT 0x00000400
#define D3DPBLENDCAPS_BOTHSRCALPHA 0x00000800
#define D3DPBLENDCAPS_BOTHINVSRCALPHA 0x00001000

#define D3DPSHADECAPS_COLORFLATRGB 0x00000002
#define D3DPSHADECAPS_COLORGOURAUDRGB 0x00000008
#define D3DPSHADECAPS_SPECULARFLATRGB 0x00000080
#define D3DPSHADECAPS_SPECULARGOURAUDRGB 0x00000200
#define D3DPSHADECAPS_ALPHAFLATBLEND 0x00001000
#define D3DPSHADECAPS_ALPHAGOURAUDBLEND 0x00004000
#define D3DPSHADECAPS_FOGFLAT 0x00040000
#define D3DPSHADECAPS_FOGGOURAUD 0x00080000

#define D3DPTEXTURECAPS_PERSPECTIVE 0x00000001
#define D3DPTEXTURECAPS_POW2 0x00000002
#define D3DPTEXTURECAPS_ALPHA 0x00000004
#define D3DPTEXTURECAPS_TRANSPARENCY 0x00000008
#define D3DPTEXTURECAPS_BORDER 0x00000010

#define D3DPTFILTERCAPS_NEAREST 0x00000001
#define D3DPTFILTERCAPS_LINEAR 0x00000002
#define D3DPTFILTERCAPS_MIPNEAREST 0x00000004
#define D3DPTFILTERCAPS_MIPLINEAR 0x00000008
#define D3DPTFILTERCAPS_LINEARMIPNEAREST 0x00000010
#define D3DPTFILTERCAPS_LINEARMIPLINEAR 0x00000020

#define D3DPTBLENDCAPS_DECAL 0x00000001
#define D3DPTBLENDCAPS_MODULATE 0x00000002
#define D3DPTBLENDCAPS_DECALALPHA 0x00000004
#define D3DPTBLENDCAPS_MODULATEALPHA 0x00000008
#define D3DPTBLENDCAPS_COPY 0x00000040

#define D3DPTADDRESSCAPS_WRAP 0x00000001
#define D3DPTADDRESSCAPS_MIRROR 0x00000002
#define D3DPTADDRESSCAPS_CLAMP 0x00000004
#define D3DPTADDRESSCAPS_BORDER 0x00000008
#define D3DPTADDRESSCAPS_INDEPENDENTUV 0x00000010

// D3DDEVICEDESC.dwFlags: which members are valid.
#define D3DDD_COLORMODEL 0x00000001
#define D3DDD_DEVCAPS 0x00000002
#define D3DDD_TRANSFORMCAPS 0x00000004
#define D3DDD_LIGHTINGCAPS 0x00000008
#define D3DDD_BCLIPPING 0x00000010
#define D3DDD_LINECAPS 0x00000020
#define D3DDD_TRICAPS 0x00000040
#define D3DDD_DEVICERENDERBITDEPTH 0x00000080
#define D3DDD_DEVICEZBUFFERBITDEPTH 0x00000100
#define D3DDD_MAXBUFFERSIZE 0x00000200
#define D3DDD_MAXVERTEXCOUNT 0x00000400

#define D3DCOLOR_RGB 2

#define D3DDEVCAPS_FLOATTLVERTEX 0x00000001
#define D3DDEVCAPS_EXECUTESYSTEMMEMORY 0x00000010
#define D3DDEVCAPS_EXECUTEVIDEOMEMORY 0x00000020
#define D3DDEVCAPS_TLVERTEXSYSTEMMEMORY 0x00000040
#define D3DDEVCAPS_TLVERTEXVIDEOMEMORY 0x00000080
#define D3DDEVCAPS_TEXTURESYSTEMMEMORY 0x00000100
#define D3DDEVCAPS_TEXTUREVIDEOMEMORY 0x00000200
#define D3DDEVCAPS_DRAWPRIMTLVERTEX 0x00000400
#define D3DDEVCAPS_CANRENDERAFTERFLIP 0x00000800
#define D3DDEVCAPS_TEXTURENONLOCALVIDMEM 0x00001000

// Bit depths of render targets and Z buffers.
#define DDBD_8 0x00000800
#define DDBD_16 0x00000400
#define DDBD_24 0x00000200
#define DDBD_32 0x00000100

// The device description of the first version.
struct D3DDEVICEDESC_V1 {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dcmColorModel;
    DWORD dwDevCaps;
    D3DTRANSFORMCAPS dtcTransformCaps;
    BOOL bClipping;
    D3DLIGHTINGCAPS dlcLightingCaps;
    D3DPRIMCAPS dpcLineCaps;
    D3DPRIMCAPS dpcTriCaps;
    DWORD dwDeviceRenderBitDepth;
    DWORD dwDeviceZBufferBitDepth;
    DWORD dwMaxBufferSize;
    DWORD dwMaxVertexCount;
};
static_assert(sizeof(D3DDEVICEDESC_V1) == 172, "D3DDEVICEDESC_V1 is 172 bytes");

struct D3DHAL_GLOBALDRIVERDATA {
    DWORD dwSize;
    D3DDEVICEDESC_V1 hwCaps;
    DWORD dwNumVertices;
    DWORD dwNumClipVertices;
    DWORD dwNumTextureFormats;
    LPDDSURFACEDESC lpTextureFormats;
};
LAYOUT_ASSERT_I386(sizeof(D3DHAL_GLOBALDRIVERDATA) == 192, "D3DHAL_GLOBALDRIVERDATA is 192 bytes");

// ---- request records ----------------------------------------------------------------------------------
struct D3DHAL_CONTEXTCREATEDATA {
    LPDDRAWI_DIRECTDRAW_GBL lpDDGbl;
    LPDDRAWI_DDRAWSURFACE_INT lpDDS;  // the render target
    LPDDRAWI_DDRAWSURFACE_INT lpDDSZ; // its Z buffer, or null
    DWORD dwPID;                      // the creating process
    ULONG_PTR dwhContext;             // out: the context handle
    HRESULT ddrval;
};

struct D3DHAL_CONTEXTDESTROYDATA {
    ULONG_PTR dwhContext;
    HRESULT ddrval;
};

struct D3DHAL_CONTEXTDESTROYALLDATA {
    DWORD dwPID;
    HRESULT ddrval;
};

#define D3DHAL_SCENE_CAPTURE_START 0
#define D3DHAL_SCENE_CAPTURE_END 1
struct D3DHAL_SCENECAPTUREDATA {
    ULONG_PTR dwhContext;
    DWORD dwFlag;
    HRESULT ddrval;
};

// dwCount state changes (D3DSTATE) at dwOffset in the execute buffer.
struct D3DHAL_RENDERSTATEDATA {
    ULONG_PTR dwhContext;
    DWORD dwOffset;
    DWORD dwCount;
    LPDDRAWI_DDRAWSURFACE_INT lpExeBuf;
    HRESULT ddrval;
};

// One primitive instruction of an execute buffer: its data records at dwOffset, the
// transformed vertices at dwTLOffset of the vertex buffer.
struct D3DHAL_RENDERPRIMITIVEDATA {
    ULONG_PTR dwhContext;
    DWORD dwOffset;
    DWORD dwStatus; // D3DSTATUS_*
    LPDDRAWI_DDRAWSURFACE_INT lpExeBuf;
    DWORD dwTLOffset;
    LPDDRAWI_DDRAWSURFACE_INT lpTLBuf;
    D3DINSTRUCTION diInstruction;
    HRESULT ddrval;
};

struct D3DHAL_TEXTURECREATEDATA {
    ULONG_PTR dwhContext;
    LPDDRAWI_DDRAWSURFACE_INT lpDDS;
    DWORD dwHandle; // out
    HRESULT ddrval;
};

struct D3DHAL_TEXTUREDESTROYDATA {
    ULONG_PTR dwhContext;
    DWORD dwHandle;
    HRESULT ddrval;
};

struct D3DHAL_TEXTURESWAPDATA {
    ULONG_PTR dwhContext;
    DWORD dwHandle1;
    DWORD dwHandle2;
    HRESULT ddrval;
};

struct D3DHAL_TEXTUREGETSURFDATA {
    ULONG_PTR dwhContext;
    LPDDRAWI_DDRAWSURFACE_INT lpDDS; // out
    DWORD dwHandle;
    HRESULT ddrval;
};

struct D3DHAL_SETRENDERTARGETDATA {
    ULONG_PTR dwhContext;
    LPDDRAWI_DDRAWSURFACE_INT lpDDS;
    LPDDRAWI_DDRAWSURFACE_INT lpDDSZ;
    HRESULT ddrval;
};

struct D3DHAL_DRAWONEPRIMITIVEDATA {
    ULONG_PTR dwhContext;
    DWORD dwFlags;
    DWORD PrimitiveType; // D3DPT_*
    DWORD VertexType;    // D3DVT_*; the driver takes every vertex as D3DTLVERTEX
    LPVOID lpvVertices;
    DWORD dwNumVertices;
    DWORD dwReserved;
    HRESULT ddrval;
};

struct D3DHAL_DRAWONEINDEXEDPRIMITIVEDATA {
    ULONG_PTR dwhContext;
    DWORD dwFlags;
    DWORD PrimitiveType;
    DWORD VertexType;
    LPVOID lpvVertices;
    DWORD dwNumVertices;
    DWORD dwReserved;
    LPWORD lpwIndices;
    DWORD dwNumIndices;
    HRESULT ddrval;
};

// A command stream of DrawPrimitives: each header is followed by its state changes
// (D3DSTATE), then, from the next 32-byte boundary, its vertices; the next header follows
// the vertices. A header with no vertices ends the stream.
struct D3DHAL_DRAWPRIMCOUNTS {
    WORD wNumStateChanges;
    WORD wPrimitiveType;
    WORD wVertexType;
    WORD wNumVertices;
};
static_assert(sizeof(D3DHAL_DRAWPRIMCOUNTS) == 8, "D3DHAL_DRAWPRIMCOUNTS is 8 bytes");

struct D3DHAL_DRAWPRIMITIVESDATA {
    ULONG_PTR dwhContext;
    DWORD dwFlags;
    LPVOID lpvData;
    DWORD dwFVFControl;
    HRESULT ddrval;
};

// ---- the first callback table -----------------------------------------------------------------------
typedef DWORD(WINAPI* LPD3DHAL_CONTEXTCREATECB)(D3DHAL_CONTEXTCREATEDATA*);
typedef DWORD(WINAPI* LPD3DHAL_CONTEXTDESTROYCB)(D3DHAL_CONTEXTDESTROYDATA*);
typedef DWORD(WINAPI* LPD3DHAL_CONTEXTDESTROYALLCB)(D3DHAL_CONTEXTDESTROYALLDATA*);
typedef DWORD(WINAPI* LPD3DHAL_SCENECAPTURECB)(D3DHAL_SCENECAPTUREDATA*);
typedef DWORD(WINAPI* LPD3DHAL_RENDERSTATECB)(D3DHAL_RENDERSTATEDATA*);
typedef DWORD(WINAPI* LPD3DHAL_RENDERPRIMITIVECB)(D3DHAL_RENDERPRIMITIVEDATA*);
typedef DWORD(WINAPI* LPD3DHAL_TEXTURECREATECB)(D3DHAL_TEXTURECREATEDATA*);
typedef DWORD(WINAPI* LPD3DHAL_TEXTUREDESTROYCB)(D3DHAL_TEXTUREDESTROYDATA*);
typedef DWORD(WINAPI* LPD3DHAL_TEXTURESWAPCB)(D3DHAL_TEXTURESWAPDATA*);
typedef DWORD(WINAPI* LPD3DHAL_TEXTUREGETSURFCB)(D3DHAL_TEXTUREGETSURFDATA*);

// The context, scene, state, primitive and texture calls; the matrix, material and light
// calls of a transforming device and the runtime's reserved entries stay empty here.
struct D3DHAL_CALLBACKS {
    DWORD dwSize;
    LPD3DHAL_CONTEXTCREATECB ContextCreate;
    LPD3DHAL_CONTEXTDESTROYCB ContextDestroy;
    LPD3DHAL_CONTEXTDESTROYALLCB ContextDestroyAll;
    LPD3DHAL_SCENECAPTURECB SceneCapture;
    LPD3DHAL_CALLBACK lpReserved10;
    LPD3DHAL_CALLBACK lpReserved11;
    LPD3DHAL_RENDERSTATECB RenderState;
    LPD3DHAL_RENDERPRIMITIVECB RenderPrimitive;
    DWORD dwReserved;
    LPD3DHAL_TEXTURECREATECB TextureCreate;
    LPD3DHAL_TEXTUREDESTROYCB TextureDestroy;
    LPD3DHAL_TEXTURESWAPCB TextureSwap;
    LPD3DHAL_TEXTUREGETSURFCB TextureGetSurf;
    LPD3DHAL_CALLBACK lpUnused[21]; // matrices, materials, lights and reserved entries
};
LAYOUT_ASSERT_I386(sizeof(D3DHAL_CALLBACKS) == 140, "D3DHAL_CALLBACKS is 140 bytes");

// ---- the second callback table (GetDriverInfo, GUID_D3DCallbacks2) ----------------------------------
typedef DWORD(WINAPI* LPD3DHAL_SETRENDERTARGETCB)(D3DHAL_SETRENDERTARGETDATA*);
typedef DWORD(WINAPI* LPD3DHAL_DRAWONEPRIMITIVECB)(D3DHAL_DRAWONEPRIMITIVEDATA*);
typedef DWORD(WINAPI* LPD3DHAL_DRAWONEINDEXEDPRIMITIVECB)(D3DHAL_DRAWONEINDEXEDPRIMITIVEDATA*);
typedef DWORD(WINAPI* LPD3DHAL_DRAWPRIMITIVESCB)(D3DHAL_DRAWPRIMITIVESDATA*);

#define D3DHAL2_CB32_SETRENDERTARGET 0x00000001
#define D3DHAL2_CB32_CLEAR 0x00000002
#define D3DHAL2_CB32_DRAWONEPRIMITIVE 0x00000004
#define D3DHAL2_CB32_DRAWONEINDEXEDPRIMITIVE 0x00000008
#define D3DHAL2_CB32_DRAWPRIMITIVES 0x00000010

struct D3DHAL_CALLBACKS2 {
    DWORD dwSize;
    DWORD dwFlags;
    LPD3DHAL_SETRENDERTARGETCB SetRenderTarget;
    LPD3DHAL_CALLBACK Clear;
    LPD3DHAL_DRAWONEPRIMITIVECB DrawOnePrimitive;
    LPD3DHAL_DRAWONEINDEXEDPRIMITIVECB DrawOneIndexedPrimitive;
    LPD3DHAL_DRAWPRIMITIVESCB DrawPrimitives;
};
LAYOUT_ASSERT_I386(sizeof(D3DHAL_CALLBACKS2) == 28, "D3DHAL_CALLBACKS2 is 28 bytes");
