// ADVAPI32: the registry.
#pragma once

#include "win32/base.h"

// The predefined root keys are fixed handle values with the top bit set; 0x80000004 lies between
// HKEY_USERS and HKEY_CURRENT_CONFIG and is not defined here.
#define HKEY_CLASSES_ROOT ((HKEY)0x80000000u)
#define HKEY_CURRENT_USER ((HKEY)0x80000001u)
#define HKEY_LOCAL_MACHINE ((HKEY)0x80000002u)
#define HKEY_USERS ((HKEY)0x80000003u)
#define HKEY_CURRENT_CONFIG ((HKEY)0x80000005u)

// Type codes of registry values, given to RegSetValueExA and RegSetValueA and reported through the
// `type` argument of RegQueryValueExA and RegEnumValueA.
#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7

// Access rights are bit masks that can be combined. KEY_READ and KEY_EXECUTE share one value:
// 0x20000 with QUERY_VALUE, ENUMERATE_SUB_KEYS and NOTIFY (0x1 | 0x8 | 0x10 = 0x19). KEY_WRITE is
// 0x20000 with SET_VALUE and CREATE_SUB_KEY (0x6); KEY_ALL_ACCESS holds all six low bits (0x3F)
// with 0xF0000.
#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_EXECUTE 0x20019
#define KEY_ALL_ACCESS 0xF003F

#define REG_OPTION_NON_VOLATILE 0
// Written through RegCreateKeyExA's `disposition`, telling a key just made from one that already
// existed.
#define REG_CREATED_NEW_KEY 1
#define REG_OPENED_EXISTING_KEY 2

typedef DWORD REGSAM;
typedef LONG LSTATUS;

WINBASEAPI LSTATUS WINAPI RegOpenKeyA(HKEY key, LPCSTR subKey, PHKEY result);
WINBASEAPI LSTATUS WINAPI RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
WINBASEAPI LSTATUS WINAPI RegCreateKeyA(HKEY key, LPCSTR subKey, PHKEY result);
WINBASEAPI LSTATUS WINAPI RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR className, DWORD options,
                                          REGSAM access, void* security, PHKEY result, LPDWORD disposition);
WINBASEAPI LSTATUS WINAPI RegCloseKey(HKEY key);

// Access tokens and privileges. The machine has no security: like Windows 95, each call
// fails with ERROR_CALL_NOT_IMPLEMENTED and changes nothing.
#define TOKEN_ADJUST_PRIVILEGES 0x0020
#define TOKEN_QUERY 0x0008
#define SE_PRIVILEGE_ENABLED 0x00000002
// A 64-bit identifier kept as two halves: an unsigned low part and a signed high part.
typedef struct _LUID {
    DWORD LowPart;
    LONG HighPart;
} LUID, *PLUID;
typedef struct _LUID_AND_ATTRIBUTES {
    LUID Luid;
    DWORD Attributes;
} LUID_AND_ATTRIBUTES;
// Privileges is declared with one entry while PrivilegeCount says how many follow, so a record for
// more entries needs a larger block, and AdjustTokenPrivileges takes that block's byte count as
// `size`.
typedef struct _TOKEN_PRIVILEGES {
    DWORD PrivilegeCount;
    LUID_AND_ATTRIBUTES Privileges[1];
} TOKEN_PRIVILEGES, *PTOKEN_PRIVILEGES;
WINBASEAPI BOOL WINAPI OpenProcessToken(HANDLE process, DWORD access, HANDLE* token);
WINBASEAPI BOOL WINAPI LookupPrivilegeValueA(LPCSTR system, LPCSTR name, PLUID luid);
WINBASEAPI BOOL WINAPI AdjustTokenPrivileges(HANDLE token, BOOL disableAll, PTOKEN_PRIVILEGES state, DWORD size,
                                             PTOKEN_PRIVILEGES previous, LPDWORD returned);
WINBASEAPI LSTATUS WINAPI RegDeleteKeyA(HKEY key, LPCSTR subKey);
WINBASEAPI LSTATUS WINAPI RegDeleteValueA(HKEY key, LPCSTR valueName);
WINBASEAPI LSTATUS WINAPI RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                           LPDWORD dataSize);
WINBASEAPI LSTATUS WINAPI RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                                         DWORD dataSize);
WINBASEAPI LSTATUS WINAPI RegQueryValueA(HKEY key, LPCSTR subKey, LPSTR data, LPLONG dataSize);
WINBASEAPI LSTATUS WINAPI RegSetValueA(HKEY key, LPCSTR subKey, DWORD type, LPCSTR data, DWORD dataSize);
WINBASEAPI LSTATUS WINAPI RegEnumKeyA(HKEY key, DWORD index, LPSTR name, DWORD nameSize);
WINBASEAPI LSTATUS WINAPI RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved,
                                        LPSTR className, LPDWORD classSize, void* lastWrite);
WINBASEAPI LSTATUS WINAPI RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved,
                                        LPDWORD type, LPBYTE data, LPDWORD dataSize);
WINBASEAPI LSTATUS WINAPI RegQueryInfoKeyA(HKEY key, LPSTR className, LPDWORD classSize, LPDWORD reserved,
                                           LPDWORD subKeys, LPDWORD maxSubKeyLen, LPDWORD maxClassLen,
                                           LPDWORD values, LPDWORD maxValueNameLen, LPDWORD maxValueLen,
                                           LPDWORD securityDescriptor, void* lastWrite);
WINBASEAPI LSTATUS WINAPI RegFlushKey(HKEY key);
