// What the DirectDraw side needs of the Direct3D side: its driver data in DDHALINFO, the
// second callback table and the release of its pool records.
#pragma once

#include "ddraw/d3dhal.h"
#include "ddhal.h"

// Stores the addresses of the global driver data and the Direct3D callback table into
// DDHALINFO's two Direct3D fields.
void FillD3dDriverData(DDHALINFO& info);
DWORD WINAPI D3dSetRenderTarget(void* request);
DWORD WINAPI D3dDrawOnePrimitive(void* request);
DWORD WINAPI D3dDrawOneIndexedPrimitive(void* request);
DWORD WINAPI D3dDrawPrimitives(void* request);
