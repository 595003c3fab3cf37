// VERSION: a file's version. A module keeps its fixed file information in its image
// (DECLARE_MODULE_VERSION); GetFileVersionInfoA finds it in the file, looked up by name as
// libraries are (the system directory, the Windows directory, then PATH), and the block it
// fills holds that record, which VerQueryValueA answers for the root block "\".
#pragma once

#include "win32/base.h"

struct VS_FIXEDFILEINFO {
    DWORD dwSignature;
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52, "VS_FIXEDFILEINFO is 52 bytes");

#define VS_FFI_SIGNATURE 0xFEEF04BDu
#define VS_FFI_STRUCVERSION 0x00010000u
#define VOS_NT_WINDOWS32 0x00040004u
#define VFT_DLL 2u

WINBASEAPI DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR file, LPDWORD handle);
WINBASEAPI BOOL WINAPI GetFileVersionInfoA(LPCSTR file, DWORD handle, DWORD size, LPVOID data);
WINBASEAPI BOOL WINAPI VerQueryValueA(const void* block, LPCSTR subBlock, void** buffer, UINT* length);

// The module's version a.b.c.d, kept in its image.
#define DECLARE_MODULE_VERSION(a, b, c, d)                                                                       \
    __attribute__((used)) static const VS_FIXEDFILEINFO kModuleVersion_ = {                                      \
        VS_FFI_SIGNATURE, VS_FFI_STRUCVERSION, ((a) << 16) | (b), ((c) << 16) | (d), ((a) << 16) | (b),          \
        ((c) << 16) | (d), 0x3F, 0, VOS_NT_WINDOWS32, VFT_DLL, 0, 0, 0}
