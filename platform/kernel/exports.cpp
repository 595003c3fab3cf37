// KERNEL32's own export table. The Win16 lock is reached by ordinal only (93, 97, 98), as
// on Windows 95.
#include "kernel_internal.h"
#include "plat/module.h"
#include "plat/win16.h"

namespace {

// Stores the address of the process's Win16 lock; a null out pointer is ignored.
void WINAPI GetpWin16Lock(void** lock) {
    if (lock) *lock = kern::Win16LockAddress();
}

// Only the Win16 lock exists here; any other lock address is not ours to take.
void WINAPI EnterSysLevel(void* lock) {
    // Any other address is ignored without an error, and so is the matching leave.
    if (lock == kern::Win16LockAddress()) PlatEnterWin16Lock();
}

void WINAPI LeaveSysLevel(void* lock) {
    if (lock == kern::Win16LockAddress()) PlatLeaveWin16Lock();
}

} // namespace

// The three lock functions are reachable only by ordinal and work as a pair. A caller gets the
// address from GetpWin16Lock, then hands it back to EnterSysLevel and LeaveSysLevel, which take
// and release the Win16 lock.
DECLARE_MODULE("KERNEL32.DLL", nullptr,
               MODULE_EXPORT_ORD(KERNEL32_ORD_GETPWIN16LOCK, GetpWin16Lock),
               MODULE_EXPORT_ORD(KERNEL32_ORD_ENTERSYSLEVEL, EnterSysLevel),
               MODULE_EXPORT_ORD(KERNEL32_ORD_LEAVESYSLEVEL, LeaveSysLevel),
               MODULE_EXPORT_FN(0, GetLastError),
               MODULE_EXPORT_FN(0, SetLastError),
               MODULE_EXPORT_FN(0, LocalAlloc),
               MODULE_EXPORT_FN(0, LocalReAlloc),
               MODULE_EXPORT_FN(0, LocalFree),
               MODULE_EXPORT_FN(0, LocalSize),
               MODULE_EXPORT_FN(0, TlsAlloc),
               MODULE_EXPORT_FN(0, TlsFree),
               MODULE_EXPORT_FN(0, TlsSetValue),
               MODULE_EXPORT_FN(0, TlsGetValue),
               MODULE_EXPORT_FN(0, InitializeCriticalSection),
               MODULE_EXPORT_FN(0, DeleteCriticalSection),
               MODULE_EXPORT_FN(0, EnterCriticalSection),
               MODULE_EXPORT_FN(0, LeaveCriticalSection),
               MODULE_EXPORT_FN(0, LoadLibraryA),
               MODULE_EXPORT_FN(0, FreeLibrary),
               MODULE_EXPORT_FN(0, GetProcAddress),
               MODULE_EXPORT_FN(0, GetModuleHandleA),
               MODULE_EXPORT_FN(0, GetModuleFileNameA),
               MODULE_EXPORT_FN(0, CreateThread),
               MODULE_EXPORT_FN(0, WaitForSingleObject),
               MODULE_EXPORT_FN(0, GetExitCodeThread),
               MODULE_EXPORT_FN(0, CloseHandle),
               MODULE_EXPORT_FN(0, GetCurrentThreadId),
               MODULE_EXPORT_FN(0, GetCurrentProcessId),
               MODULE_EXPORT_FN(0, Sleep),
               MODULE_EXPORT_FN(0, GetTickCount),
               MODULE_EXPORT_FN(0, GetWindowsDirectoryA),
               MODULE_EXPORT_FN(0, GetSystemDirectoryA))
