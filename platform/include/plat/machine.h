// The simulated machine's root folder, Windows path mapping and test controls of the
// platform core.
#pragma once

#include "win32/base.h"

#define PLATAPI extern "C" __attribute__((visibility("default")))

// The machine root holds the drives: C:\ is <root>/c. Set by a test or tool; otherwise
// taken from the environment variable CASCADE_ROOT at first use. Setting it installs a
// new machine: the machine settings below return to their defaults, the current directory
// of every drive to its root, and program handlers (plat/process.h) are dropped.
PLATAPI void PlatSetMachineRoot(const char* linuxDir);
PLATAPI const char* PlatGetMachineRoot(void);

// Maps a Windows path ("C:\\WINDOWS\\SYSTEM\\x.dll", or relative to the process's current
// directory, C:\ at start) to the Linux path under the root, resolving every existing component
// case-insensitively. A missing last component keeps the given spelling (for creation).
// An absolute Linux path (starting with '/') is returned as it stands. Returns FALSE
// when the result does not fit or the path names no drive the machine has.
PLATAPI BOOL PlatMapPath(const char* winPath, char* out, size_t outSize);

// Allocation-failure injection for LocalAlloc/LocalReAlloc: after `successes` more
// successful allocations, the next `failures` fail. PlatFailAllocations(-1, 0) turns it off.
PLATAPI void PlatFailAllocations(int successes, int failures);
// Blocks currently allocated through the local heap.
PLATAPI size_t PlatLocalBlockCount(void);

// The virtual clock behind GetTickCount and Sleep, in milliseconds. Sleep(ms) advances it
// by ms and never really waits; timers and waits with a time-out read it.
PLATAPI void PlatAdvanceClock(DWORD ms);
PLATAPI DWORD PlatGetClock(void);

// ---- machine settings ----------------------------------------------------------------------------
// Settings of this process's view of the machine; a test or tool sets them after the root.

// The Windows version that GetVersion and GetVersionExA report. Default: Windows 95
// (VER_PLATFORM_WIN32_WINDOWS 4.0.950). NT 4.0 is (VER_PLATFORM_WIN32_NT, 4, 0, 1381).
// `servicePack` is szCSDVersion (nullptr: empty).
PLATAPI void PlatSetWindowsVersion(DWORD platformId, DWORD major, DWORD minor, DWORD build,
                                   const char* servicePack);
static inline void PlatSetWindows95(void) { PlatSetWindowsVersion(1, 4, 0, 950, ""); }
static inline void PlatSetWindowsNT4(void) { PlatSetWindowsVersion(2, 4, 0, 1381, "Service Pack 3"); }
// TRUE on the NT platform.
PLATAPI BOOL PlatIsWindowsNT(void);

// The system and user locale (GetSystemDefaultLCID …). Default: English (United States),
// 0x409. Any identifier is taken; GetLocaleInfoA knows English (US, UK), German (0x407,
// 0x807, 0xC07), French (0x40C, 0x80C, 0xC0C, 0x100C), Italian (0x410, 0x810), Spanish
// (0x40A, 0x80A, 0xC0A), Japanese, Korean, Chinese (0x404, 0x804), Swedish, Danish,
// Norwegian, Finnish, Thai, Dutch and Portuguese (0x416, 0x816), and fails for the rest.
PLATAPI void PlatSetLocale(DWORD lcid);

// Drives: C: is fixed, and any other letter whose folder exists under the root is fixed
// too, unless a type is set here (DRIVE_CDROM for the CD drive, DRIVE_REMOVABLE …). A drive
// with a type set exists even without its folder: it has no medium then.
PLATAPI void PlatSetDriveType(char letter, UINT type);
// Volume label of a drive (default: none).
PLATAPI void PlatSetVolumeLabel(char letter, const char* label);
// Free and total bytes of a drive (default: 200 MB free of 1 GB; a CD has none free). Windows
// 95 reports at most 2 GB of either.
PLATAPI void PlatSetDiskSpace(char letter, ULONGLONG freeBytes, ULONGLONG totalBytes);

// The computer name (default "CASCADE").
PLATAPI void PlatSetComputerName(const char* name);

// Marks a file as in use by a running program (or clears the mark): it can be read, but not
// opened for writing, replaced, moved or deleted (ERROR_SHARING_VIOLATION). Kept under the
// root, so every process of the machine sees it. FALSE when the path does not map.
PLATAPI BOOL PlatSetFileInUse(const char* winPath, BOOL inUse);
