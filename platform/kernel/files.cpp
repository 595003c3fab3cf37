// File handles: CreateFileA and the calls on an open file, the 16-bit file calls and
// OpenFile.
//
// A handle holds a Linux descriptor and what its access allows. A read-only file (one
// whose owner may not write it: FILE_ATTRIBUTE_READONLY) and a file the machine marks as in
// use are checked here, not left to Linux permissions, which a privileged test run would
// not enforce.
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kernel_internal.h"
#include "plat/guarded.h"

namespace {

struct FileObject : kern::KernelObject {
    int fd = -1;
    bool canRead = false;
    bool canWrite = false;
    ~FileObject() override {
        if (fd >= 0) close(fd);
    }
};

std::shared_ptr<FileObject> FileOf(HANDLE h) {
    auto f = kern::FindObjectAs<FileObject>(h, plat::HandleKind::File);
    if (!f) SetLastError(ERROR_INVALID_HANDLE);
    return f;
}

FILETIME ToFileTime(const struct timespec& ts) {
    uint64_t t = kern::FileTimeFromUnix(ts.tv_sec, ts.tv_nsec);
    return FILETIME{(DWORD)t, (DWORD)(t >> 32)};
}

struct timespec FromFileTime(const FILETIME* ft) {
    struct timespec ts;
    if (!ft) {
        ts.tv_sec = 0;
        ts.tv_nsec = UTIME_OMIT;
        return ts;
    }
    int64_t sec;
    long nsec;
    kern::UnixFromFileTime((uint64_t)ft->dwHighDateTime << 32 | ft->dwLowDateTime, sec, nsec);
    ts.tv_sec = (time_t)sec;
    ts.tv_nsec = nsec;
    return ts;
}

// Where OpenFile finds a name without a folder: the current directory, the Windows
// directory, the system directory. Returns the full Windows path ("" when not found).
std::string SearchFile(const std::string& name) {
    for (const char* dir : {".", "C:\\WINDOWS", "C:\\WINDOWS\\SYSTEM"}) {
        std::string full, linuxPath;
        DWORD error;
        if (!kern::FullPath(std::string(dir) + "\\" + name, full) || !kern::MapPath(full, linuxPath, error)) continue;
        struct stat st;
        if (stat(linuxPath.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return full;
    }
    return "";
}

} // namespace

namespace kern {

bool IsReadOnly(const struct stat& st) { return S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR); }

uint64_t FileTimeFromUnix(int64_t seconds, long nanoseconds) {
    const int64_t kUnixEpoch = 116444736000000000ll; // 1970-01-01 in 100 ns ticks since 1601
    return (uint64_t)(kUnixEpoch + seconds * 10000000ll + nanoseconds / 100);
}

void UnixFromFileTime(uint64_t ticks, int64_t& seconds, long& nanoseconds) {
    const int64_t kUnixEpoch = 116444736000000000ll;
    int64_t t = (int64_t)ticks - kUnixEpoch;
    seconds = t / 10000000ll;
    int64_t rest = t % 10000000ll;
    if (rest < 0) {
        rest += 10000000ll;
        --seconds;
    }
    nanoseconds = (long)(rest * 100);
}

} // namespace kern

WINBASEAPI HANDLE WINAPI CreateFileA(LPCSTR path, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES attributes,
                                     DWORD disposition, DWORD flagsAndAttributes, HANDLE templateFile) try {
    if (!path || !*path || disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string linuxPath;
    DWORD error = ERROR_PATH_NOT_FOUND;
    if (!kern::MapPath(path, linuxPath, error)) {
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    bool wantRead = access & GENERIC_READ, wantWrite = access & GENERIC_WRITE;
    bool truncate = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
    struct stat st;
    bool exists = stat(linuxPath.c_str(), &st) == 0;
    if (exists) {
        if (S_ISDIR(st.st_mode)) error = ERROR_ACCESS_DENIED;
        else if (disposition == CREATE_NEW) error = ERROR_FILE_EXISTS;
        else if ((wantWrite || truncate) && kern::IsReadOnly(st)) error = ERROR_ACCESS_DENIED;
        else if ((wantWrite || truncate) && kern::FileInUse(linuxPath)) error = ERROR_SHARING_VIOLATION;
        else error = ERROR_SUCCESS;
    } else {
        error = disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING ? kern::MissingError(linuxPath)
                                                                                 : ERROR_SUCCESS;
    }
    if (error == ERROR_SUCCESS && disposition == TRUNCATE_EXISTING && !wantWrite) error = ERROR_ACCESS_DENIED;
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    int flags = O_CLOEXEC | (wantWrite || truncate ? O_RDWR : O_RDONLY);
    if (disposition == CREATE_NEW) flags |= O_CREAT | O_EXCL;
    if (disposition == OPEN_ALWAYS) flags |= O_CREAT;
    if (disposition == CREATE_ALWAYS) flags |= O_CREAT;
    if (truncate) flags |= O_TRUNC;
    mode_t mode = (flagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0644;
    auto f = std::make_shared<FileObject>();
    f->fd = open(linuxPath.c_str(), flags, mode);
    if (f->fd < 0) {
        SetLastError(kern::ErrorFromErrno(errno, linuxPath));
        return INVALID_HANDLE_VALUE;
    }
    f->canRead = wantRead;
    f->canWrite = wantWrite;
    HANDLE h = kern::AddObject(plat::HandleKind::File, f);
    if (!h) {
        SetLastError(ERROR_TOO_MANY_OPEN_FILES);
        return INVALID_HANDLE_VALUE;
    }
    SetLastError(exists && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                       : ERROR_SUCCESS);
    return h;
} catch (...) {
    return plat::CallFailed(INVALID_HANDLE_VALUE);
}

WINBASEAPI BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPVOID overlapped) {
    if (read) *read = 0;
    auto f = FileOf(file);
    if (!f) return FALSE;
    if (!f->canRead || overlapped) {
        SetLastError(f->canRead ? ERROR_INVALID_PARAMETER : ERROR_ACCESS_DENIED);
        return FALSE;
    }
    DWORD done = 0;
    while (done < toRead) {
        ssize_t n = ::read(f->fd, static_cast<char*>(buffer) + done, toRead - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        if (n == 0) break; // the end of the file: success with what was read
        done += (DWORD)n;
    }
    if (read) *read = done;
    return TRUE;
}

WINBASEAPI BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPVOID overlapped) {
    if (written) *written = 0;
    auto f = FileOf(file);
    if (!f) return FALSE;
    if (!f->canWrite || overlapped) {
        SetLastError(f->canWrite ? ERROR_INVALID_PARAMETER : ERROR_ACCESS_DENIED);
        return FALSE;
    }
    DWORD done = 0;
    while (done < toWrite) {
        ssize_t n = ::write(f->fd, static_cast<const char*>(buffer) + done, toWrite - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (written) *written = done;
            SetLastError(n < 0 && errno == ENOSPC ? ERROR_DISK_FULL : ERROR_ACCESS_DENIED);
            return FALSE;
        }
        done += (DWORD)n;
    }
    if (written) *written = done;
    return TRUE;
}

WINBASEAPI DWORD WINAPI SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method) {
    auto f = FileOf(file);
    if (!f) return INVALID_SET_FILE_POINTER;
    int64_t offset = distanceHigh ? (int64_t)((uint64_t)(uint32_t)*distanceHigh << 32 | (uint32_t)distance)
                                  : (int64_t)distance;
    int64_t base;
    struct stat st;
    switch (method) {
    case FILE_BEGIN: base = 0; break;
    case FILE_CURRENT: base = lseek(f->fd, 0, SEEK_CUR); break;
    case FILE_END: base = fstat(f->fd, &st) == 0 ? (int64_t)st.st_size : -1; break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    int64_t target = base + offset;
    if (base < 0 || target < 0) {
        SetLastError(base < 0 ? ERROR_INVALID_HANDLE : ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    if (lseek(f->fd, (off_t)target, SEEK_SET) < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceHigh) *distanceHigh = (LONG)(target >> 32);
    SetLastError(ERROR_SUCCESS); // a position whose low word is 0xFFFFFFFF is no failure
    return (DWORD)target;
}

WINBASEAPI DWORD WINAPI GetFileSize(HANDLE file, LPDWORD sizeHigh) {
    auto f = FileOf(file);
    struct stat st;
    if (!f || fstat(f->fd, &st) != 0) return INVALID_FILE_SIZE;
    if (sizeHigh) *sizeHigh = (DWORD)((uint64_t)st.st_size >> 32);
    SetLastError(ERROR_SUCCESS);
    return (DWORD)st.st_size;
}

WINBASEAPI BOOL WINAPI SetEndOfFile(HANDLE file) {
    auto f = FileOf(file);
    if (!f) return FALSE;
    off_t at = lseek(f->fd, 0, SEEK_CUR);
    if (!f->canWrite || at < 0 || ftruncate(f->fd, at) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

WINBASEAPI BOOL WINAPI FlushFileBuffers(HANDLE file) {
    auto f = FileOf(file);
    if (!f) return FALSE;
    if (!f->canWrite) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    fsync(f->fd);
    return TRUE;
}

WINBASEAPI BOOL WINAPI GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite) {
    auto f = FileOf(file);
    struct stat st;
    if (!f || fstat(f->fd, &st) != 0) return FALSE;
    if (creation) *creation = ToFileTime(st.st_mtim);
    if (lastAccess) *lastAccess = ToFileTime(st.st_atim);
    if (lastWrite) *lastWrite = ToFileTime(st.st_mtim);
    return TRUE;
}

WINBASEAPI BOOL WINAPI SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess,
                                   const FILETIME* lastWrite) {
    auto f = FileOf(file);
    if (!f) return FALSE;
    struct timespec times[2] = {FromFileTime(lastAccess), FromFileTime(lastWrite)};
    if (futimens(f->fd, times) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

// ---- the 16-bit calls ----------------------------------------------------------------------------

namespace {

DWORD AccessOfMode(INT mode) {
    switch (mode & 3) {
    case OF_WRITE: return GENERIC_WRITE;
    case OF_READWRITE: return GENERIC_READ | GENERIC_WRITE;
    default: return GENERIC_READ;
    }
}

} // namespace

WINBASEAPI HFILE WINAPI _lopen(LPCSTR path, INT mode) {
    HANDLE h = CreateFileA(path, AccessOfMode(mode), FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, 0);
    return h == INVALID_HANDLE_VALUE ? HFILE_ERROR : h;
}

WINBASEAPI HFILE WINAPI _lcreat(LPCSTR path, INT attributes) {
    HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           CREATE_ALWAYS, (DWORD)attributes & FILE_ATTRIBUTE_READONLY, 0);
    return h == INVALID_HANDLE_VALUE ? HFILE_ERROR : h;
}

WINBASEAPI UINT WINAPI _lread(HFILE file, LPVOID buffer, UINT count) {
    DWORD n = 0;
    return ReadFile(file, buffer, count, &n, nullptr) ? n : (UINT)HFILE_ERROR;
}

WINBASEAPI UINT WINAPI _lwrite(HFILE file, LPCSTR buffer, UINT count) {
    DWORD n = 0;
    return WriteFile(file, buffer, count, &n, nullptr) ? n : (UINT)HFILE_ERROR;
}

WINBASEAPI LONG WINAPI _llseek(HFILE file, LONG offset, INT origin) {
    DWORD at = SetFilePointer(file, offset, nullptr, (DWORD)origin);
    return at == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS ? (LONG)HFILE_ERROR : (LONG)at;
}

WINBASEAPI HFILE WINAPI _lclose(HFILE file) { return CloseHandle(file) ? 0 : HFILE_ERROR; }

WINBASEAPI HFILE WINAPI OpenFile(LPCSTR path, LPOFSTRUCT record, UINT style) try {
    if (!path || !record) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return HFILE_ERROR;
    }
    memset(record, 0, sizeof *record);
    record->cBytes = (BYTE)sizeof *record;
    record->fFixedDisk = 1;
    std::string full;
    std::string name = path;
    if (name.find_first_of("\\/:") == std::string::npos && !(style & OF_CREATE)) full = SearchFile(name);
    if (full.empty() && !kern::FullPath(name, full)) {
        record->nErrCode = ERROR_PATH_NOT_FOUND;
        SetLastError(ERROR_PATH_NOT_FOUND);
        return HFILE_ERROR;
    }
    strncpy(record->szPathName, full.c_str(), sizeof(record->szPathName) - 1);
    if (style & OF_PARSE) return 0;

    HFILE result = HFILE_ERROR;
    if (style & OF_DELETE) {
        if (DeleteFileA(full.c_str())) result = 1;
    } else {
        // A file OF_CREATE makes is open for writing too, as _lcreat's is.
        DWORD access = (style & OF_CREATE) ? GENERIC_READ | GENERIC_WRITE : AccessOfMode((INT)style);
        HANDLE h = CreateFileA(full.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               (style & OF_CREATE) ? CREATE_ALWAYS : OPEN_EXISTING, 0, 0);
        if (h != INVALID_HANDLE_VALUE) {
            result = h;
            if (style & OF_EXIST) { // only asked whether it opens
                CloseHandle(h);
                result = 1;
            }
        }
    }
    if (result == HFILE_ERROR) record->nErrCode = (WORD)GetLastError();
    return result;
} catch (...) {
    return plat::CallFailed(HFILE_ERROR);
}
