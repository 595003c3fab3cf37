// The Direct3D side of the Windows 95 driver interface (fifth version): the records a
// driver hands out through GetDriverInfo. The request records of the Direct3D callbacks
// belong with the callbacks that take them.
#pragma once

#include "ddraw/ddrawi.h"

// A Direct3D callback: takes its request record, returns DDHAL_DRIVER_HANDLED or
// DDHAL_DRIVER_NOTHANDLED.
typedef DWORD(WINAPI* LPD3DHAL_CALLBACK)(void* request);

#define D3DHAL2_CB32_SETRENDERTARGET 0x00000001
#define D3DHAL2_CB32_CLEAR 0x00000002
#define D3DHAL2_CB32_DRAWONEPRIMITIVE 0x00000004
#define D3DHAL2_CB32_DRAWONEINDEXEDPRIMITIVE 0x00000008
#define D3DHAL2_CB32_DRAWPRIMITIVES 0x00000010

struct D3DHAL_CALLBACKS2 {
    DWORD dwSize;
    DWORD dwFlags;
    LPD3DHAL_CALLBACK SetRenderTarget;
    LPD3DHAL_CALLBACK Clear;
    LPD3DHAL_CALLBACK DrawOnePrimitive;
    LPD3DHAL_CALLBACK DrawOneIndexedPrimitive;
    LPD3DHAL_CALLBACK DrawPrimitives;
};
LAYOUT_ASSERT_I386(sizeof(D3DHAL_CALLBACKS2) == 28, "D3DHAL_CALLBACKS2 is 28 bytes");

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
