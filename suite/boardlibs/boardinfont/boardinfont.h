// boardinfont: the board-information library for Windows NT. It decides with hookfilter
// whether the suite may run on this driver and board, seeds the view size, and lists the
// board's hardware and driver facts for the status page. Bound by ordinal (the installer
// binds GetDiskVersion by name); labels and words of its texts come from the caller's own
// string table.
#pragma once

#include "win32/kernel.h"

#define BOARDINFO_ORD_WEP 1
#define BOARDINFO_ORD_LIBMAIN 2
#define BOARDINFO_ORD_CHECKDRIVER 6
#define BOARDINFO_ORD_CHECKENVIRONMENT 7
#define BOARDINFO_ORD_CHECKHARDWARE 8
#define BOARDINFO_ORD_GETVIEWDIMENSIONS 10
#define BOARDINFO_ORD_GETMODULENUMBER 12
#define BOARDINFO_ORD_GETENVIRONMENTERROR 16
#define BOARDINFO_ORD_GETHARDWARESTRINGTOTAL 20
#define BOARDINFO_ORD_GETHARDWARELABEL 21
#define BOARDINFO_ORD_GETHARDWARESTRING 22
#define BOARDINFO_ORD_GETBIOSSTRINGTOTAL 30
#define BOARDINFO_ORD_GETBIOSLABEL 31
#define BOARDINFO_ORD_GETBIOSSTRING 32
#define BOARDINFO_ORD_DACSPEEDFROMBIOS 35
#define BOARDINFO_ORD_GETDRIVERSTRINGTOTAL 40
#define BOARDINFO_ORD_GETDRIVERLABEL 41
#define BOARDINFO_ORD_GETDRIVERSTRING 42
#define BOARDINFO_ORD_GETDISKVERSION 47

// The identity value of a driver of the family this library knows, under its mask.
#define BOARDINFO_DRIVER_MASK 0xFF00FF00u
#define BOARDINFO_DRIVER_FAMILY 0x02000200u

// Resources: the driver's product name and the installer's welcome picture.
#define BOARDINFO_STRING_PRODUCT 480
#define BOARDINFO_BITMAP_WELCOME 501

// InfoStringFamily: Total() items, Label(item) a string id of the caller's table,
// String(item, caller's module, buffer, size) the item's value text.
typedef WORD(WINAPI* InfoTotalProc)(void);
typedef UINT(WINAPI* InfoLabelProc)(int item);
typedef int(WINAPI* InfoStringProc)(int item, HMODULE caller, LPSTR buffer, int size);

WINEXPORT BOOL WINAPI WEP(int exitType);
WINEXPORT BOOL WINAPI LibMain(HINSTANCE module, DWORD reason, LPVOID reserved);
WINEXPORT DWORD WINAPI CheckDriver(void);
WINEXPORT DWORD WINAPI CheckEnvironment(void);
WINEXPORT DWORD WINAPI CheckHardware(void);
// View width in the high 16 bits, height in the low 16 bits.
WINEXPORT DWORD WINAPI GetViewDimensions(void);
WINEXPORT DWORD WINAPI GetModuleNumber(void);
WINEXPORT int WINAPI GetEnvironmentError(LPSTR buffer, int size);
WINEXPORT WORD WINAPI GetHardwareStringTotal(void);
WINEXPORT UINT WINAPI GetHardwareLabel(int item);
WINEXPORT int WINAPI GetHardwareString(int item, HMODULE caller, LPSTR buffer, int size);
WINEXPORT WORD WINAPI GetBiosStringTotal(void);
WINEXPORT UINT WINAPI GetBiosLabel(int item);
WINEXPORT int WINAPI GetBiosString(int item, HMODULE caller, LPSTR buffer, int size);
WINEXPORT DWORD WINAPI DACSpeedFromBIOS(void);
WINEXPORT WORD WINAPI GetDriverStringTotal(void);
WINEXPORT UINT WINAPI GetDriverLabel(int item);
WINEXPORT int WINAPI GetDriverString(int item, HMODULE caller, LPSTR buffer, int size);
WINEXPORT BOOL WINAPI GetDiskVersion(LPCSTR folder, LPSTR buffer, int size);
