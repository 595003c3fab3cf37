// A look library that exports only two of the six drawing entries.
#include "plat/module.h"
#include "win32/gdi.h"

WINEXPORT void WINAPI DrawSurfaceArea(HDC, const RECT*) {}
WINEXPORT COLORREF WINAPI GetVeneerRGB(UINT) { return RGB(1, 2, 3); }

DECLARE_MODULE("skinlook.DLL", nullptr, MODULE_EXPORT_FN(0, DrawSurfaceArea), MODULE_EXPORT_FN(0, GetVeneerRGB))
