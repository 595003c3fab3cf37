// Global memory over the local heap, MulDiv, the machine's time, system message texts,
// debug output and the error mode.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kernel_internal.h"
#include "plat/guarded.h"
#include "plat/lock_order.h"
#include "plat/process.h"

// ---- global memory ------------------------------------------------------------------------------

WINBASEAPI HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) {
    return LocalAlloc((flags & GMEM_ZEROINIT) ? LMEM_ZEROINIT : LMEM_FIXED, bytes);
}

WINBASEAPI HGLOBAL WINAPI GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags) {
    return LocalReAlloc(mem, bytes, (flags & GMEM_MOVEABLE ? LMEM_MOVEABLE : 0) | (flags & GMEM_ZEROINIT));
}

WINBASEAPI HGLOBAL WINAPI GlobalFree(HGLOBAL mem) { return LocalFree(mem); }

WINBASEAPI SIZE_T WINAPI GlobalSize(HGLOBAL mem) { return LocalSize(mem); }

WINBASEAPI LPVOID WINAPI GlobalLock(HGLOBAL mem) {
    if (!mem) SetLastError(ERROR_INVALID_HANDLE);
    return mem;
}

// Nothing counts locks, so every unlock leaves the block unlocked: FALSE with no error.
WINBASEAPI BOOL WINAPI GlobalUnlock(HGLOBAL mem) {
    SetLastError(mem ? NO_ERROR : ERROR_INVALID_HANDLE);
    return FALSE;
}

// ---- arithmetic -----------------------------------------------------------------------------------

WINBASEAPI INT WINAPI MulDiv(INT a, INT b, INT c) {
    if (c == 0) return -1;
    int64_t product = (int64_t)a * b;
    bool negative = (product < 0) != (c < 0);
    uint64_t p = product < 0 ? (uint64_t)(-product) : (uint64_t)product;
    uint64_t d = c < 0 ? (uint64_t)(-(int64_t)c) : (uint64_t)c;
    uint64_t q = (p + d / 2) / d;
    if (q > (negative ? (uint64_t)INT32_MAX + 1 : (uint64_t)INT32_MAX)) return -1;
    return negative ? (INT)(-(int64_t)q) : (INT)q;
}

// ---- time --------------------------------------------------------------------------------------------

namespace {

constexpr uint64_t kTicksPerMs = 10000;
constexpr uint64_t kMsPerDay = 86400000;
constexpr int64_t kDaysPer400Years = 146097;

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : days[month - 1];
}

// Days from 1 January 1601 to 1 January of `year`.
int64_t DaysBeforeYear(int year) {
    int y = year - 1601;
    int64_t days = (int64_t)(y / 400) * kDaysPer400Years;
    for (int k = 1601 + y / 400 * 400; k < year; ++k) days += IsLeap(k) ? 366 : 365;
    return days;
}

uint64_t Epoch() {
    static const uint64_t epoch = [] {
        SYSTEMTIME st = {1997, 6, 0, 2, 8, 0, 0, 0};
        FILETIME ft;
        SystemTimeToFileTime(&st, &ft);
        return (uint64_t)ft.dwHighDateTime << 32 | ft.dwLowDateTime;
    }();
    return epoch;
}

FILETIME Now() {
    uint64_t t = Epoch() + (uint64_t)PlatGetClock() * kTicksPerMs;
    return FILETIME{(DWORD)t, (DWORD)(t >> 32)};
}

} // namespace

WINBASEAPI BOOL WINAPI FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime) {
    if (!fileTime || !systemTime || (fileTime->dwHighDateTime & 0x80000000u)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    uint64_t ms = ((uint64_t)fileTime->dwHighDateTime << 32 | fileTime->dwLowDateTime) / kTicksPerMs;
    int64_t days = (int64_t)(ms / kMsPerDay);
    uint64_t inDay = ms % kMsPerDay;
    int year = 1601 + (int)(days / kDaysPer400Years) * 400;
    int64_t rest = days % kDaysPer400Years;
    while (rest >= (IsLeap(year) ? 366 : 365)) rest -= IsLeap(year++) ? 366 : 365;
    int month = 1;
    while (rest >= DaysInMonth(year, month)) rest -= DaysInMonth(year, month++);
    systemTime->wYear = (WORD)year;
    systemTime->wMonth = (WORD)month;
    systemTime->wDay = (WORD)(rest + 1);
    systemTime->wDayOfWeek = (WORD)((days + 1) % 7); // 1 January 1601 was a Monday
    systemTime->wHour = (WORD)(inDay / 3600000);
    systemTime->wMinute = (WORD)(inDay / 60000 % 60);
    systemTime->wSecond = (WORD)(inDay / 1000 % 60);
    systemTime->wMilliseconds = (WORD)(inDay % 1000);
    return TRUE;
}

WINBASEAPI BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME fileTime) {
    if (!st || !fileTime || st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 ||
        st->wDay < 1 || st->wDay > DaysInMonth(st->wYear, st->wMonth) || st->wHour > 23 || st->wMinute > 59 ||
        st->wSecond > 59 || st->wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int64_t days = DaysBeforeYear(st->wYear);
    for (int m = 1; m < st->wMonth; ++m) days += DaysInMonth(st->wYear, m);
    days += st->wDay - 1;
    uint64_t ms = (uint64_t)days * kMsPerDay + st->wHour * 3600000ull + st->wMinute * 60000ull + st->wSecond * 1000ull +
                  st->wMilliseconds;
    uint64_t t = ms * kTicksPerMs;
    fileTime->dwLowDateTime = (DWORD)t;
    fileTime->dwHighDateTime = (DWORD)(t >> 32);
    return TRUE;
}

WINBASEAPI void WINAPI GetSystemTimeAsFileTime(LPFILETIME time) {
    if (time) *time = Now();
}

WINBASEAPI void WINAPI GetSystemTime(LPSYSTEMTIME time) {
    FILETIME ft = Now();
    if (time) FileTimeToSystemTime(&ft, time);
}

WINBASEAPI void WINAPI GetLocalTime(LPSYSTEMTIME time) { GetSystemTime(time); }

// ---- system message texts -----------------------------------------------------------------------

namespace {

struct SystemMessage {
    DWORD code;
    const char* text;
};

const SystemMessage kMessages[] = {
    {ERROR_SUCCESS, "The operation completed successfully."},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_INVALID_HANDLE, "The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough storage is available to process this command."},
    {ERROR_NOT_READY, "The device is not ready."},
    {ERROR_SHARING_VIOLATION, "The process cannot access the file because it is being used by another process."},
    {ERROR_FILE_EXISTS, "The file exists."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_DISK_FULL, "There is not enough space on the disk."},
    {ERROR_MOD_NOT_FOUND, "The specified module could not be found."},
    {ERROR_PROC_NOT_FOUND, "The specified procedure could not be found."},
    {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
    {ERROR_BAD_EXE_FORMAT, "%1 is not a valid Win32 application."},
    {ERROR_DLL_INIT_FAILED, "A dynamic link library (DLL) initialization routine failed."},
};

PlatLockClass g_debugClass{kLockRankTable, "the debug output", 0};
plat::CheckedMutex g_debugMutex{g_debugClass};

std::string& DebugText() {
    static auto* s = new std::string;
    return *s;
}

std::atomic<UINT> g_errorMode{0};

} // namespace

WINBASEAPI DWORD WINAPI FormatMessageA(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPSTR buffer, DWORD size,
                                       void*) try {
    if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || (flags & (FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_FROM_HMODULE)) ||
        !buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const char* found = nullptr;
    for (const SystemMessage& m : kMessages)
        if (m.code == messageId) found = m.text;
    if (!found) {
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    std::string text = std::string(found) + "\r\n";
    if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        char* block = static_cast<char*>(LocalAlloc(LMEM_FIXED, std::max<size_t>(text.size() + 1, size)));
        if (!block) return 0;
        memcpy(block, text.c_str(), text.size() + 1);
        *reinterpret_cast<LPSTR*>(buffer) = block;
        return (DWORD)text.size();
    }
    if (size <= text.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    memcpy(buffer, text.c_str(), text.size() + 1);
    return (DWORD)text.size();
} catch (...) {
    return plat::CallFailed(0);
}

WINBASEAPI void WINAPI OutputDebugStringA(LPCSTR text) try {
    if (!text) return;
    std::lock_guard g(g_debugMutex);
    DebugText() += text;
} catch (...) {
    plat::CallFailed();
}

extern "C" __attribute__((visibility("default"))) size_t PlatGetDebugOutput(char* buffer, size_t size) {
    std::lock_guard g(g_debugMutex);
    const std::string& t = DebugText();
    if (buffer && size > 0) {
        size_t n = std::min(t.size(), size - 1);
        memcpy(buffer, t.data(), n);
        buffer[n] = 0;
    }
    return t.size();
}

extern "C" __attribute__((visibility("default"))) void PlatClearDebugOutput(void) {
    std::lock_guard g(g_debugMutex);
    DebugText().clear();
}

WINBASEAPI UINT WINAPI SetErrorMode(UINT mode) { return g_errorMode.exchange(mode); }
