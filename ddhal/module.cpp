// The library's export table: DriverInit, which the DirectDraw runtime calls by name.
#include "ddhal.h"
#include "plat/module.h"

DECLARE_MODULE("DDHAL.DLL", &DdhalDllEntry, MODULE_EXPORT_FN(1, DriverInit))
