// Whole files and directories: attributes, delete, copy, move (and moves delayed until the
// next start of Windows), directories, searches with wildcards, temporary files.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kernel_internal.h"
#include "plat/guarded.h"

namespace {

// Directories report only the directory bit, so a read-only directory never shows
// FILE_ATTRIBUTE_READONLY. Every other kind of entry reports ARCHIVE, plus READONLY when
// kern::IsReadOnly says so.
DWORD AttributesOf(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
    return FILE_ATTRIBUTE_ARCHIVE | (kern::IsReadOnly(st) ? FILE_ATTRIBUTE_READONLY : 0);
}

// Maps `path` and stats it; false with the error set when it cannot be mapped or is missing.
bool StatPath(LPCSTR path, std::string& linuxPath, struct stat& st) {
    // MapPath takes this by reference, and it is the error reported when mapping fails; it stays
    // "path not found" unless MapPath sets another.
    DWORD error = ERROR_PATH_NOT_FOUND;
    // A null path and an empty path are both refused as invalid parameters before any mapping.
    if (!path || !*path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (!kern::MapPath(path, linuxPath, error)) {
        SetLastError(error);
        return false;
    }
    // stat follows symbolic links, so a dangling link counts as missing. kern::MissingError picks
    // which not-found error the caller sees.
    if (stat(linuxPath.c_str(), &st) != 0) {
        SetLastError(kern::MissingError(linuxPath));
        return false;
    }
    return true;
}

// Returns false so callers can write "return Fail(x)" in bool and BOOL functions alike, and "ok ||
// Fail(x)" to set the error only when ok is false.
bool Fail(DWORD error) {
    SetLastError(error);
    return false;
}

// Whether a file may be replaced or removed: not read-only, not in use.
bool MayChange(const std::string& linuxPath, const struct stat& st) {
    // The read-only test comes first, so a read-only file that is also open reports access denied,
    // not a sharing violation.
    if (S_ISDIR(st.st_mode) || kern::IsReadOnly(st)) return Fail(ERROR_ACCESS_DENIED);
    if (kern::FileInUse(linuxPath)) return Fail(ERROR_SHARING_VIOLATION);
    return true;
}

// "/a/b/c" gives "/a/b" and a path without a slash gives ".". "/c" gives "", which Move turns back
// into "/" plus the name.
std::string LinuxParent(const std::string& linuxPath) {
    size_t cut = linuxPath.find_last_of('/');
    return cut == std::string::npos ? std::string(".") : linuxPath.substr(0, cut);
}

// The source must exist and not be in use. The target is made full, then mapped. An existing
// target is replaced only when replace is set, it is not the source, and MayChange allows it; then
// rename() does the work.
bool Move(LPCSTR existing, LPCSTR newName, bool replace) {
    std::string from, to;
    struct stat src, dst;
    if (!StatPath(existing, from, src)) return false;
    // A file that is still open cannot be moved, checked before the target is even looked at.
    if (kern::FileInUse(from)) return Fail(ERROR_SHARING_VIOLATION);
    DWORD error = ERROR_PATH_NOT_FOUND;
    std::string fullTo;
    // A null newName, a failing FullPath and a failing MapPath all report error, which is "path
    // not found" unless MapPath changed it.
    if (!newName || !kern::FullPath(newName, fullTo) || !kern::MapPath(fullTo, to, error)) return Fail(error);
    if (stat(to.c_str(), &dst) == 0) {
        // Same device and inode means both names lead to one file, for example "README.TXT" moved
        // to "readme.txt". The rename then keeps the parent directory and takes the new last
        // component's spelling.
        if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) {
            // The same file under another spelling: only the spelling changes.
            to = LinuxParent(to) + "/" + kern::LastComponent(fullTo);
        } else {
            if (!replace) return Fail(ERROR_ALREADY_EXISTS);
            // A directory may not replace an existing entry, even with replace set.
            if (S_ISDIR(src.st_mode)) return Fail(ERROR_ACCESS_DENIED);
            if (!MayChange(to, dst)) return false;
        }
    }
    // errno is translated relative to the target path.
    if (rename(from.c_str(), to.c_str()) != 0) return Fail(kern::ErrorFromErrno(errno, to));
    return true;
}

// The rename on Windows 95's next start: a line of WININIT.INI's [rename]; on NT, a line of
// the machine's list of pending operations.
bool DelayMove(LPCSTR existing, LPCSTR newName) {
    // Both names are made full first. A null newName is allowed and records a deletion instead of
    // a rename.
    std::string from, to;
    if (!existing || !kern::FullPath(existing, from) || (newName && !kern::FullPath(newName, to)))
        return Fail(ERROR_INVALID_PARAMETER);
    if (!kern::IsWindowsNT()) {
        // The line goes into the [rename] section with the target, or NUL when there is none,
        // ahead of the source. A false return keeps AppendProfileLine's error.
        if (!kern::AppendProfileLine("C:\\WINDOWS\\WININIT.INI", "rename", newName ? to : "NUL", from)) return false;
        return true;
    }
    // On NT, one "from<TAB>to" line is appended per call, and to is empty for a deletion.
    std::string dir = kern::KernelDir();
    if (dir.empty()) return Fail(ERROR_PATH_NOT_FOUND);
    int fd = open((dir + "/PendingFileRenameOperations").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return Fail(ERROR_ACCESS_DENIED);
    std::string line = from + "\t" + to + "\n";
    // The exclusive lock, together with O_APPEND, keeps lines from processes that write at the
    // same time from interleaving. close releases it.
    flock(fd, LOCK_EX);
    bool ok = write(fd, line.data(), line.size()) == (ssize_t)line.size();
    close(fd);
    // A short write is reported as a full disk.
    return ok || Fail(ERROR_DISK_FULL);
}

// ---- searches ------------------------------------------------------------------------------------

bool Glob(const char* p, const char* n) {
    // The match is case-insensitive. "?" takes exactly one character and "*" any run, including an
    // empty one. For example, "*.TXT" against "a.txt": the "*" first tries "a.txt" and fails, then
    // ".txt" matches.
    for (; *p; ++p, ++n) {
        if (*p == '*') {
            // Each possible tail of the name is tried for the rest of the pattern, shortest skip
            // first.
            for (const char* rest = n;; ++rest) {
                if (Glob(p + 1, rest)) return true;
                // The empty tail has been tried too, so no split is left.
                if (!*rest) return false;
            }
        }
        // A name that ends before the pattern does fails here, "?" included.
        if (!*n || (*p != '?' && tolower((unsigned char)*p) != tolower((unsigned char)*n))) return false;
    }
    // The whole name must be used up: "a*" matches "ab" but "a" does not match "ab".
    return *n == 0;
}

// Windows' rules on top of the plain ones: "x.*" also takes "x" and "x." means "x" without
// an extension.
bool Matches(const std::string& wanted, const std::string& name) {
    // Names that contain a dot go by the plain match alone. For example, "README.*" takes "README"
    // by stripping ".*", and "README." takes it by stripping the dot. "*.*" takes every name.
    if (Glob(wanted.c_str(), name.c_str())) return true;
    if (name.find('.') != std::string::npos) return false;
    if (wanted.size() >= 2 && wanted.compare(wanted.size() - 2, 2, ".*") == 0)
        return Glob(wanted.substr(0, wanted.size() - 2).c_str(), name.c_str());
    if (!wanted.empty() && wanted.back() == '.') return Glob(wanted.substr(0, wanted.size() - 1).c_str(), name.c_str());
    return false;
}

// A snapshot of every match, made by FindFirstFileA. next is the index that FindNextFileA hands
// out next, and the handle table shares ownership of the object.
struct Search : kern::KernelObject {
    std::vector<WIN32_FIND_DATAA> found;
    size_t next = 0;
};

// stat gives no creation time, so the creation time is set to the last-write time. Sizes are
// filled only for regular files, so directories report 0.
WIN32_FIND_DATAA FindData(const std::string& name, const struct stat& st) {
    WIN32_FIND_DATAA d;
    memset(&d, 0, sizeof d);
    d.dwFileAttributes = AttributesOf(st);
    uint64_t write = kern::FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    uint64_t access = kern::FileTimeFromUnix(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    d.ftCreationTime = d.ftLastWriteTime = FILETIME{(DWORD)write, (DWORD)(write >> 32)};
    d.ftLastAccessTime = FILETIME{(DWORD)access, (DWORD)(access >> 32)};
    if (S_ISREG(st.st_mode)) {
        d.nFileSizeHigh = (DWORD)((uint64_t)st.st_size >> 32);
        d.nFileSizeLow = (DWORD)st.st_size;
    }
    // The copy includes the terminator. FindFirstFileA skips names of MAX_PATH characters or more,
    // so the name fits cFileName.
    memcpy(d.cFileName, name.c_str(), name.size() + 1);
    return d;
}

// "." ranks 0, ".." ranks 1 and every other name ranks 2. The rank drops dot entries at a drive
// root and sorts them first elsewhere.
int DotRank(const char* name) { return strcmp(name, ".") == 0 ? 0 : strcmp(name, "..") == 0 ? 1 : 2; }

} // namespace

WINBASEAPI DWORD WINAPI GetFileAttributesA(LPCSTR path) try {
    std::string linuxPath;
    struct stat st;
    if (!StatPath(path, linuxPath, st)) return INVALID_FILE_ATTRIBUTES;
    return AttributesOf(st);
} catch (...) {
    return plat::CallFailed(INVALID_FILE_ATTRIBUTES);
}

// Only regular files change; other entries report success untouched. Setting read-only clears
// every write bit (0664 becomes 0444). Clearing it adds only the owner's (0444 becomes 0644).
WINBASEAPI BOOL WINAPI SetFileAttributesA(LPCSTR path, DWORD attributes) try {
    std::string linuxPath;
    struct stat st;
    if (!StatPath(path, linuxPath, st)) return FALSE;
    if (!S_ISREG(st.st_mode)) return TRUE;
    mode_t mode = st.st_mode & 07777;
    mode = (attributes & FILE_ATTRIBUTE_READONLY) ? mode & ~(mode_t)0222 : mode | S_IWUSR;
    if (chmod(linuxPath.c_str(), mode) != 0) return Fail(ERROR_ACCESS_DENIED);
    return TRUE;
} catch (...) {
    return plat::CallFailed(FALSE);
}

WINBASEAPI BOOL WINAPI DeleteFileA(LPCSTR path) try {
    std::string linuxPath;
    struct stat st;
    // Directories, read-only files and open files are refused before unlink.
    if (!StatPath(path, linuxPath, st) || !MayChange(linuxPath, st)) return FALSE;
    if (unlink(linuxPath.c_str()) != 0) return Fail(kern::ErrorFromErrno(errno, linuxPath));
    return TRUE;
} catch (...) {
    return plat::CallFailed(FALSE);
}

// The data is copied in 64 KiB chunks. The source's times and permission bits are copied only when
// all data went through, and any read or write failure is reported as a full disk.
WINBASEAPI BOOL WINAPI CopyFileA(LPCSTR existing, LPCSTR newName, BOOL failIfExists) try {
    std::string from, to;
    struct stat src, dst;
    if (!StatPath(existing, from, src)) return FALSE;
    if (S_ISDIR(src.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    DWORD error = ERROR_PATH_NOT_FOUND;
    // A null newName is an invalid parameter; a mapping failure reports MapPath's error.
    if (!newName || !kern::MapPath(newName, to, error)) return Fail(newName ? error : ERROR_INVALID_PARAMETER);
    if (stat(to.c_str(), &dst) == 0) {
        if (failIfExists) return Fail(ERROR_FILE_EXISTS);
        // Truncating the source itself would destroy it.
        if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) return Fail(ERROR_SHARING_VIOLATION);
        if (!MayChange(to, dst)) return false;
    }
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return Fail(kern::ErrorFromErrno(errno, from));
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        close(in);
        return Fail(kern::ErrorFromErrno(errno, to));
    }
    std::vector<char> buf(65536);
    bool ok = true;
    for (;;) {
        ssize_t n = read(in, buf.data(), buf.size());
        // An interrupted read is retried, not treated as the end of the file.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A read of 0 is the end of the file and counts as success; a negative read is a
            // failure.
            ok = n == 0;
            break;
        }
        // Partial writes loop until the chunk is out. A write of 0 ends the copy as a failure, so
        // the loop cannot spin.
        for (ssize_t done = 0; ok && done < n;) {
            ssize_t w = write(out, buf.data() + done, (size_t)(n - done));
            if (w < 0 && errno == EINTR) continue;
            ok = w > 0;
            done += w > 0 ? w : 0;
        }
        if (!ok) break;
    }
    // futimens takes the access time first, then the modification time, so the copy keeps the
    // source's last-write time.
    struct timespec times[2] = {src.st_atim, src.st_mtim};
    if (ok) futimens(out, times);
    // The mode is copied after the data. The descriptor is already open, so a read-only source
    // gives a read-only copy without blocking the writes.
    if (ok) fchmod(out, src.st_mode & 07777);
    close(in);
    close(out);
    return ok || Fail(ERROR_DISK_FULL);
} catch (...) {
    return plat::CallFailed(FALSE);
}

// A plain move never replaces an existing target.
WINBASEAPI BOOL WINAPI MoveFileA(LPCSTR existing, LPCSTR newName) { return Move(existing, newName, false); }

WINBASEAPI BOOL WINAPI MoveFileExA(LPCSTR existing, LPCSTR newName, DWORD flags) try {
    // The delayed form wins over every other flag, and it alone accepts a null newName, meaning a
    // deletion at the next start.
    if (flags & MOVEFILE_DELAY_UNTIL_REBOOT) return DelayMove(existing, newName);
    if (!newName) return Fail(ERROR_INVALID_PARAMETER);
    return Move(existing, newName, flags & MOVEFILE_REPLACE_EXISTING);
} catch (...) {
    return plat::CallFailed(FALSE);
}

// The security attributes are ignored and new directories get mode 0755. Missing parents are not
// made: ENOENT becomes "path not found".
WINBASEAPI BOOL WINAPI CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES) try {
    std::string linuxPath;
    DWORD error = ERROR_PATH_NOT_FOUND;
    if (!path || !kern::MapPath(path, linuxPath, error)) return Fail(path ? error : ERROR_INVALID_PARAMETER);
    if (mkdir(linuxPath.c_str(), 0755) != 0)
        return Fail(errno == EEXIST ? ERROR_ALREADY_EXISTS : errno == ENOENT ? ERROR_PATH_NOT_FOUND
                                                                             : kern::ErrorFromErrno(errno, linuxPath));
    return TRUE;
} catch (...) {
    return plat::CallFailed(FALSE);
}

WINBASEAPI BOOL WINAPI RemoveDirectoryA(LPCSTR path) try {
    std::string linuxPath;
    struct stat st;
    if (!StatPath(path, linuxPath, st)) return FALSE;
    if (!S_ISDIR(st.st_mode)) return Fail(ERROR_DIRECTORY);
    // POSIX lets rmdir report a non-empty directory as either EEXIST or ENOTEMPTY, so both are
    // translated as ENOTEMPTY.
    if (rmdir(linuxPath.c_str()) != 0) return Fail(kern::ErrorFromErrno(errno == EEXIST ? ENOTEMPTY : errno, linuxPath));
    return TRUE;
} catch (...) {
    return plat::CallFailed(FALSE);
}

// ---- searches ------------------------------------------------------------------------------------------

WINBASEAPI HANDLE WINAPI FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) try {
    std::string full;
    if (!pattern || !data || !kern::FullPath(pattern, full)) {
        SetLastError(pattern && data ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // For example, "C:\DATA\*.TXT" splits into the directory "C:\DATA\" and the wanted pattern
    // "*.TXT". With no backslash, cut + 1 wraps to 0 and the whole string is the pattern.
    size_t cut = full.find_last_of('\\');
    std::string dir = full.substr(0, cut + 1), wanted = full.substr(cut + 1);
    // Drive roots hold no "." or "..", so those entries are skipped there.
    bool atRoot = dir.size() == 3; // "X:\"
    std::string linuxDir;
    DWORD error = ERROR_PATH_NOT_FOUND;
    struct stat st;
    // If the mapping fails, stat fails, or the path is not a directory, error is reported; it
    // stays "path not found" unless MapPath set another.
    if (!kern::MapPath(dir, linuxDir, error) || stat(linuxDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    auto search = std::make_shared<Search>();
    // A directory that cannot be opened leaves the list empty, which reports "file not found".
    if (DIR* d = opendir(linuxDir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            // The skipped entries are: names too long for cFileName, every entry when the pattern
            // ends in a backslash (so wanted is empty), and entries that do not match.
            if ((atRoot && DotRank(e->d_name) < 2) || name.size() >= MAX_PATH || wanted.empty() || !Matches(wanted, name))
                continue;
            // Entries that vanish between readdir and stat are dropped.
            if (stat((linuxDir + "/" + name).c_str(), &st) == 0) search->found.push_back(FindData(name, st));
        }
        closedir(d);
    }
    if (search->found.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // Dot entries come first, then names in case-insensitive order. Case-sensitive order breaks
    // ties, giving for example ".", "..", "Apple", "apple", "banana".
    std::sort(search->found.begin(), search->found.end(), [](const WIN32_FIND_DATAA& a, const WIN32_FIND_DATAA& b) {
        int ra = DotRank(a.cFileName), rb = DotRank(b.cFileName);
        if (ra != rb) return ra < rb;
        int c = strcasecmp(a.cFileName, b.cFileName);
        return c != 0 ? c < 0 : strcmp(a.cFileName, b.cFileName) < 0;
    });
    *data = search->found[0];
    search->next = 1;
    // If the handle cannot be registered, the search is dropped and the call reports "not enough
    // memory".
    HANDLE h = kern::AddObject(plat::HandleKind::FileSearch, search);
    if (!h) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
    return h;
} catch (...) {
    return plat::CallFailed(INVALID_HANDLE_VALUE);
}

WINBASEAPI BOOL WINAPI FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data) try {
    auto search = kern::FindObjectAs<Search>(find, plat::HandleKind::FileSearch);
    // A bad handle is reported before a null data pointer.
    if (!search || !data) return Fail(search ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    if (search->next >= search->found.size()) return Fail(ERROR_NO_MORE_FILES);
    *data = search->found[search->next++];
    return TRUE;
} catch (...) {
    return plat::CallFailed(FALSE);
}

// Only a file-search handle is removed; any other kind of handle is refused as invalid.
WINBASEAPI BOOL WINAPI FindClose(HANDLE find) {
    if (!kern::RemoveObject(find, plat::HandleKind::FileSearch)) return Fail(ERROR_INVALID_HANDLE);
    return TRUE;
}

// ---- temporary files --------------------------------------------------------------------------------

WINBASEAPI DWORD WINAPI GetTempPathA(DWORD size, LPSTR buffer) try {
    char value[MAX_PATH];
    std::string dir = "C:\\WINDOWS";
    // TMP is tried before TEMP. A variable counts only if it is set and fits in MAX_PATH;
    // otherwise the result is C:\WINDOWS.
    for (const char* name : {"TMP", "TEMP"}) {
        DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
        if (n > 0 && n < sizeof value) {
            dir = value;
            break;
        }
    }
    std::string full;
    if (!kern::FullPath(dir, full)) full = dir;
    if (full.back() != '\\') full += '\\';
    // For example, "C:\TEMP\" is 8 characters: a size of 8 returns 9, the room needed with the
    // terminator. A size of 9 copies it and returns 8.
    if (!buffer || size <= full.size()) return (DWORD)full.size() + 1;
    memcpy(buffer, full.c_str(), full.size() + 1);
    return (DWORD)full.size();
} catch (...) {
    return plat::CallFailed(0);
}

// The name is the directory, then up to 3 characters of prefix, 4 hex digits and ".TMP". For
// example, "C:\TEMP" with prefix "abcd" and unique 0x1A2B gives "C:\TEMP\abc1A2B.TMP" and returns
// 0x1A2B.
WINBASEAPI UINT WINAPI GetTempFileNameA(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR tempFileName) try {
    if (!path || !tempFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string dir = path;
    if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += '\\';
    std::string pre = prefix ? std::string(prefix).substr(0, 3) : std::string();
    auto nameOf = [&](UINT u) {
        char hex[8];
        snprintf(hex, sizeof hex, "%04X", u & 0xFFFF);
        return dir + pre + hex + ".TMP";
    };
    auto copyOut = [&](const std::string& name) {
        if (name.size() >= MAX_PATH) return false;
        memcpy(tempFileName, name.c_str(), name.size() + 1);
        return true;
    };
    // A nonzero unique only builds the name: no file is made and none is checked. Only its low 16
    // bits are used and returned.
    if (unique != 0) {
        if (copyOut(nameOf(unique))) return unique & 0xFFFF;
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return 0;
    }
    static std::atomic<UINT> s_next{0};
    // Adding the counter to the tick count makes calls within the same tick start at different
    // numbers.
    UINT start = (GetTickCount() + s_next.fetch_add(1)) & 0xFFFF;
    for (UINT i = 0; i < 0x10000; ++i) {
        UINT u = (start + i) & 0xFFFF;
        // 0 is skipped because a return of 0 means failure.
        if (u == 0) continue;
        std::string name = nameOf(u);
        if (name.size() >= MAX_PATH) {
            SetLastError(ERROR_BUFFER_OVERFLOW);
            return 0;
        }
        // CREATE_NEW makes the chosen name exist as an empty file and fails with "file exists" for
        // names already taken.
        HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, 0);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            copyOut(name);
            return u;
        }
        // Any failure other than an existing file stops the search with CreateFileA's error.
        if (GetLastError() != ERROR_FILE_EXISTS) return 0;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
} catch (...) {
    return plat::CallFailed(0);
}
