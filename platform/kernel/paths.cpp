// The machine root and the mapping of Windows paths onto it, the current directories, plus
// the Windows and system directories.
//
// C:\ is <root>/c, D:\ is <root>/d and so on. Windows lookups ignore case, so every
// component that exists is resolved against the directory's real entries; components past
// the first missing one keep the caller's spelling (the file is about to be created).
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include "kernel_internal.h"
#include "plat/guarded.h"
#include "plat/lock_order.h"
#include "plat/machine.h"

namespace {

// The root is kept in a fixed buffer under g_rootMutex, and g_rootKnown tells "not looked up yet"
// apart from "set"; while it is false, the first PlatGetMachineRoot consults the environment.
PlatLockClass g_rootClass{kLockRankTable, "the machine root", 0};
plat::CheckedMutex g_rootMutex{g_rootClass};
char g_root[4096];
bool g_rootKnown = false;

// Trailing slashes go, but a lone "/" stays: "/srv/m//" is stored as "/srv/m" and "/" as "/". A
// root longer than 4095 bytes is cut short to fit with its NUL.
void StoreRoot(const char* dir) {
    size_t n = strlen(dir);
    while (n > 1 && dir[n - 1] == '/') --n; // "<root>/" and "<root>" are the same root
    if (n >= sizeof(g_root)) n = sizeof(g_root) - 1;
    memcpy(g_root, dir, n);
    g_root[n] = 0;
}

// An empty string is how every caller in this file tells that the machine has no root.
std::string Root() {
    const char* r = PlatGetMachineRoot();
    return r ? std::string(r) : std::string();
}

bool IsDirectory(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

// Same convention as GetWindowsDirectoryA: for "C:\WINDOWS" (10 characters), size 10 writes
// nothing and returns 11, while size 11 copies it and returns 10.
UINT CopyDirectoryName(const char* text, LPSTR buffer, UINT size) {
    UINT len = (UINT)strlen(text);
    if (!buffer || size <= len) return len + 1; // the size the caller needs, NUL included
    memcpy(buffer, text, len + 1);
    return len;
}

} // namespace

namespace kern {

// The exact spelling is tried first with one stat. Only when it is missing is the directory
// scanned for matches that ignore case, and the bytewise smallest is kept. With "Readme" and
// "README" both present, "README" wins because 'E' sorts before 'e'.
bool FindInDirectory(const std::string& dir, const std::string& name, std::string& found) {
    if (Exists(dir + "/" + name)) {
        found = name;
        return true;
    }
    DIR* d = opendir(dir.c_str());
    if (!d) return false;
    bool any = false;
    while (dirent* e = readdir(d)) {
        if (strcasecmp(e->d_name, name.c_str()) != 0) continue;
        // Several spellings of one name: take the same one every time.
        if (!any || strcmp(e->d_name, found.c_str()) < 0) found = e->d_name;
        any = true;
    }
    closedir(d);
    return any;
}

// With root "/m", "/m/c/dir/f.txt" gives "C:\dir\f.txt" and "/m/c" gives "C:\". "/m/cd/x" is
// refused because the drive letter must be followed by '/' or the end. A root of "/" is not
// doubled into "//".
bool LinuxToWindowsPath(const std::string& linuxPath, std::string& winPath) {
    std::string root = Root();
    if (root.empty()) return false;
    if (root != "/") root += '/';
    if (linuxPath.size() < root.size() + 1 || linuxPath.compare(0, root.size(), root) != 0) return false;
    char drive = linuxPath[root.size()];
    size_t rest = root.size() + 1;
    if (!isalpha((unsigned char)drive) || (rest < linuxPath.size() && linuxPath[rest] != '/')) return false;
    winPath.assign(1, (char)toupper((unsigned char)drive));
    winPath += ":\\";
    for (size_t i = rest + (rest < linuxPath.size() ? 1 : 0); i < linuxPath.size(); ++i)
        winPath += linuxPath[i] == '/' ? '\\' : linuxPath[i];
    return true;
}

} // namespace kern

// A null directory forgets the root, so the next lookup falls back to CASCADE_ROOT. ResetMachine
// runs after the root lock is released.
PLATAPI void PlatSetMachineRoot(const char* linuxDir) try {
    {
        std::lock_guard lock(g_rootMutex);
        g_rootKnown = linuxDir != nullptr;
        if (linuxDir) StoreRoot(linuxDir);
        else g_root[0] = 0;
    }
    kern::ResetMachine();
} catch (...) {
    plat::CallFailed();
}

// CASCADE_ROOT is read only while no root is known. When it is unset or empty, nothing is stored,
// so the next call looks again.
PLATAPI const char* PlatGetMachineRoot(void) {
    std::lock_guard lock(g_rootMutex);
    if (!g_rootKnown) {
        const char* env = getenv("CASCADE_ROOT");
        if (!env || !*env) return nullptr;
        StoreRoot(env);
        g_rootKnown = true;
    }
    return g_root;
}

// outSize must hold the mapped path and its NUL. On failure out is left untouched.
PLATAPI BOOL PlatMapPath(const char* winPath, char* out, size_t outSize) try {
    std::string result;
    if (!winPath || !out || !kern::MapToLinux(winPath, result) || result.size() + 1 > outSize) return FALSE;
    memcpy(out, result.c_str(), result.size() + 1);
    return TRUE;
} catch (...) {
    return plat::CallFailed(FALSE);
}

// ---- current directories ----------------------------------------------------------------------

namespace {

PlatLockClass g_directoriesClass{kLockRankTable, "the current directories", 0};

// dirs holds full paths with their drive prefix, such as "C:\WORK". drive is the drive that
// relative paths without a drive letter use.
struct CurrentDirectories {
    plat::CheckedMutex lock{g_directoriesClass};
    char drive = 'C';
    std::map<char, std::string> dirs; // by upper-case letter; a drive not here is at its root
};

CurrentDirectories& Cwd() {
    static auto* c = new CurrentDirectories;
    return *c;
}

// A drive never made current answers its root, as "D:\".
std::string CurrentDirOf(CurrentDirectories& c, char drive) {
    auto it = c.dirs.find(drive);
    return it != c.dirs.end() ? it->second : std::string(1, drive) + ":\\";
}

// Returns the length without NUL when the text fits, and otherwise the size needed with the NUL,
// writing nothing.
UINT CopyOut(const std::string& text, LPSTR buffer, DWORD size) {
    if (!buffer || size <= text.size()) return (UINT)text.size() + 1;
    memcpy(buffer, text.c_str(), text.size() + 1);
    return (UINT)text.size();
}

} // namespace

namespace kern {

void ResetCurrentDirectories() {
    CurrentDirectories& c = Cwd();
    std::lock_guard g(c.lock);
    c.drive = 'C';
    c.dirs.clear();
}

// "C:\a\b.exe" gives "b.exe", and the drive-relative "C:x" gives "x".
std::string LastComponent(const std::string& winPath) {
    size_t cut = winPath.find_last_of("\\/:");
    return cut == std::string::npos ? winPath : winPath.substr(cut + 1);
}

// Empty and "\\" network paths are refused. With "C:\WORK" current, "..\x\.\y" joins as
// "\WORK\..\x\.\y" and folds to "C:\x\y"; a ".." at the root is dropped. "D:foo" starts from D's
// own current directory. A given drive prefix keeps its case, and a trailing backslash or an empty
// result ends in "\".
bool FullPath(const std::string& path, std::string& full) {
    std::string p = path;
    for (char& ch : p)
        if (ch == '/') ch = '\\';
    if (p.empty() || (p.size() >= 2 && p[0] == '\\' && p[1] == '\\')) return false;
    std::string prefix; // "X:"
    std::string base;   // the folder a relative path starts from, without the prefix
    std::string rest = p;
    bool hasDrive = p.size() >= 2 && p[1] == ':' && isalpha((unsigned char)p[0]);
    {
        CurrentDirectories& c = Cwd();
        std::lock_guard g(c.lock);
        char drive = hasDrive ? (char)toupper((unsigned char)p[0]) : c.drive;
        if (hasDrive) rest = p.substr(2);
        std::string cur = CurrentDirOf(c, drive);
        prefix = hasDrive ? p.substr(0, 2) : cur.substr(0, 2);
        if (rest.empty() || rest[0] != '\\') base = cur.substr(2);
    }
    std::vector<std::string> parts;
    std::string part;
    std::string all = base + "\\" + rest;
    for (size_t i = 0; i <= all.size(); ++i) {
        if (i == all.size() || all[i] == '\\') {
            if (part == "..") {
                if (!parts.empty()) parts.pop_back();
            } else if (!part.empty() && part != ".") {
                parts.push_back(part);
            }
            part.clear();
        } else {
            part += all[i];
        }
    }
    full = prefix;
    for (const std::string& name : parts) full += "\\" + name;
    if (parts.empty() || (!rest.empty() && rest.back() == '\\')) full += "\\";
    return true;
}

// A path starting with '/' is taken as a Linux path already. Otherwise the drive's folder,
// "<root>/c" for C:, must exist. With root "/m" and only "/m/c/docs" present, "c:\Docs\New\a.txt"
// maps to "/m/c/docs/New/a.txt".
bool MapToLinux(const std::string& winPath, std::string& result) {
    if (winPath[0] == '/') {
        result = winPath;
        return true;
    }
    std::string root = Root();
    std::string full;
    if (root.empty() || !FullPath(winPath, full)) return false;
    result = (root == "/" ? "" : root) + "/" + (char)tolower((unsigned char)full[0]);
    if (!IsDirectory(result)) return false;
    std::vector<std::string> parts;
    std::string part;
    for (const char* p = full.c_str() + 2;; ++p) {
        if (*p == '\\' || *p == 0) {
            if (!part.empty()) parts.push_back(part);
            part.clear();
            if (*p == 0) break;
        } else {
            part += *p;
        }
    }
    // Existing names are found ignoring case; from the first missing one on, names stay as given.
    bool resolving = true;
    for (const std::string& name : parts) {
        std::string found;
        resolving = resolving && FindInDirectory(result, name, found);
        result += "/" + (resolving ? found : name);
    }
    return true;
}

// On failure, error tells a known drive without its folder (not ready) from every other failure
// (path not found).
bool MapPath(const std::string& winPath, std::string& linuxPath, DWORD& error) {
    if (MapToLinux(winPath, linuxPath)) return true;
    std::string full;
    // A drive the machine has, without its folder, is a drive without a medium.
    error = !Root().empty() && FullPath(winPath, full) && DriveType(DriveOf(full)) != DRIVE_NO_ROOT_DIR
                ? ERROR_NOT_READY
                : ERROR_PATH_NOT_FOUND;
    return false;
}

// Once the parent is a directory, the last component alone is missing. For "/x" the parent is "/".
DWORD MissingError(const std::string& linuxPath) {
    size_t cut = linuxPath.find_last_of('/');
    std::string parent = cut == std::string::npos || cut == 0 ? std::string("/") : linuxPath.substr(0, cut);
    return IsDirectory(parent) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

// Any errno not listed here reads as access denied.
DWORD ErrorFromErrno(int err, const std::string& linuxPath) {
    switch (err) {
    case ENOENT: return MissingError(linuxPath);
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOSPC: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_INVALID_NAME;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_ACCESS_DENIED;
    }
}

// Creates <root>/kernel32 on every call and ignores mkdir's result, since the folder normally
// exists already. An empty result means no root.
std::string KernelDir() {
    std::string root = Root();
    if (root.empty()) return root;
    std::string dir = root + "/kernel32";
    mkdir(dir.c_str(), 0755);
    return dir;
}

// A trailing backslash is dropped except on a drive root, so "C:\WORK\" becomes "C:\WORK" while
// "C:\" stays. A file gives ERROR_DIRECTORY.
bool DirectoryToMakeCurrent(const std::string& path, std::string& full, DWORD& error) {
    std::string linuxPath;
    error = ERROR_PATH_NOT_FOUND;
    if (!FullPath(path, full) || !MapPath(full, linuxPath, error)) return false;
    struct stat st;
    if (stat(linuxPath.c_str(), &st) != 0) {
        error = MissingError(linuxPath);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        error = ERROR_DIRECTORY;
        return false;
    }
    if (full.size() > 3 && full.back() == '\\') full.pop_back();
    return true;
}

std::string CurrentDirectory() {
    CurrentDirectories& c = Cwd();
    std::lock_guard g(c.lock);
    return CurrentDirOf(c, c.drive);
}

} // namespace kern

WINBASEAPI DWORD WINAPI GetCurrentDirectoryA(DWORD size, LPSTR buffer) try {
    return CopyOut(kern::CurrentDirectory(), buffer, size);
} catch (...) {
    return plat::CallFailed(0);
}

// Makes the path's drive current and remembers the path as that drive's directory, so later "X:"
// relative paths resolve against it.
WINBASEAPI BOOL WINAPI SetCurrentDirectoryA(LPCSTR path) try {
    if (!path || !*path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string full;
    DWORD error;
    if (!kern::DirectoryToMakeCurrent(path, full, error)) {
        SetLastError(error);
        return FALSE;
    }
    CurrentDirectories& c = Cwd();
    std::lock_guard g(c.lock);
    c.drive = kern::DriveOf(full);
    c.dirs[c.drive] = full;
    return TRUE;
} catch (...) {
    return plat::CallFailed(FALSE);
}

// filePart is set only when the whole path was copied. It is null when the path ends in a
// backslash.
WINBASEAPI DWORD WINAPI GetFullPathNameA(LPCSTR path, DWORD size, LPSTR buffer, LPSTR* filePart) try {
    std::string full;
    if (!path || !kern::FullPath(path, full)) {
        SetLastError(ERROR_BAD_PATHNAME);
        return 0;
    }
    DWORD n = CopyOut(full, buffer, size);
    if (n == full.size() && filePart) {
        size_t cut = full.find_last_of('\\');
        *filePart = cut + 1 < full.size() ? buffer + cut + 1 : nullptr;
    }
    return n;
} catch (...) {
    return plat::CallFailed(0);
}

// The path is checked to exist, then handed back exactly as given.
WINBASEAPI DWORD WINAPI GetShortPathNameA(LPCSTR longPath, LPSTR shortPath, DWORD size) try {
    std::string linuxPath;
    DWORD error = ERROR_PATH_NOT_FOUND;
    if (!longPath || !kern::MapPath(longPath, linuxPath, error)) {
        SetLastError(longPath ? error : ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!Exists(linuxPath)) {
        SetLastError(kern::MissingError(linuxPath));
        return 0;
    }
    std::string text = longPath; // the buffers may be the same
    return CopyOut(text, shortPath, size);
} catch (...) {
    return plat::CallFailed(0);
}

// Fixed names that MapToLinux resolves under the root like any other path.
WINBASEAPI UINT WINAPI GetWindowsDirectoryA(LPSTR buffer, UINT size) try {
    return CopyDirectoryName("C:\\WINDOWS", buffer, size);
} catch (...) {
    return plat::CallFailed(0);
}

WINBASEAPI UINT WINAPI GetSystemDirectoryA(LPSTR buffer, UINT size) try {
    return CopyDirectoryName("C:\\WINDOWS\\SYSTEM", buffer, size);
} catch (...) {
    return plat::CallFailed(0);
}
