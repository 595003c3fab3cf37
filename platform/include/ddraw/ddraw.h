// DirectDraw as applications and drivers both see it: surface descriptions, pixel formats,
// colour keys, blit effects, capability bits and result codes of the Windows 95 DirectDraw
// of the fifth version. Values are the documented ones; records keep their original
// layouts on the i386 build.
#pragma once

#include "win32/base.h"
#include "win32/com.h"
#include "win32/gdi.h"

typedef RECT RECTL;
typedef RECT* LPRECTL;

// Each argument is cut to its low byte and the first character goes in the low byte. For example,
// 'U', 'Y', 'V', 'Y' (0x55, 0x59, 0x56, 0x59) packs to 0x59565955.
#define MAKEFOURCC(a, b, c, d) \
    ((DWORD)(BYTE)(a) | ((DWORD)(BYTE)(b) << 8) | ((DWORD)(BYTE)(c) << 16) | ((DWORD)(BYTE)(d) << 24))
// These codes go in DDPIXELFORMAT.dwFourCC when DDPF_FOURCC is set in its dwFlags.
#define FOURCC_UYVY MAKEFOURCC('U', 'Y', 'V', 'Y')
#define FOURCC_YUY2 MAKEFOURCC('Y', 'U', 'Y', '2')

// ---- result codes -------------------------------------------------------------------------
#define DD_OK 0
// The general failures reuse COM's standard HRESULTs, so a driver or application can compare
// against E_FAIL, E_INVALIDARG or E_NOTIMPL directly.
#define DDERR_GENERIC E_FAIL
#define DDERR_INVALIDPARAMS E_INVALIDARG
#define DDERR_UNSUPPORTED E_NOTIMPL
// Every DirectDraw-specific code has the top bit set, so it is negative as an HRESULT and FAILED()
// holds for it.
#define DDERR_CURRENTLYNOTAVAIL ((HRESULT)0x88760028)
#define DDERR_INVALIDPIXELFORMAT ((HRESULT)0x88760091)
#define DDERR_INVALIDRECT ((HRESULT)0x88760096)
#define DDERR_SURFACEBUSY ((HRESULT)0x887600A0)
#define DDERR_OUTOFVIDEOMEMORY ((HRESULT)0x8876017C)
#define DDERR_SURFACELOST ((HRESULT)0x887601C2)
#define DDERR_VERTICALBLANKINPROGRESS ((HRESULT)0x88760219)
// The hardware is busy. Callers that pass DDBLT_WAIT or DDFLIP_WAIT ask the runtime to keep
// retrying rather than return this.
#define DDERR_WASSTILLDRAWING ((HRESULT)0x8876021C)

// ---- surface capabilities (DDSCAPS.dwCaps) ----------------------------------------------
#define DDSCAPS_ALPHA 0x00000002
// Each value is a single bit, so capabilities are OR'd together in one dwCaps word.
#define DDSCAPS_BACKBUFFER 0x00000004
#define DDSCAPS_COMPLEX 0x00000008
#define DDSCAPS_FLIP 0x00000010
#define DDSCAPS_FRONTBUFFER 0x00000020
#define DDSCAPS_OFFSCREENPLAIN 0x00000040
#define DDSCAPS_OVERLAY 0x00000080
#define DDSCAPS_PALETTE 0x00000100
#define DDSCAPS_PRIMARYSURFACE 0x00000200
#define DDSCAPS_SYSTEMMEMORY 0x00000800
#define DDSCAPS_TEXTURE 0x00001000
#define DDSCAPS_3DDEVICE 0x00002000
#define DDSCAPS_VIDEOMEMORY 0x00004000
#define DDSCAPS_VISIBLE 0x00008000
#define DDSCAPS_WRITEONLY 0x00010000
#define DDSCAPS_ZBUFFER 0x00020000
#define DDSCAPS_OWNDC 0x00040000
#define DDSCAPS_MODEX 0x00200000
#define DDSCAPS_MIPMAP 0x00400000
#define DDSCAPS_ALLOCONLOAD 0x04000000
#define DDSCAPS_LOCALVIDMEM 0x10000000
#define DDSCAPS_NONLOCALVIDMEM 0x20000000

// Surface descriptions, heaps and capability records embed this four-byte record by value.
struct DDSCAPS {
    DWORD dwCaps;
};
static_assert(sizeof(DDSCAPS) == 4, "DDSCAPS is one word");

// ---- pixel formats ------------------------------------------------------------------------
#define DDPF_ALPHAPIXELS 0x00000001
#define DDPF_ALPHA 0x00000002
#define DDPF_FOURCC 0x00000004
#define DDPF_PALETTEINDEXED4 0x00000008
#define DDPF_PALETTEINDEXED8 0x00000020
#define DDPF_RGB 0x00000040
#define DDPF_ZBUFFER 0x00000400

// dwFlags decides which name of each union is meaningful: the RGB names with DDPF_RGB, the YUV
// names with DDPF_FOURCC, dwZBufferBitDepth with DDPF_ZBUFFER. For example, a 16-bit 5-6-5 format
// has a count of 16 and masks 0xF800, 0x07E0 and 0x001F.
struct DDPIXELFORMAT {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwFourCC;
    union {
        DWORD dwRGBBitCount;
        DWORD dwYUVBitCount;
        DWORD dwZBufferBitDepth;
        DWORD dwAlphaBitDepth;
    };
    union {
        DWORD dwRBitMask;
        DWORD dwYBitMask;
    };
    union {
        DWORD dwGBitMask;
        DWORD dwUBitMask;
    };
    union {
        DWORD dwBBitMask;
        DWORD dwVBitMask;
    };
    union {
        // Read only when DDPF_ALPHAPIXELS is set.
        DWORD dwRGBAlphaBitMask;
        DWORD dwYUVAlphaBitMask;
    };
};
typedef DDPIXELFORMAT* LPDDPIXELFORMAT;
// The record holds no addresses, so it has the same 32 bytes on both builds.
static_assert(sizeof(DDPIXELFORMAT) == 32, "DDPIXELFORMAT is 32 bytes");

// ---- colour keys ---------------------------------------------------------------------------
struct DDCOLORKEY {
    // Low and high bound an inclusive range of keyed pixel values. A single key colour puts the
    // same value in both.
    DWORD dwColorSpaceLowValue;
    DWORD dwColorSpaceHighValue;
};
typedef DDCOLORKEY* LPDDCOLORKEY;

// SetColorKey flags.
#define DDCKEY_COLORSPACE 0x00000001
#define DDCKEY_DESTBLT 0x00000002
#define DDCKEY_DESTOVERLAY 0x00000004
#define DDCKEY_SRCBLT 0x00000008
#define DDCKEY_SRCOVERLAY 0x00000010

// ---- surface description -----------------------------------------------------------------
#define DDSD_CAPS 0x00000001
#define DDSD_HEIGHT 0x00000002
#define DDSD_WIDTH 0x00000004
#define DDSD_PITCH 0x00000008
#define DDSD_BACKBUFFERCOUNT 0x00000020
#define DDSD_ZBUFFERBITDEPTH 0x00000040
#define DDSD_PIXELFORMAT 0x00001000
#define DDSD_MIPMAPCOUNT 0x00020000

// dwFlags (DDSD_*) says which fields the caller filled or the runtime must return. Fields whose
// bit is clear are not read.
struct DDSURFACEDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwHeight;
    DWORD dwWidth;
    // Bytes from the start of one row to the next. It is signed, and it can exceed the width times
    // the bytes per pixel.
    LONG lPitch;
    DWORD dwBackBufferCount;
    // The name in use follows dwFlags, for example DDSD_MIPMAPCOUNT or DDSD_ZBUFFERBITDEPTH.
    union {
        DWORD dwMipMapCount;
        DWORD dwZBufferBitDepth;
        DWORD dwRefreshRate;
    };
    DWORD dwAlphaBitDepth;
    DWORD dwReserved;
    LPVOID lpSurface;
    DDCOLORKEY ddckCKDestOverlay;
    DDCOLORKEY ddckCKDestBlt;
    DDCOLORKEY ddckCKSrcOverlay;
    DDCOLORKEY ddckCKSrcBlt;
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS ddsCaps;
};
typedef DDSURFACEDESC* LPDDSURFACEDESC;
// lpSurface is an address, so the 108 bytes are asserted only on the i386 build.
LAYOUT_ASSERT_I386(sizeof(DDSURFACEDESC) == 108, "DDSURFACEDESC is 108 bytes");

// ---- blits ---------------------------------------------------------------------------------
#define DDBLT_ASYNC 0x00000200
#define DDBLT_COLORFILL 0x00000400
#define DDBLT_DDFX 0x00000800
#define DDBLT_DDROPS 0x00001000
#define DDBLT_KEYDEST 0x00002000
#define DDBLT_KEYDESTOVERRIDE 0x00004000
#define DDBLT_KEYSRC 0x00008000
#define DDBLT_KEYSRCOVERRIDE 0x00010000
#define DDBLT_ROP 0x00020000
#define DDBLT_ROTATIONANGLE 0x00040000
#define DDBLT_WAIT 0x01000000
#define DDBLT_DEPTHFILL 0x02000000

// DDBLTFX.dwDDFX
#define DDBLTFX_ARITHSTRETCHY 0x00000001
#define DDBLTFX_MIRRORLEFTRIGHT 0x00000002
#define DDBLTFX_MIRRORUPDOWN 0x00000004
#define DDBLTFX_NOTEARING 0x00000008
#define DDBLTFX_ROTATE180 0x00000010
#define DDBLTFX_ROTATE270 0x00000020
#define DDBLTFX_ROTATE90 0x00000040

// Blits carry GDI's raster operations (ROP3 codes: SRCCOPY …, win32/gdi.h).

struct DDBLTFX {
    DWORD dwSize;
    DWORD dwDDFX;
    DWORD dwROP;
    DWORD dwDDROP;
    DWORD dwRotationAngle;
    DWORD dwZBufferOpCode;
    DWORD dwZBufferLow;
    DWORD dwZBufferHigh;
    DWORD dwZBufferBaseDest;
    DWORD dwZDestConstBitDepth;
    DWORD dwZDestConst; // or a Z surface (the runtime's, 32 bits on Windows 95)
    DWORD dwZSrcConstBitDepth;
    DWORD dwZSrcConst;
    DWORD dwAlphaEdgeBlendBitDepth;
    DWORD dwAlphaEdgeBlend;
    DWORD dwReserved;
    DWORD dwAlphaDestConstBitDepth;
    DWORD dwAlphaDestConst;
    DWORD dwAlphaSrcConstBitDepth;
    DWORD dwAlphaSrcConst;
    // The name matches the fill flag: dwFillColor for DDBLT_COLORFILL and dwFillDepth for
    // DDBLT_DEPTHFILL.
    union {
        DWORD dwFillColor;
        DWORD dwFillDepth;
        DWORD dwFillPixel;
    };
    DDCOLORKEY ddckDestColorkey;
    DDCOLORKEY ddckSrcColorkey;
};
typedef DDBLTFX* LPDDBLTFX;
static_assert(sizeof(DDBLTFX) == 100, "DDBLTFX is 100 bytes");

// ---- flip, status and vertical blank -----------------------------------------------------
#define DDFLIP_WAIT 0x00000001

// These are question forms: can an operation be queued now, or has the last one finished.
#define DDGBS_CANBLT 0x00000001
#define DDGBS_ISBLTDONE 0x00000002
#define DDGFS_CANFLIP 0x00000001
#define DDGFS_ISFLIPDONE 0x00000002

// Wait until the vertical blank begins, or until it ends. The event form is given an event rather
// than blocking.
#define DDWAITVB_BLOCKBEGIN 0x00000001
#define DDWAITVB_BLOCKBEGINEVENT 0x00000002
#define DDWAITVB_BLOCKEND 0x00000004

// ---- capabilities (DDCORECAPS) --------------------------------------------------------------
#define DDCAPS_3D 0x00000001
#define DDCAPS_BLT 0x00000040
#define DDCAPS_BLTFOURCC 0x00000100
#define DDCAPS_BLTSTRETCH 0x00000200
#define DDCAPS_GDI 0x00000400
#define DDCAPS_READSCANLINE 0x00020000
#define DDCAPS_COLORKEY 0x00400000
#define DDCAPS_COLORKEYHWASSIST 0x01000000
#define DDCAPS_BLTCOLORFILL 0x04000000
#define DDCAPS_BLTDEPTHFILL 0x10000000

#define DDCAPS2_NONLOCALVIDMEM 0x00000200

// A form ending in N allows only integer factors, while the plain form allows arbitrary ones.
#define DDFXCAPS_BLTARITHSTRETCHYN 0x00000010
#define DDFXCAPS_BLTARITHSTRETCHY 0x00000020
#define DDFXCAPS_BLTROTATION90 0x00000200
#define DDFXCAPS_BLTSHRINKX 0x00000400
#define DDFXCAPS_BLTSHRINKXN 0x00000800
#define DDFXCAPS_BLTSHRINKY 0x00001000
#define DDFXCAPS_BLTSHRINKYN 0x00002000
#define DDFXCAPS_BLTSTRETCHX 0x00004000
#define DDFXCAPS_BLTSTRETCHXN 0x00008000
#define DDFXCAPS_BLTSTRETCHY 0x00010000
#define DDFXCAPS_BLTSTRETCHYN 0x00020000

// These are bits of DDCORECAPS.dwCKeyCaps.
#define DDCKEYCAPS_DESTBLT 0x00000001
#define DDCKEYCAPS_SRCBLT 0x00000200

// Raster-operation bit sets have one bit per ROP3 index: 256 bits in eight words.
#define DD_ROP_SPACE 8
