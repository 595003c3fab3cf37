// KERNEL32: files, directories, drives and profiles (INI files).
//
// Paths are Windows paths, mapped onto the machine root (plat/machine.h); lookups ignore
// case. Relative paths start at the process's current directory (C:\ at start; each drive
// keeps its own). Included by win32/kernel.h.
#pragma once

#include "win32/kernel.h"

// ---- attributes ---------------------------------------------------------------------------------
// Files report FILE_ATTRIBUTE_ARCHIVE, plus FILE_ATTRIBUTE_READONLY when they are read-only
// (the owner may not write them); directories FILE_ATTRIBUTE_DIRECTORY. Only the read-only
// attribute can be changed: the others are not kept.
#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100
#define INVALID_FILE_ATTRIBUTES ((DWORD)0xFFFFFFFF)

WINBASEAPI DWORD WINAPI GetFileAttributesA(LPCSTR path);
WINBASEAPI BOOL WINAPI SetFileAttributesA(LPCSTR path, DWORD attributes);

// ---- file handles --------------------------------------------------------------------------------
#define GENERIC_READ 0x80000000
#define GENERIC_WRITE 0x40000000
#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
#define INVALID_SET_FILE_POINTER ((DWORD)0xFFFFFFFF)
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)

// Share modes are not enforced between handles; a file the machine marks as in use
// (PlatSetFileInUse) cannot be opened for writing, replaced, moved or deleted
// (ERROR_SHARING_VIOLATION). `overlapped` must be NULL.
WINBASEAPI HANDLE WINAPI CreateFileA(LPCSTR path, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES attributes,
                                     DWORD disposition, DWORD flagsAndAttributes, HANDLE templateFile);
WINBASEAPI BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPVOID overlapped);
WINBASEAPI BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPVOID overlapped);
WINBASEAPI DWORD WINAPI SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method);
WINBASEAPI DWORD WINAPI GetFileSize(HANDLE file, LPDWORD sizeHigh);
WINBASEAPI BOOL WINAPI SetEndOfFile(HANDLE file);
WINBASEAPI BOOL WINAPI FlushFileBuffers(HANDLE file);
// Creation time reads as the last-write time, and setting it has no effect.
WINBASEAPI BOOL WINAPI GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite);
WINBASEAPI BOOL WINAPI SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess,
                                   const FILETIME* lastWrite);

// ---- the 16-bit file calls ---------------------------------------------------------------------------
// HFILE values are file handles of CreateFileA.
#define HFILE_ERROR ((HFILE)0xFFFFFFFF)
#define OF_READ 0x0000
#define OF_WRITE 0x0001
#define OF_READWRITE 0x0002
#define OF_SHARE_COMPAT 0x0000
#define OF_SHARE_EXCLUSIVE 0x0010
#define OF_SHARE_DENY_WRITE 0x0020
#define OF_SHARE_DENY_READ 0x0030
#define OF_SHARE_DENY_NONE 0x0040
#define OF_PARSE 0x0100
#define OF_DELETE 0x0200
#define OF_CREATE 0x1000
#define OF_EXIST 0x4000
#define OFS_MAXPATHNAME 128

struct OFSTRUCT {
    BYTE cBytes;
    BYTE fFixedDisk;
    WORD nErrCode;
    WORD Reserved1;
    WORD Reserved2;
    CHAR szPathName[OFS_MAXPATHNAME];
};
typedef OFSTRUCT* LPOFSTRUCT;
static_assert(sizeof(OFSTRUCT) == 136, "OFSTRUCT is 136 bytes");

// A name without a folder is searched in the current directory, the Windows directory and
// the system directory. OF_EXIST opens and closes the file and returns 1; OF_DELETE deletes
// it and returns 1; OF_PARSE only fills the record.
WINBASEAPI HFILE WINAPI OpenFile(LPCSTR path, LPOFSTRUCT record, UINT style);
WINBASEAPI HFILE WINAPI _lopen(LPCSTR path, INT mode);
WINBASEAPI HFILE WINAPI _lcreat(LPCSTR path, INT attributes);
WINBASEAPI UINT WINAPI _lread(HFILE file, LPVOID buffer, UINT count);
WINBASEAPI UINT WINAPI _lwrite(HFILE file, LPCSTR buffer, UINT count);
WINBASEAPI LONG WINAPI _llseek(HFILE file, LONG offset, INT origin);
WINBASEAPI HFILE WINAPI _lclose(HFILE file);

// ---- whole files ------------------------------------------------------------------------------------
#define MOVEFILE_REPLACE_EXISTING 0x00000001
#define MOVEFILE_COPY_ALLOWED 0x00000002
#define MOVEFILE_DELAY_UNTIL_REBOOT 0x00000004

WINBASEAPI BOOL WINAPI DeleteFileA(LPCSTR path);
// Copies the contents, the read-only attribute and the last-write time.
WINBASEAPI BOOL WINAPI CopyFileA(LPCSTR existing, LPCSTR newName, BOOL failIfExists);
WINBASEAPI BOOL WINAPI MoveFileA(LPCSTR existing, LPCSTR newName);
// MOVEFILE_DELAY_UNTIL_REBOOT records the operation for the next start of Windows, nothing
// else: on Windows 95 as a line "new=existing" ("NUL=existing" when newName is NULL) in
// the section [rename] of C:\WINDOWS\WININIT.INI; on NT as a line "existing<TAB>new" in the
// file <root>/kernel32/PendingFileRenameOperations.
WINBASEAPI BOOL WINAPI MoveFileExA(LPCSTR existing, LPCSTR newName, DWORD flags);

// ---- directories -------------------------------------------------------------------------------------
WINBASEAPI BOOL WINAPI CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES attributes);
WINBASEAPI BOOL WINAPI RemoveDirectoryA(LPCSTR path);
WINBASEAPI DWORD WINAPI GetCurrentDirectoryA(DWORD size, LPSTR buffer);
// "D:" makes drive D current, in the folder it had last.
WINBASEAPI BOOL WINAPI SetCurrentDirectoryA(LPCSTR path);
WINBASEAPI DWORD WINAPI GetFullPathNameA(LPCSTR path, DWORD size, LPSTR buffer, LPSTR* filePart);
// Long names are the short names here: the path as given, when it exists.
WINBASEAPI DWORD WINAPI GetShortPathNameA(LPCSTR longPath, LPSTR shortPath, DWORD size);
// TMP, else TEMP, else the Windows directory, with a trailing backslash.
WINBASEAPI DWORD WINAPI GetTempPathA(DWORD size, LPSTR buffer);
// <path>\<up to 3 characters of prefix><4 hex digits>.TMP; with unique 0 the file is created.
WINBASEAPI UINT WINAPI GetTempFileNameA(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR tempFileName);

// ---- finding files ----------------------------------------------------------------------------------
struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14]; // always empty: long names are the short names here
};
typedef WIN32_FIND_DATAA* LPWIN32_FIND_DATAA;
static_assert(sizeof(WIN32_FIND_DATAA) == 320, "WIN32_FIND_DATAA is 320 bytes");

// The pattern's last part may hold * and ?, compared ignoring case ("*.*" matches names
// without a dot too). Entries come in name order, "." and ".." first outside a drive's root.
WINBASEAPI HANDLE WINAPI FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data);
WINBASEAPI BOOL WINAPI FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data);
WINBASEAPI BOOL WINAPI FindClose(HANDLE find);

// ---- drives ------------------------------------------------------------------------------------------
#define DRIVE_UNKNOWN 0
#define DRIVE_NO_ROOT_DIR 1
#define DRIVE_REMOVABLE 2
#define DRIVE_FIXED 3
#define DRIVE_REMOTE 4
#define DRIVE_CDROM 5
#define DRIVE_RAMDISK 6

#define FS_CASE_SENSITIVE 0x00000001
#define FS_CASE_IS_PRESERVED 0x00000002
#define FS_UNICODE_STORED_ON_DISK 0x00000004

// Drives are the machine's (plat/machine.h). A drive whose folder is missing under the root
// has no medium: calls on it fail with ERROR_NOT_READY.
WINBASEAPI UINT WINAPI GetDriveTypeA(LPCSTR root);
// Sectors of 512 bytes, one per cluster.
WINBASEAPI BOOL WINAPI GetDiskFreeSpaceA(LPCSTR root, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector,
                                         LPDWORD freeClusters, LPDWORD totalClusters);
WINBASEAPI BOOL WINAPI GetVolumeInformationA(LPCSTR root, LPSTR volumeName, DWORD volumeNameSize,
                                             LPDWORD serialNumber, LPDWORD maxComponentLength,
                                             LPDWORD fileSystemFlags, LPSTR fileSystemName,
                                             DWORD fileSystemNameSize);

// ---- profiles ------------------------------------------------------------------------------------------
// INI files with Windows' rules: section and key names ignore case, blanks around names and
// values are trimmed, a value in matching quotes loses them, the first of several equal
// sections or keys counts, lines starting with ';' are comments. A file name without a
// folder lies in the Windows directory; a NULL file name means WIN.INI. Changes keep every
// other line of the file as it was and are written with CR LF.
//
// Texts are cut to size - 1 characters; lists (section names for a NULL section, key names
// for a NULL key, the lines of a section) hold each item with its terminator and one more
// terminator at the end, and when cut end in two terminators and return size - 2.
WINBASEAPI DWORD WINAPI GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                                                 DWORD size, LPCSTR file);
// The value's leading decimal number (0 when it has none or is negative); the default when
// the key is missing.
WINBASEAPI UINT WINAPI GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR file);
// Creates the file, the section and the key as needed; a NULL value removes the key, a NULL
// key the whole section.
WINBASEAPI BOOL WINAPI WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);
// The section's lines as "key=value" items (comments and blank lines left out).
WINBASEAPI DWORD WINAPI GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR file);
// Replaces the whole section with the given "key=value" items (double-terminated list);
// NULL removes it.
WINBASEAPI BOOL WINAPI WritePrivateProfileSectionA(LPCSTR section, LPCSTR lines, LPCSTR file);

// The same on C:\WINDOWS\WIN.INI.
WINBASEAPI DWORD WINAPI GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size);
WINBASEAPI UINT WINAPI GetProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue);
WINBASEAPI BOOL WINAPI WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value);
WINBASEAPI DWORD WINAPI GetProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size);
WINBASEAPI BOOL WINAPI WriteProfileSectionA(LPCSTR section, LPCSTR lines);
